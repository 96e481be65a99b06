// The peak rule: one gain for the whole block, never above 1.
#include <gtest/gtest.h>

#include "cookbook_reference.h"
#include "pcm_fixture.h"

namespace voice_eq_test {
namespace {

TEST(VoiceEqPeakRule, BoostAtALoudTonesFrequencyKeepsTheInputPeak) {
	for (float db : {3.0f, 12.0f, 24.0f}) {
		const std::vector<int16_t> in = tone(1000.0, 30000.0, 48000, 9600);
		const Filtered r = run_core(pcm_bytes(in), 48000, false, 0, 1000, db);
		ASSERT_TRUE(r.filtered);
		EXPECT_NEAR(peak_of(pcm_samples(r.out)), peak_of(in), 1) << db;
	}
}

TEST(VoiceEqPeakRule, CutKeepsItsLowerPeak) {
	const std::vector<int16_t> in = tone(1000.0, 30000.0, 48000, 9600);
	const Filtered r = run_core(pcm_bytes(in), 48000, false, 0, 1000, -12);
	ASSERT_TRUE(r.filtered);
	const std::vector<int16_t> out = pcm_samples(r.out);
	// Settled, the bell passes its centre at -12 dB (x 0.2512); nothing makes that up.
	const std::vector<int16_t> settled(out.begin() + 4800, out.end());
	EXPECT_NEAR(peak_of(settled), 30000 * 0.2512, 30000 * 0.2512 * 0.01);
	EXPECT_LT(peak_of(out), peak_of(in));
	// g is 1: every sample is its filtered value, rounded.
	const std::vector<double> filtered = reference_filtered(in, 48000, 0, 1000, -12);
	for (size_t i = 0; i < out.size(); ++i)
		ASSERT_NEAR(out[i], filtered[i] * 32768.0, 0.5 + 1e-9) << i;
}

// A click in the left channel raises the block's filtered peak; the right channel, whose own
// filtering would not need scaling, is scaled by the same g.
TEST(VoiceEqPeakRule, OneGainServesBothChannels) {
	const int rate = 48000;
	const size_t frames = 4800;
	std::vector<int16_t> left(frames, 0);
	left[1000] = 16384;
	const std::vector<int16_t> right = tone(200.0, 8000.0, rate, frames);
	std::vector<int16_t> interleaved;
	for (size_t i = 0; i < frames; ++i) {
		interleaved.push_back(left[i]);
		interleaved.push_back(right[i]);
	}
	const float hp = 0, pk = 8000, db = 12;
	const Filtered stereo = run_core(pcm_bytes(interleaved), rate, true, hp, pk, db);
	const Filtered left_alone = run_core(pcm_bytes(left), rate, false, hp, pk, db);
	const Filtered right_alone = run_core(pcm_bytes(right), rate, false, hp, pk, db);
	ASSERT_TRUE(stereo.filtered && left_alone.filtered && right_alone.filtered);

	const std::vector<int16_t> out = pcm_samples(stereo.out);
	EXPECT_EQ(channel_of(out, 0, 2), pcm_samples(left_alone.out)) << "the click sets g either way";

	const std::vector<double> left_filtered = reference_filtered(left, rate, hp, pk, db);
	const std::vector<double> right_filtered = reference_filtered(right, rate, hp, pk, db);
	double out_peak = 0;
	for (double v : left_filtered)
		out_peak = std::max(out_peak, std::fabs(v));
	for (double v : right_filtered)
		out_peak = std::max(out_peak, std::fabs(v));
	const double g = (16384 / 32768.0) / out_peak;
	ASSERT_LT(g, 0.9) << "the click's filtered peak must rule";

	const std::vector<int16_t> right_out = channel_of(out, 1, 2);
	const std::vector<int16_t> right_own = pcm_samples(right_alone.out);
	EXPECT_NE(right_out, right_own);
	for (size_t i = 0; i < frames; ++i)
		ASSERT_NEAR(right_out[i], g * right_filtered[i] * 32768.0, 0.5 + 1e-9) << i;
}

} // namespace
} // namespace voice_eq_test
