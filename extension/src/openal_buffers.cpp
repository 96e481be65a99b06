// OpenALBackend's buffers: raw PCM handed to OpenAL, which keeps the only copy.
#include <AL/al.h>

#include <limits>

#include "buffer_arguments.h"
#include "openal_backend.h"

namespace belvarund {

namespace {
ALenum format_for(bool p_stereo, int32_t p_bits_per_sample) {
	if (p_stereo) {
		return p_bits_per_sample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
	}
	return p_bits_per_sample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}
} // namespace

int32_t OpenALBackend::create_buffer(const godot::PackedByteArray &p_pcm, int32_t p_mix_rate, bool p_stereo, int32_t p_bits_per_sample) {
	if (!require_initialised("create_buffer")) {
		return 0;
	}
	if (const char *refusal = buffer_arguments_refusal(p_pcm.size(), p_mix_rate, p_bits_per_sample)) {
		report_error(refusal);
		return 0;
	}
	// OpenAL takes the byte count as an ALsizei; a larger one would be cut down, not refused.
	if (p_pcm.size() > std::numeric_limits<ALsizei>::max()) {
		report_error("create_buffer: sample data too large for OpenAL (more than 2147483647 bytes)");
		return 0;
	}
	ALuint name = 0;
	alGenBuffers(1, &name);
	if (!check_al_error("alGenBuffers")) {
		if (name != 0) {
			alDeleteBuffers(1, &name); // an older pending error failed the check, not this call
		}
		return 0;
	}
	// Frame alignment is OpenAL's to judge: it refuses a count that splits a frame.
	alBufferData(name, format_for(p_stereo, p_bits_per_sample), p_pcm.ptr(), static_cast<ALsizei>(p_pcm.size()), p_mix_rate);
	if (!check_al_error("alBufferData")) {
		alDeleteBuffers(1, &name);
		return 0;
	}
	if (!buffers.push_back(name)) {
		alDeleteBuffers(1, &name);
		report_error("create_buffer: out of memory");
		return 0;
	}
	return static_cast<int32_t>(name);
}

void OpenALBackend::destroy_buffer(int32_t p_buffer_id) {
	if (!is_initialised() || p_buffer_id == 0) {
		return;
	}
	const ALuint name = static_cast<ALuint>(p_buffer_id);
	for (size_t i = 0; i < buffers.size(); ++i) {
		if (buffers[i] != name) {
			continue;
		}
		// A buffer that a source still holds survives in OpenAL: the id is forgotten all the
		// same, and the buffer deleted once no source holds it (delete_released_buffers).
		alDeleteBuffers(1, &name);
		check_al_error("alDeleteBuffers");
		if (alIsBuffer(name) == AL_TRUE && !released_buffers.push_back(name)) {
			report_error("destroy_buffer: out of memory; the buffer stays until shutdown");
		}
		buffers.erase_at(i);
		return;
	}
}

void OpenALBackend::delete_released_buffers() {
	for (size_t i = released_buffers.size(); i-- > 0;) {
		bool held = false;
		for (size_t k = 0; k < sources.size() && !held; ++k) {
			held = sources[k].buffer == released_buffers[i];
		}
		if (!held) {
			alDeleteBuffers(1, &released_buffers[i]);
			released_buffers.erase_at(i);
		}
	}
}

} // namespace belvarund
