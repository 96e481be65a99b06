/*
 * Computes the equaliser's expected output in double precision, apart from the code under test.
 * The interleaved bytes are split into channels, and each channel runs through the high-pass and
 * then the peak filter, as far as make_chain switched them on. The largest input and output values
 * over all channels give one common gain, which is applied before the samples are rounded and
 * interleaved again. The unrounded filter values are also available for a single channel.
 */
#include "cookbook_reference.h"

#include <cmath>

namespace voice_eq_test {
namespace {

// The 2*pi that the equaliser's frequencies are scaled with.
constexpr double kTwoPi = 6.28318530717958;

// The default coefficients pass the input through unchanged. The last two inputs and outputs are
// kept in the object, so one object serves one channel.
struct Biquad {
	double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
	double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

	// Coefficients as the cookbook lists them, each divided by its own a0.
	void set(double nb0, double nb1, double nb2, double na0, double na1, double na2) {
		b0 = nb0 / na0;
		b1 = nb1 / na0;
		b2 = nb2 / na0;
		a1 = na1 / na0;
		a2 = na2 / na0;
	}
	double process(double x) {
		const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
		// The older value has to move first; otherwise x2 and y2 would receive the new sample.
		x2 = x1;
		x1 = x;
		y2 = y1;
		y1 = y;
		return y;
	}
};

Biquad highpass(double f0, double fs, double q) {
	const double w0 = kTwoPi * f0 / fs;
	const double cw = std::cos(w0);
	const double alpha = std::sin(w0) / (2 * q);
	Biquad b;
	b.set((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
	return b;
}

Biquad peaking(double f0, double fs, double q, double db_gain) {
	// The divisor is 40 because a acts twice, once in the numerator and once in the denominator,
	// so the gain at the centre is a * a. For 6 dB, a is about 1.413 and the gain about 1.995.
	const double a = std::pow(10.0, db_gain / 40);
	const double w0 = kTwoPi * f0 / fs;
	const double cw = std::cos(w0);
	const double alpha = std::sin(w0) / (2 * q);
	Biquad b;
	b.set(1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a);
	return b;
}

struct Chain {
	bool use_highpass, use_peak;
	Biquad hp, pk;
};

Chain make_chain(int rate, float highpass_hz, float peak_hz, float peak_db) {
	Chain c{};
	c.use_highpass = highpass_hz > 0.0f;
	const float limit = static_cast<float>(rate) * 0.45f;
	// The peak must lie below 0.45 of the rate: at 8000 the limit is 3600, so 3500 is filtered and
	// 3600 is not. A NaN gain differs from 0 and keeps the stage on, while a NaN frequency
	// switches it off.
	c.use_peak = peak_db != 0.0f && peak_hz > 0.0f && limit > peak_hz;
	if (c.use_highpass)
		c.hp = highpass(highpass_hz, rate, 0.7071);
	if (c.use_peak)
		c.pk = peaking(peak_hz, rate, 1.0, peak_db);
	return c;
}

// The chain is taken by value, so each channel starts with an empty filter history and the
// caller's chain stays unused for the next one.
std::vector<double> run_chain(Chain chain, const std::vector<int16_t> &channel) {
	std::vector<double> out;
	out.reserve(channel.size());
	for (int16_t s : channel) {
		double v = s / 32768.0;
		if (chain.use_highpass)
			v = chain.hp.process(v);
		if (chain.use_peak)
			v = chain.pk.process(v);
		out.push_back(v);
	}
	return out;
}

int16_t to_pcm(double w) {
	// This test must come before the clamp: fmax ignores a NaN, which would then come out as -1,
	// the loudest negative sample.
	if (std::isnan(w))
		return 0;
	// The upper limit is one step below 1, since 1.0 * 32768 does not fit in 16 bits.
	w = std::fmin(std::fmax(w, -1.0), 32767.0 / 32768.0);
	return static_cast<int16_t>(std::round(w * 32768.0));
}

} // namespace

std::vector<double> reference_filtered(const std::vector<int16_t> &channel, int rate,
		float highpass_hz, float peak_hz, float peak_db) {
	return run_chain(make_chain(rate, highpass_hz, peak_hz, peak_db), channel);
}

std::vector<uint8_t> reference_voice_eq(const std::vector<uint8_t> &pcm, int rate, bool stereo,
		float highpass_hz, float peak_hz, float peak_db) {
	const size_t channels = stereo ? 2 : 1;
	// An incomplete frame at the end is not filtered: 5 mono bytes make 2 frames, and the fifth
	// byte stays 0 in the output.
	const size_t frames = pcm.size() / (2 * channels);
	if (frames == 0 || rate <= 0)
		return {};

	const Chain chain = make_chain(rate, highpass_hz, peak_hz, peak_db);
	std::vector<std::vector<double>> filtered;
	double in_peak = 0, out_peak = 0;
	for (size_t c = 0; c < channels; ++c) {
		std::vector<int16_t> samples;
		for (size_t f = 0; f < frames; ++f) {
			const size_t at = 2 * (f * channels + c);
			samples.push_back(static_cast<int16_t>(pcm[at] | (pcm[at + 1] << 8)));
			in_peak = std::fmax(in_peak, std::fabs(samples.back() / 32768.0));
		}
		filtered.push_back(run_chain(chain, samples));
		for (double v : filtered.back())
			if (!std::isnan(v))
				out_peak = std::fmax(out_peak, std::fabs(v));
	}
	// The gain only ever lowers the level: peaks of 0.5 before and 0.8 after give 0.625. Silence
	// gives 1.0 and avoids 0 / 0. An infinite output peak gives 0, and 0 times infinity is NaN,
	// which to_pcm turns into 0.
	const double g = out_peak > in_peak ? in_peak / out_peak : 1.0;

	std::vector<uint8_t> out(pcm.size(), 0);
	for (size_t f = 0; f < frames; ++f)
		for (size_t c = 0; c < channels; ++c) {
			const uint16_t s = static_cast<uint16_t>(to_pcm(g * filtered[c][f]));
			const size_t at = 2 * (f * channels + c);
			out[at] = static_cast<uint8_t>(s & 0xff);
			out[at + 1] = static_cast<uint8_t>(s >> 8);
		}
	return out;
}

} // namespace voice_eq_test
