// The equaliser against an independent reading of the same cookbook filters, sample for sample.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cookbook_reference.h"
#include "pcm_fixture.h"

namespace voice_eq_test {
namespace {

// Only the generator's raw output is used, so every build draws the same cases.
struct Draw {
	// The standard fixes the output of mt19937 for a given seed, but not that of its
	// distributions, which is why the helpers below do their own arithmetic on rng().
	std::mt19937 rng{20261226};
	// A 32-bit draw divided by 2^32 lies in [0, 1), so range never reaches hi before rounding.
	double unit() { return rng() / 4294967296.0; }
	double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
	uint32_t below(uint32_t n) { return rng() % n; }
};

struct RandomCase {
	Bytes pcm;
	int rate;
	bool stereo;
	float highpass_hz, peak_hz, peak_db;
};

// Each draw advances the shared generator, so adding, removing or reordering one changes this case
// and all later ones.
RandomCase draw_case(Draw &d) {
	static const int rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 1, 3};
	RandomCase c;
	c.rate = rates[d.below(10)];
	c.stereo = d.below(2) == 1;
	const double nyquist = c.rate / 2.0;
	switch (d.below(4)) {
	case 0: c.highpass_hz = 0; break;
	case 1: c.highpass_hz = static_cast<float>(d.range(0.001, 0.05) * c.rate); break;
	case 2: c.highpass_hz = static_cast<float>(d.range(0.05, 0.45) * c.rate); break;
	default: c.highpass_hz = static_cast<float>(d.range(1.05, 1.9) * nyquist); break; // unstable
	}
	// The range passes both limits of the bell: values up to 0 and from 0.45 of the rate turn it
	// off.
	c.peak_hz = static_cast<float>(d.range(-0.05, 0.5) * c.rate);
	c.peak_db = d.below(5) == 0 ? 0.0f : static_cast<float>(d.range(-30, 30));

	// An odd count adds one trailing byte, and in stereo an odd number of samples leaves half a
	// frame as well.
	const size_t bytes = d.below(6000);
	const double amplitude = d.range(0, 40000);
	const double hz = d.range(0, nyquist);
	std::vector<int16_t> samples;
	for (size_t i = 0; i < bytes / 2; ++i) {
		double v = amplitude * (0.6 * std::sin(6.283185307179586 * hz * i / c.rate) + 0.4 * d.range(-1, 1));
		// Amplitudes up to 40000 exceed 16 bits; clamping comes first because converting an
		// out-of-range double to int16_t is undefined.
		v = std::fmax(-32768.0, std::fmin(32767.0, v));
		samples.push_back(static_cast<int16_t>(v));
	}
	Bytes trailing;
	if (bytes % 2)
		trailing.push_back(static_cast<uint8_t>(d.below(256)));
	c.pcm = pcm_bytes(samples, trailing);
	return c;
}

TEST(VoiceEqReference, AgreesSampleForSampleOnRandomBlocks) {
	Draw d;
	int filtered_cases = 0;
	for (int n = 0; n < 300; ++n) {
		const RandomCase c = draw_case(d);
		SCOPED_TRACE("case " + std::to_string(n) + ": rate " + std::to_string(c.rate) +
				(c.stereo ? " stereo" : " mono") + " bytes " + std::to_string(c.pcm.size()) +
				" hp " + std::to_string(c.highpass_hz) + " peak " + std::to_string(c.peak_hz) + " Hz " +
				std::to_string(c.peak_db) + " dB");
		const Bytes expected = reference_voice_eq(c.pcm, c.rate, c.stereo, c.highpass_hz, c.peak_hz, c.peak_db);
		const Filtered r = run_core(c.pcm, c.rate, c.stereo, c.highpass_hz, c.peak_hz, c.peak_db);
		// An empty reference result stands for a declined block.
		ASSERT_EQ(r.filtered, !expected.empty());
		if (!r.filtered)
			continue;
		++filtered_cases;
		const std::vector<int16_t> want = pcm_samples(expected), got = pcm_samples(r.out);
		for (size_t i = 0; i < want.size(); ++i)
			ASSERT_EQ(got[i], want[i]) << "sample " << i;
		// pcm_samples skips an odd last byte, so the full comparison covers it.
		EXPECT_EQ(r.out, expected);
	}
	// Blocks declined by both sides prove little, so enough of the 300 must really be filtered.
	EXPECT_GT(filtered_cases, 200);
}

} // namespace
} // namespace voice_eq_test
