#include "openal_backend.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdlib>

#include "backend_methods.h"
#include "godot/utility_functions.hpp"
#include "openal_names.h"

namespace belvarund {

namespace {
// OpenAL has one current context per process, and every call acts on it: the object whose
// context it is. Only script threads touch it, one at a time (objects are not shared).
const OpenALBackend *context_holder = nullptr;
} // namespace

OpenALBackend::~OpenALBackend() {
	shutdown();
}

bool OpenALBackend::initialise(bool p_want_hrtf) {
	if (device != nullptr) {
		report_error("already initialised");
		return false;
	}
	if (context_holder != nullptr) {
		report_error("initialise: another OpenALBackend holds OpenAL's context; shut it down first");
		return false;
	}
	clear_error();
	hrtf_requested = p_want_hrtf;

	device = alcOpenDevice(nullptr);
	if (device == nullptr) {
		report_error("alcOpenDevice failed: no audio device available");
		return false;
	}
	// Always sent: without it OpenAL Soft may switch HRTF on by itself for headphones.
	const ALCint attributes[3] = {ALC_HRTF_SOFT, p_want_hrtf ? 1 : 0, 0};
	context = alcCreateContext(device, attributes);
	if (context == nullptr) {
		report_error("alcCreateContext failed");
		alcCloseDevice(device);
		device = nullptr;
		return false;
	}
	if (alcMakeContextCurrent(context) == ALC_FALSE) {
		report_error("alcMakeContextCurrent failed");
		alcDestroyContext(context);
		alcCloseDevice(device);
		context = nullptr;
		device = nullptr;
		return false;
	}
	context_holder = this;
	// Every source has rolloff 0, so the model never attenuates; our distance law does.
	alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
	check_al_error("alDistanceModel");
	efx_available = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE;
	return true;
}

void OpenALBackend::shutdown() {
	if (context == nullptr && device == nullptr) {
		return;
	}
	if (!sources.empty()) {
		const size_t count = sources.size();
		ALuint *names = static_cast<ALuint *>(std::malloc(count * sizeof(ALuint)));
		if (names != nullptr) {
			for (size_t i = 0; i < count; ++i) {
				names[i] = sources[i].source;
			}
			alSourceStopv(static_cast<ALsizei>(count), names);
			alDeleteSources(static_cast<ALsizei>(count), names);
			std::free(names);
		} else {
			// No memory for the batch: the same calls, one source at a time, in the same order.
			for (size_t i = 0; i < count; ++i) {
				alSourceStopv(1, &sources[i].source);
			}
			for (size_t i = 0; i < count; ++i) {
				alDeleteSources(1, &sources[i].source);
			}
		}
		sources.clear();
	}
	if (!buffers.empty()) {
		alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
		buffers.clear();
	}
	if (!released_buffers.empty()) {
		alDeleteBuffers(static_cast<ALsizei>(released_buffers.size()), released_buffers.data());
		released_buffers.clear();
	}
	alcMakeContextCurrent(nullptr);
	if (context_holder == this) {
		context_holder = nullptr;
	}
	if (context != nullptr) {
		alcDestroyContext(context);
		context = nullptr;
	}
	if (device != nullptr) {
		alcCloseDevice(device);
		device = nullptr;
	}
}

bool OpenALBackend::is_initialised() const {
	return device != nullptr && context != nullptr;
}

godot::String OpenALBackend::get_last_error() const {
	return last_error;
}

bool OpenALBackend::had_error() const {
	return had_error_flag;
}

void OpenALBackend::clear_error() {
	last_error = godot::String();
	had_error_flag = false;
}

void OpenALBackend::report_error(const godot::String &p_message) {
	last_error = p_message;
	had_error_flag = true;
	godot::UtilityFunctions::push_error(godot::String("OpenALBackend: ") + p_message);
}

bool OpenALBackend::check_al_error(const char *p_what) {
	// alGetError also clears the error, so the code may stem from an earlier unchecked call and is
	// reported under p_what all the same.
	const ALenum code = alGetError();
	if (code == AL_NO_ERROR) {
		return true;
	}
	// The longest text, such as "AL_INVALID_OPERATION", has 20 characters, so nothing is cut off.
	char name[40];
	describe_al_error(code, name, sizeof(name));
	report_error(godot::String(p_what) + ": " + name);
	return false;
}

bool OpenALBackend::require_initialised(const char *p_what) {
	if (is_initialised()) {
		return true;
	}
	report_error(godot::String(p_what) + ": not initialised");
	return false;
}

void OpenALBackend::_bind_methods() {
	using godot::ClassDB;
	ClassDB::bind_method(D_METHOD("initialise", "want_hrtf"), &OpenALBackend::initialise);
	ClassDB::bind_method(D_METHOD("shutdown"), &OpenALBackend::shutdown);
	ClassDB::bind_method(D_METHOD("is_initialised"), &OpenALBackend::is_initialised);
	ClassDB::bind_method(D_METHOD("get_status"), &OpenALBackend::get_status);
	bind_backend_sound_methods<OpenALBackend>();
	bind_backend_report_methods<OpenALBackend>();
}

} // namespace belvarund
