#include "openal_backend.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdlib>

#include "godot/utility_functions.hpp"
#include "openal_names.h"

namespace belvarund {

OpenALBackend::~OpenALBackend() {
	shutdown();
}

bool OpenALBackend::initialise(bool p_want_hrtf) {
	if (device != nullptr) {
		report_error("already initialised");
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
	alcMakeContextCurrent(nullptr);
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
	const ALenum code = alGetError();
	if (code == AL_NO_ERROR) {
		return true;
	}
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
	ClassDB::bind_method(D_METHOD("create_buffer", "pcm", "mix_rate", "stereo", "bits_per_sample"), &OpenALBackend::create_buffer);
	ClassDB::bind_method(D_METHOD("destroy_buffer", "buffer_id"), &OpenALBackend::destroy_buffer);
	ClassDB::bind_method(D_METHOD("play", "buffer_id", "position", "gain_db", "pitch", "looping"), &OpenALBackend::play);
	ClassDB::bind_method(D_METHOD("set_source_position", "source_handle", "position"), &OpenALBackend::set_source_position);
	ClassDB::bind_method(D_METHOD("set_source_gain_db", "source_handle", "gain_db"), &OpenALBackend::set_source_gain_db);
	ClassDB::bind_method(D_METHOD("set_source_pitch", "source_handle", "pitch"), &OpenALBackend::set_source_pitch);
	ClassDB::bind_method(D_METHOD("stop", "source_handle"), &OpenALBackend::stop);
	ClassDB::bind_method(D_METHOD("is_playing", "source_handle"), &OpenALBackend::is_playing);
	ClassDB::bind_method(D_METHOD("reap_finished"), &OpenALBackend::reap_finished);
	ClassDB::bind_method(D_METHOD("active_source_count"), &OpenALBackend::active_source_count);
	ClassDB::bind_method(D_METHOD("set_listener", "position", "forward", "up"), &OpenALBackend::set_listener);
	ClassDB::bind_method(D_METHOD("set_distance_law_enabled", "enabled"), &OpenALBackend::set_distance_law_enabled);
	ClassDB::bind_method(D_METHOD("is_distance_law_enabled"), &OpenALBackend::is_distance_law_enabled);
	ClassDB::bind_method(D_METHOD("set_master_gain_db", "db"), &OpenALBackend::set_master_gain_db);
	ClassDB::bind_method(D_METHOD("master_gain_db"), &OpenALBackend::master_gain_db);
	ClassDB::bind_method(D_METHOD("get_source_gain_db", "source_handle"), &OpenALBackend::get_source_gain_db);
	ClassDB::bind_static_method("OpenALBackend", D_METHOD("attenuation_db_at", "distance"), &OpenALBackend::attenuation_db_at);
	ClassDB::bind_method(D_METHOD("get_available_hrtfs"), &OpenALBackend::get_available_hrtfs);
	ClassDB::bind_method(D_METHOD("is_efx_available"), &OpenALBackend::is_efx_available);
	ClassDB::bind_method(D_METHOD("get_last_error"), &OpenALBackend::get_last_error);
	ClassDB::bind_method(D_METHOD("had_error"), &OpenALBackend::had_error);
	ClassDB::bind_method(D_METHOD("clear_error"), &OpenALBackend::clear_error);
}

} // namespace belvarund
