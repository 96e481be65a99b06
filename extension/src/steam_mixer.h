#pragma once
// The audio thread of the Steam backend: block rendering, limiter, meters and the callback
// statistics. Everything here runs inside the device's data callback and must stay real-time
// safe: no allocation, no lock, no wait, no system call but the clock read by the caller.
#include <atomic>
#include <cstdint>

#include "phonon.h"
#include "steam_voice.h"

namespace belvarund {

constexpr uint32_t kSteamBlockFrames = 256;

struct SteamMixer {
	// Runtime objects and audio buffers, made by initialise and released by shutdown.
	IPLContext context = nullptr;
	IPLHRTF hrtf = nullptr;
	IPLAudioBuffer mono_in = {};
	IPLAudioBuffer binaural_out = {};
	IPLAudioBuffer mix = {};

	Voice voices[kSteamVoiceCount];
	std::atomic<float> master_gain_linear{1.0f}; // relaxed: read once per block

	// Limiter, meters and callback statistics.
	std::atomic<int32_t> clipped_samples{0};
	float limiter_release_slow;
	float limiter_release_fast;
	float limiter_envelope_rate;
	float limiter_gain = 1.0f;
	float limiter_envelope = 0.0f;
	std::atomic<int32_t> limiter_max_reduction_mdb{0};
	std::atomic<int32_t> limited_samples{0};
	std::atomic<int32_t> peak_left{0}; // peak x 1000000
	std::atomic<int32_t> peak_right{0};
	std::atomic<int32_t> callbacks{0};
	std::atomic<int32_t> late_callbacks{0};
	std::atomic<int32_t> worst_gap_us{0};
	int64_t last_callback_us = 0;

	float block[kSteamBlockFrames * 2] = {}; // interleaved left, right
	uint32_t block_frames_left = 0;
	uint32_t block_read_pos = 0;

	SteamMixer();

	// Audio thread. Fills frame_count interleaved stereo frames; now_us is the steady clock.
	void data_callback(float *p_output, uint32_t p_frame_count, int64_t p_now_us);
	void render_block();
	void render_voice(Voice &p_voice);
	// The second half of render_block: master gain, limiter, clipping, counters and meters.
	void finish_block();

	// Before a device starts (no callback can run): what every opening of a device resets.
	void reset_for_new_device();
};

// Audio thread: one voice's next block of mono samples, scaled by gain, into p_out (256
// floats). Answers true when a voice that does not loop ran out in this block.
bool render_voice_samples(Voice &p_voice, float p_gain, float *p_out);

} // namespace belvarund
