// Audio thread only (see steam_mixer.h): nothing here allocates, locks or waits.
#include "steam_mixer.h"

#include <cmath>
#include <cstring>

#include "steam_math.h"

namespace belvarund {

namespace {

constexpr float kLimiterCeiling = 0.891f; // about -1 dB full scale
constexpr float kSlowReleaseEnvelope = 0.5080838f;
constexpr float kLimitedBelow = 0.999f;
// Keeps a gain of +inf dB or a NaN from reaching the limiter's envelope, where it would stay.
constexpr float kSampleBound = 1.0e18f;

// Infinity becomes 1e18, and a NaN, which fails every comparison, becomes 0. The square of 1e18 is
// 1e36, still within float range, so the envelope stays finite.
inline float bounded(float p_sample) {
	if (p_sample >= -kSampleBound && p_sample <= kSampleBound) {
		return p_sample;
	}
	if (p_sample > 0.0f) {
		return kSampleBound;
	}
	return p_sample < 0.0f ? -kSampleBound : 0.0f;
}

inline float clipped(float p_sample, int32_t &r_clipped) {
	if (std::fabs(p_sample) > 1.0f) {
		r_clipped++;
		return p_sample > 0.0f ? 1.0f : -1.0f;
	}
	return p_sample;
}

inline void raise_to(std::atomic<int32_t> &r_counter, int32_t p_value) {
	int32_t seen = r_counter.load(std::memory_order_relaxed);
	// A failed exchange reloads seen, so the value is compared afresh and a higher peak stored
	// meanwhile is not overwritten.
	while (p_value > seen && !r_counter.compare_exchange_weak(seen, p_value, std::memory_order_relaxed)) {
	}
}

} // namespace

// One-pole coefficients per frame: the time constants of 5760, 960 and 480 frames are 120, 20 and
// 10 ms at 48000 Hz.
SteamMixer::SteamMixer() :
		limiter_release_slow(1.0f - steam_math::exp_f(-1.0f / 5760.0f)),
		limiter_release_fast(1.0f - steam_math::exp_f(-1.0f / 960.0f)),
		limiter_envelope_rate(1.0f - steam_math::exp_f(-1.0f / 480.0f)) {}

// A partly read block and the clipping, limiting and peak counters are kept across a reopen.
void SteamMixer::reset_for_new_device() {
	callbacks.store(0, std::memory_order_relaxed);
	late_callbacks.store(0, std::memory_order_relaxed);
	worst_gap_us.store(0, std::memory_order_relaxed);
	limiter_gain = 1.0f;
	limiter_envelope = 0.0f;
	last_callback_us = 0;
}

void SteamMixer::data_callback(float *p_output, uint32_t p_frame_count, int64_t p_now_us) {
	// Zero marks the first callback after an opening; without this test the time spent without a
	// device would count as a late callback.
	if (last_callback_us != 0) {
		const int64_t gap = p_now_us - last_callback_us;
		// A request for 480 frames should come about every 10000 us, and counts as late beyond
		// 15000 us.
		const int64_t expected = static_cast<int64_t>(p_frame_count) * 1000000 / 48000;
		if (gap > expected * 3 / 2) {
			late_callbacks.fetch_add(1, std::memory_order_relaxed);
		}
		int32_t worst = worst_gap_us.load(std::memory_order_relaxed);
		while (gap > static_cast<int64_t>(worst) &&
				!worst_gap_us.compare_exchange_weak(worst, static_cast<int32_t>(static_cast<uint32_t>(gap)),
						std::memory_order_relaxed)) {
		}
	}
	last_callback_us = p_now_us;
	callbacks.fetch_add(1, std::memory_order_relaxed);

	uint32_t done = 0;
	// Device requests need not match the block size. Asked for 480 frames with nothing left over,
	// this renders one block and copies 256, renders another and copies 224, and keeps 32 for the
	// next call.
	while (done < p_frame_count) {
		if (block_frames_left == 0) {
			render_block();
		}
		const uint32_t want = p_frame_count - done;
		const uint32_t n = want < block_frames_left ? want : block_frames_left;
		std::memcpy(p_output + 2 * done, block + 2 * block_read_pos, 2 * n * sizeof(float));
		block_read_pos += n;
		done += n;
		block_frames_left -= n;
	}
}

void SteamMixer::render_block() {
	std::memset(mix.data[0], 0, kSteamBlockFrames * sizeof(float));
	std::memset(mix.data[1], 0, kSteamBlockFrames * sizeof(float));
	for (Voice &voice : voices) {
		int32_t state = voice.state.load(std::memory_order_acquire);
		if (state == kVoiceStopping) {
			// The audio thread itself frees a stopping voice, at a point where it is not reading
			// the samples; destroy_buffer refuses while a voice on that buffer is not free. The
			// exchange changes nothing if the state has moved on.
			voice.state.compare_exchange_strong(state, kVoiceFree, std::memory_order_release, std::memory_order_relaxed);
		} else if (state == kVoicePlaying) {
			render_voice(voice);
		}
	}
	iplAudioBufferInterleave(context, &mix, block);
	finish_block();
	block_frames_left = kSteamBlockFrames;
	block_read_pos = 0;
}

void SteamMixer::render_voice(Voice &p_voice) {
	if (p_voice.samples == nullptr || p_voice.samples->count == 0) {
		p_voice.state.store(kVoiceFinished, std::memory_order_release);
		return;
	}
	// Gain and direction hold for the whole block, while the rate is read anew for each frame.
	const VoiceParams &params = p_voice.take_newest();
	const bool finished = render_voice_samples(p_voice, params.gain, mono_in.data[0]);

	IPLBinauralEffectParams effect_params = {};
	effect_params.direction = params.direction;
	effect_params.interpolation = IPL_HRTFINTERPOLATION_BILINEAR;
	effect_params.spatialBlend = 1.0f;
	effect_params.hrtf = hrtf;
	effect_params.peakDelays = nullptr;
	iplBinauralEffectApply(p_voice.effect, &effect_params, &mono_in, &binaural_out);

	for (int channel = 0; channel < 2; channel++) {
		const float *from = binaural_out.data[channel];
		float *to = mix.data[channel];
		for (uint32_t k = 0; k < kSteamBlockFrames; k++) {
			to[k] += from[k];
		}
	}
	// Marked only after the last partial block has been spatialised and mixed, as the final access
	// to the voice here.
	if (finished) {
		p_voice.state.store(kVoiceFinished, std::memory_order_release);
	}
}

bool render_voice_samples(Voice &p_voice, float p_gain, float *p_out) {
	const float *samples = p_voice.samples->data;
	const size_t count = p_voice.samples->count;
	const double n = static_cast<double>(count);
	bool ended = false;
	for (uint32_t k = 0; k < kSteamBlockFrames; k++) {
		// The end is noticed only when a frame is needed past it. A sound of 512 samples at rate 1
		// fills two blocks that answer false; the third is silent and answers true.
		if (!ended && p_voice.cursor >= n) {
			if (!p_voice.looping) {
				ended = true;
			} else {
				// The remainder keeps the fractional position, so a cursor of 1000.5 in 1000
				// samples continues at 0.5 and the loop keeps its pitch.
				p_voice.cursor = std::fmod(p_voice.cursor, n);
				if (!(p_voice.cursor >= 0.0)) {
					p_voice.cursor = 0.0; // an infinite pitch wraps to nowhere: start over
				}
			}
		}
		if (ended) {
			p_out[k] = 0.0f;
			continue;
		}
		const uint64_t i = static_cast<uint64_t>(p_voice.cursor);
		const float frac = static_cast<float>(p_voice.cursor - static_cast<double>(i));
		const float s0 = samples[i];
		const uint64_t next = i + 1;
		// The neighbour of the last sample is the first one in a loop, otherwise the last sample
		// itself, so the read stays inside the array.
		const float s1 = p_voice.looping ? samples[next % count] : samples[next < count ? next : count - 1];
		// Linear interpolation: at cursor 2.25 between 0.4 and 0.8 the value is 0.5 before gain.
		p_out[k] = ((s1 - s0) * frac + s0) * p_gain;
		p_voice.cursor += p_voice.rate.load(std::memory_order_relaxed);
	}
	return ended;
}

void SteamMixer::finish_block() {
	const float m = master_gain_linear.load(std::memory_order_relaxed);
	float lowest_gain = 1.0f;
	int32_t limited = 0;
	int32_t clipped_count = 0;
	float peak_l = 0.0f;
	float peak_r = 0.0f;
	for (uint32_t k = 0; k < kSteamBlockFrames; k++) {
		float left = bounded(block[2 * k] * m);
		float right = bounded(block[2 * k + 1] * m);
		const float peak = std::fmax(std::fabs(left), std::fabs(right));
		// A smoothed square of the louder channel. Sustained loudness lifts it over the threshold
		// and selects the slow release, while a short peak recovers quickly.
		limiter_envelope += (peak * peak - limiter_envelope) * limiter_envelope_rate;
		const float release = limiter_envelope > kSlowReleaseEnvelope ? limiter_release_slow : limiter_release_fast;
		const float target = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
		// The gain drops at once and recovers gradually. A peak of 1.782 gives a target of 0.5 and
		// leaves at 0.891; one gain for both channels preserves the stereo balance.
		if (limiter_gain > target) {
			limiter_gain = target;
		} else {
			limiter_gain += (target - limiter_gain) * release;
		}
		left *= limiter_gain;
		right *= limiter_gain;
		if (limiter_gain < lowest_gain) {
			lowest_gain = limiter_gain;
		}
		if (limiter_gain < kLimitedBelow) {
			limited++;
		}
		left = clipped(left, clipped_count);
		right = clipped(right, clipped_count);
		block[2 * k] = left;
		block[2 * k + 1] = right;
		peak_l = std::fmax(peak_l, std::fabs(left));
		peak_r = std::fmax(peak_r, std::fabs(right));
	}
	if (limited > 0) {
		limited_samples.fetch_add(limited, std::memory_order_relaxed);
		// The floor keeps the logarithm finite. The result is in thousandths of a decibel: a
		// lowest gain of 0.5 gives about 6020.
		const float floor_gain = lowest_gain > 1e-9f ? lowest_gain : 1e-9f;
		const int32_t reduction = static_cast<int32_t>(-20000.0f * steam_math::log10_f(floor_gain));
		if (reduction > limiter_max_reduction_mdb.load(std::memory_order_relaxed)) {
			limiter_max_reduction_mdb.store(reduction, std::memory_order_relaxed);
		}
	}
	if (clipped_count > 0) {
		clipped_samples.fetch_add(clipped_count, std::memory_order_relaxed);
	}
	// Clipping has already bounded the peaks to 1, so the scaled value is at most 1000000 and fits
	// the counter.
	raise_to(peak_left, static_cast<int32_t>(peak_l * 1000000.0f));
	raise_to(peak_right, static_cast<int32_t>(peak_r * 1000000.0f));
}

} // namespace belvarund
