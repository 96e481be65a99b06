#include "voice_eq.h"
#include "voice_eq_math.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every operation below is a plain IEEE double or float operation in the order written: the
// file must not be built with -ffast-math, fused multiply-add contraction or x87 arithmetic,
// or the two Windows builds and the Linux build stop giving the same bytes.

namespace belvarund {

namespace {

constexpr double kTwoPi = 6.28318530717958; // this literal, not the double nearest 2*pi
constexpr double kFromPcm = 3.0517578125e-05; // 1 / 32768
constexpr double kUpperBound = 0.999969482421875; // 32767 / 32768

struct StageState {
	double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Direct Form I, summed left to right as written.
inline double run_stage(const VoiceEqBiquad &c, StageState &s, double x) {
	const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
	s.x2 = s.x1;
	s.x1 = x;
	s.y2 = s.y1;
	s.y1 = y;
	return y;
}

inline int16_t read_sample(const uint8_t *p) {
	return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

struct Peaks {
	double input = 0.0;
	double output = 0.0;
};

// One channel, one sequential pass with a stride of the channel count. The stage switches are
// template arguments so the loop carries no per-sample branch on them.
template <bool HighpassOn, bool PeakOn>
void filter_channel(const VoiceEqStages &stages, const uint8_t *in, double *work, size_t frames,
		size_t channels, size_t channel, Peaks &peaks) {
	StageState highpass_state;
	StageState peak_state;
	double input_peak = peaks.input;
	double output_peak = peaks.output;
	for (size_t frame = 0; frame < frames; ++frame) {
		const size_t index = frame * channels + channel;
		const double x = read_sample(in + index * 2) * kFromPcm;
		const double magnitude = std::fabs(x);
		if (magnitude > input_peak)
			input_peak = magnitude;
		const double y = HighpassOn ? run_stage(stages.highpass, highpass_state, x) : x;
		const double z = PeakOn ? run_stage(stages.peak, peak_state, y) : y;
		work[index] = z;
		// A value that is not a number fails the comparison and leaves the peak alone.
		const double z_magnitude = std::fabs(z);
		if (z_magnitude > output_peak)
			output_peak = z_magnitude;
	}
	peaks.input = input_peak;
	peaks.output = output_peak;
}

template <bool HighpassOn, bool PeakOn>
void filter_all(const VoiceEqStages &stages, const uint8_t *in, double *work, size_t frames,
		size_t channels, Peaks &peaks) {
	for (size_t channel = 0; channel < channels; ++channel)
		filter_channel<HighpassOn, PeakOn>(stages, in, work, frames, channels, channel, peaks);
}

// Clamp to [-1, 32767/32768], scale to 16 bits and round halves away from zero; a value that is
// not a number gives 0.
inline int32_t quantise(double value) {
	double w = value > kUpperBound ? kUpperBound : value;
	w = w < -1.0 ? -1.0 : w;
	double t = w * 32768.0;
	t = t == t ? t : 0.0;
	// t lies in -32768..32767, so the truncation and the fraction t - i are exact.
	const int32_t i = static_cast<int32_t>(t);
	const double fraction = t - static_cast<double>(i);
	return i + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

inline void store_sample(uint8_t *at, int32_t value) {
	const uint16_t sample = static_cast<uint16_t>(value);
	at[0] = static_cast<uint8_t>(sample & 0xff);
	at[1] = static_cast<uint8_t>(sample >> 8);
}

#if defined(__SSE2__)
// quantise() on two values at once, without branches: the fractions of real audio are random,
// and a branch on them is mispredicted every other sample.
inline __m128i quantise_pair(__m128d value) {
	const __m128d ordered = _mm_cmpord_pd(value, value);
	__m128d w = _mm_min_pd(value, _mm_set1_pd(kUpperBound));
	w = _mm_max_pd(w, _mm_set1_pd(-1.0));
	const __m128d t = _mm_mul_pd(w, _mm_set1_pd(32768.0));
	const __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(t));
	const __m128d fraction = _mm_sub_pd(t, truncated);
	const __m128d one = _mm_set1_pd(1.0);
	const __m128d up = _mm_and_pd(_mm_cmpge_pd(fraction, _mm_set1_pd(0.5)), one);
	const __m128d down = _mm_and_pd(_mm_cmple_pd(fraction, _mm_set1_pd(-0.5)), one);
	const __m128d rounded = _mm_and_pd(_mm_sub_pd(_mm_add_pd(truncated, up), down), ordered);
	return _mm_cvttpd_epi32(rounded); // two 32-bit integers in the low half
}
#endif

void write_pcm(const double *work, size_t samples, double g, uint8_t *out) {
	size_t index = 0;
#if defined(__SSE2__)
	const __m128d gain = _mm_set1_pd(g);
	for (; index + 4 <= samples; index += 4) {
		const __m128i low = quantise_pair(_mm_mul_pd(_mm_loadu_pd(work + index), gain));
		const __m128i high = quantise_pair(_mm_mul_pd(_mm_loadu_pd(work + index + 2), gain));
		// Four values in -32768..32767 to four little-endian 16-bit samples.
		const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(low, high), _mm_setzero_si128());
		_mm_storel_epi64(reinterpret_cast<__m128i *>(out + index * 2), words);
	}
#endif
	for (; index < samples; ++index)
		store_sample(out + index * 2, quantise(g * work[index]));
}

} // namespace

VoiceEqStages voice_eq_stages(int rate, float highpass_hz, float peak_hz, float peak_db) {
	VoiceEqStages stages{};
	// The switches are single-precision tests, the float product included.
	const float peak_limit = static_cast<float>(rate) * 0.45f;
	stages.highpass_on = highpass_hz > 0.0f;
	stages.peak_on = peak_db != 0.0f && peak_hz > 0.0f && peak_limit > peak_hz;

	const double fs = static_cast<double>(rate);
	if (stages.highpass_on) {
		const double w0 = static_cast<double>(highpass_hz) * kTwoPi / fs;
		const double cos_w0 = voice_eq_cos(w0);
		const double alpha = voice_eq_sin(w0) / 1.4142;
		const double a0 = alpha + 1.0;
		VoiceEqBiquad &c = stages.highpass;
		c.b0 = (cos_w0 + 1.0) * 0.5 / a0;
		c.b1 = -(cos_w0 + 1.0) / a0;
		c.b2 = c.b0;
		c.a1 = cos_w0 * -2.0 / a0;
		c.a2 = (1.0 - alpha) / a0;
	}
	if (stages.peak_on) {
		const double w0 = static_cast<double>(peak_hz) * kTwoPi / fs;
		const double cos_w0 = voice_eq_cos(w0);
		const double alpha = voice_eq_sin(w0) * 0.5;
		const double a = voice_eq_pow10(static_cast<double>(peak_db) / 40.0);
		const double a0 = alpha / a + 1.0;
		VoiceEqBiquad &c = stages.peak;
		c.b0 = (alpha * a + 1.0) / a0;
		c.b1 = cos_w0 * -2.0 / a0;
		c.b2 = (1.0 - alpha * a) / a0;
		c.a1 = cos_w0 * -2.0 / a0;
		c.a2 = (1.0 - alpha / a) / a0;
	}
	return stages;
}

void voice_eq_write_pcm(const double *values, size_t count, double g, uint8_t *out) {
	write_pcm(values, count, g, out);
}

bool voice_eq_samples(const uint8_t *in, size_t size, uint8_t *out, int rate, bool stereo,
		float highpass_hz, float peak_hz, float peak_db) {
	const size_t channels = stereo ? 2 : 1;
	const size_t frames = size / (2 * channels);
	if (frames < 1 || rate < 1)
		return false;

	const size_t samples = frames * channels;
	// Non-throwing allocation: no memory means the caller hands back the input. The working
	// buffer is four times the input, which a 32-bit size can fail to hold.
	if (samples > SIZE_MAX / sizeof(double))
		return false;
	double *work = static_cast<double *>(std::malloc(samples * sizeof(double)));
	if (work == nullptr)
		return false;

	const VoiceEqStages stages = voice_eq_stages(rate, highpass_hz, peak_hz, peak_db);
	Peaks peaks;
	if (stages.highpass_on && stages.peak_on)
		filter_all<true, true>(stages, in, work, frames, channels, peaks);
	else if (stages.highpass_on)
		filter_all<true, false>(stages, in, work, frames, channels, peaks);
	else if (stages.peak_on)
		filter_all<false, true>(stages, in, work, frames, channels, peaks);
	else
		filter_all<false, false>(stages, in, work, frames, channels, peaks);

	// Never scaled up: only a block whose filtering raised the peak is brought back to the input's.
	const double g = peaks.output > peaks.input ? peaks.input / peaks.output : 1.0;
	write_pcm(work, samples, g, out);
	std::free(work);

	std::memset(out + samples * 2, 0, size - samples * 2);
	return true;
}

godot::PackedByteArray voice_eq_filter(const godot::PackedByteArray &data, int rate, bool stereo,
		float highpass_hz, float peak_hz, float peak_db) {
	const int64_t size = data.size();
	// Too short or a rate below 1: the input itself, without sizing a result first.
	if (size < (stereo ? 4 : 2) || rate < 1)
		return data;
	godot::PackedByteArray result;
	const uint8_t *in = data.ptr();
	uint8_t *out = result.resize(size) == 0 ? result.ptrw() : nullptr;
	if (in != nullptr && out != nullptr &&
			voice_eq_samples(in, static_cast<size_t>(size), out, rate, stereo, highpass_hz, peak_hz, peak_db))
		return result;
	// No memory for the result or the working buffer: the input itself, shared, is the copy.
	return data;
}

} // namespace belvarund
