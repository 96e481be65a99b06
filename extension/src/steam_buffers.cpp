// Sample buffers: decoded once on the script thread; the audio thread only reads them
// through the voices that play them.
#include <new>

#include "buffer_arguments.h"
#include "steam_audio_backend.h"

namespace belvarund {

int32_t SteamAudioBackend::create_buffer(const godot::PackedByteArray &p_pcm, int32_t p_mix_rate, bool p_stereo,
		int32_t p_bits_per_sample) {
	if (!check_initialised("create_buffer")) {
		return 0;
	}
	const int64_t byte_count = p_pcm.size();
	if (const char *refusal = buffer_arguments_refusal(byte_count, p_mix_rate, p_bits_per_sample)) {
		store_error(refusal);
		return 0;
	}
	const int channels = p_stereo ? 2 : 1;
	const int64_t frames = (byte_count / (p_bits_per_sample / 8)) / channels;
	if (frames == 0) {
		store_error("create_buffer: sample data is shorter than one frame");
		return 0;
	}

	// Memory is taken before anything changes, so running out of it leaves the backend as it was.
	SampleBuffer *buffer = new (std::nothrow) SampleBuffer;
	if (buffer == nullptr || !buffers.reserve_one() ||
			!decode_pcm_to_mono(p_pcm.ptr(), frames, p_bits_per_sample, channels, buffer->samples)) {
		delete buffer;
		store_error("create_buffer: not enough memory for the decoded sound");
		return 0;
	}
	if (p_mix_rate != kSteamMixRate) {
		SampleArray resampled;
		if (!resample_to_mix_rate(buffer->samples, p_mix_rate, resampled)) {
			delete buffer;
			store_error("create_buffer: not enough memory for the sound resampled to 48000 Hz");
			return 0;
		}
		buffer->samples.take(resampled);
	}
	buffer->id = next_buffer_id++;
	buffers.append(buffer); // cannot fail: room was reserved above
	return buffer->id;
}

void SteamAudioBackend::destroy_buffer(int32_t p_buffer_id) {
	if (!is_initialised() || p_buffer_id == 0) {
		return;
	}
	for (const Voice &voice : mixer.voices) {
		if (voice.state.load(std::memory_order_acquire) != kVoiceFree && voice.buffer_id == p_buffer_id) {
			store_error("destroy_buffer: still playing; stop the source first");
			return;
		}
	}
	buffers.remove(p_buffer_id);
}

} // namespace belvarund
