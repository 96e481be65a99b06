// The audio thread's arithmetic, driven directly with a fixed clock and no device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mixer_rig.h"

using belvarund::SampleArray;
using belvarund::SteamMixer;
using belvarund::Voice;
using belvarund_test::fill;
using belvarund_test::MixerRig;

namespace {

// One request size with the state it must leave behind. Blocks are 256 frames, so 600 frames need
// three of them (768 rendered): 168 frames stay for the next callback, and reading resumes at
// frame 88 of the third block (600 - 512).
struct HandOverCase {
	uint32_t frames;
	int blocks_rendered;
	uint32_t frames_left;
	uint32_t read_pos;
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

// The sound loops and is far longer than the 768 samples the largest case consumes, so the cursor
// neither ends nor wraps, and its position tells directly how many blocks were rendered.
TEST_P(HandOver, RendersWholeBlocksAndKeepsTheRest) {
	MixerRig rig;
	ASSERT_TRUE(rig.ready());
	SampleArray long_sound;
	fill(long_sound, 48000, [](size_t) { return 0.1f; });
	Voice &voice = rig.start(0, long_sound, 1.0f, true);

	// The marker -7 lies outside the output range, so a frame that data_callback skipped still
	// shows it afterwards.
	std::vector<float> out(GetParam().frames * 2, -7.0f);
	rig.mixer->data_callback(out.data(), GetParam().frames, 1000000);
	// Each rendered block advances a voice at rate 1 by 256 samples.
	EXPECT_DOUBLE_EQ(voice.cursor, 256.0 * GetParam().blocks_rendered);
	EXPECT_EQ(rig.mixer->block_frames_left, GetParam().frames_left);
	EXPECT_EQ(rig.mixer->block_read_pos, GetParam().read_pos);
	EXPECT_EQ(rig.mixer->callbacks.load(), 1);
	for (float sample : out) {
		ASSERT_NE(sample, -7.0f) << "every requested frame is written";
	}
}

// A request for exactly 256 frames leaves the read position at 256 with nothing left: the next
// block is rendered on demand, not ahead of time. Zero frames render nothing.
INSTANTIATE_TEST_SUITE_P(FrameCounts, HandOver,
		::testing::Values(HandOverCase{100, 1, 156, 100}, HandOverCase{600, 3, 168, 88},
				HandOverCase{256, 1, 0, 256}, HandOverCase{0, 0, 0, 0}));

// Two separate rigs are needed because the voice cursor, the binaural effect and the limiter all
// carry state from block to block. The sound outlasts the four blocks (1024 samples) that each rig
// renders.
TEST(HandOver, SplitCallbacksGiveTheSameStreamAsOne) {
	SampleArray ramp;
	fill(ramp, 4000, [](size_t i) { return std::sin(0.01f * static_cast<float>(i)); });
	MixerRig whole;
	MixerRig split;
	ASSERT_TRUE(whole.ready() && split.ready());
	whole.start(3, ramp, 0.5f);
	split.start(3, ramp, 0.5f);

	std::vector<float> one(1000 * 2);
	whole.mixer->data_callback(one.data(), 1000, 1000000);
	std::vector<float> pieces(1000 * 2);
	// The sizes hit the block borders differently: 100 and 1 stay inside the first block, 255
	// takes its last 155 frames and 100 of the second, 300 crosses into the third and 344 into the
	// fourth.
	const uint32_t sizes[] = {100, 1, 255, 300, 344};
	uint32_t done = 0;
	for (uint32_t size : sizes) {
		split.mixer->data_callback(pieces.data() + 2 * done, size, 1000000 + done);
		done += size;
	}
	ASSERT_EQ(done, 1000u);
	// Exact float equality is intended: the same blocks are computed in the same order, and only
	// the copying is cut differently.
	EXPECT_EQ(one, pieces);
}

struct GapCase {
	int64_t gap_us;
	int late;
};

class LateCallbacks : public ::testing::TestWithParam<GapCase> {};

// A gap needs two callbacks, the first only setting the time to measure from. The comparison is
// strict: 15000 us is still on time, 15001 us is late, and the worst gap is recorded either way.
TEST_P(LateCallbacks, CountsGapsBeyondHalfAgainThePeriod) {
	MixerRig rig;
	ASSERT_TRUE(rig.ready());
	std::vector<float> out(480 * 2);
	rig.mixer->data_callback(out.data(), 480, 5000000);
	rig.mixer->data_callback(out.data(), 480, 5000000 + GetParam().gap_us);
	EXPECT_EQ(rig.mixer->late_callbacks.load(), GetParam().late);
	EXPECT_EQ(rig.mixer->worst_gap_us.load(), GetParam().gap_us);
	EXPECT_EQ(rig.mixer->callbacks.load(), 2);
}

// 480 frames are 10000 us at 48000 Hz, so the threshold is 15000 us.
INSTANTIATE_TEST_SUITE_P(Threshold, LateCallbacks,
		::testing::Values(GapCase{10000, 0}, GapCase{15000, 0}, GapCase{15001, 1}, GapCase{250000, 1}));

// The 8 s gap before the reset is counted. The reset must clear the counters and also forget the
// time of the last callback, or the 11 s up to the next one would be reported as a gap of the new
// device.
TEST(LateCallbacks, FirstCallbackAfterAnOpenOpensNoGap) {
	MixerRig rig;
	ASSERT_TRUE(rig.ready());
	std::vector<float> out(480 * 2);
	rig.mixer->data_callback(out.data(), 480, 1000000);
	rig.mixer->data_callback(out.data(), 480, 9000000);
	EXPECT_EQ(rig.mixer->late_callbacks.load(), 1);
	rig.mixer->reset_for_new_device();
	rig.mixer->data_callback(out.data(), 480, 20000000);
	EXPECT_EQ(rig.mixer->late_callbacks.load(), 0);
	EXPECT_EQ(rig.mixer->worst_gap_us.load(), 0);
	EXPECT_EQ(rig.mixer->callbacks.load(), 1);
}

// The limiter alone: a hand-filled block through finish_block.
class Limiter : public ::testing::Test {
protected:
	// Writes the same value to both sides and replaces the whole block, but leaves the limiter's
	// gain and envelope as the previous finish_block left them.
	void set_frames(float p_first, float p_rest) {
		for (uint32_t k = 0; k < belvarund::kSteamBlockFrames; k++) {
			mixer.block[2 * k] = mixer.block[2 * k + 1] = k == 0 ? p_first : p_rest;
		}
	}
	// GoogleTest builds a new fixture for each test, so the gain, envelope, counters and meters
	// start fresh. No phonon objects are created, as finish_block is exercised on the block alone.
	SteamMixer mixer;
};

TEST_F(Limiter, PeakOfTwoDropsTheGainAtOnceThenRecoversFast) {
	set_frames(2.0f, 0.5f);
	mixer.finish_block();
	EXPECT_FLOAT_EQ(mixer.block[0], 0.891f);
	EXPECT_FLOAT_EQ(mixer.block[1], 0.891f);

	// The gain falls to ceiling / peak = 0.891 / 2 = 0.4455 on the loud frame itself, with no
	// ramp. Each later frame closes a fixed fraction of the remaining distance to 1 before it is
	// scaled, so frame 1 already uses about 0.4461.
	float gain = 0.891f / 2.0f;
	EXPECT_FLOAT_EQ(gain, 0.4455f);
	for (uint32_t k = 1; k < belvarund::kSteamBlockFrames; k++) {
		gain += (1.0f - gain) * mixer.limiter_release_fast;
		ASSERT_FLOAT_EQ(mixer.block[2 * k], 0.5f * gain) << "frame " << k;
	}
	EXPECT_FLOAT_EQ(mixer.limiter_gain, gain);
	EXPECT_GT(mixer.limited_samples.load(), 1);
	EXPECT_EQ(mixer.clipped_samples.load(), 0);
}

TEST_F(Limiter, RecordsTheLargestReductionInMillidecibels) {
	// A gain of 0.5 is a reduction of 6.0206 dB, stored as 6020 because the fraction is cut off,
	// not rounded.
	set_frames(0.891f / 0.5f, 0.0f); // lowest gain 0.5
	mixer.finish_block();
	EXPECT_EQ(mixer.limiter_max_reduction_mdb.load(), 6020);

	// Without this the second block would start from the gain still recovering from 0.5. Starting
	// at 1, its lowest gain is 0.8, a reduction of about 1938 millidecibels.
	mixer.limiter_gain = 1.0f;
	set_frames(0.891f / 0.8f, 0.0f); // a smaller reduction leaves the maximum alone
	mixer.finish_block();
	EXPECT_EQ(mixer.limiter_max_reduction_mdb.load(), 6020);
}

TEST_F(Limiter, QuietBlockAddsNothing) {
	set_frames(0.8f, 0.3f);
	mixer.finish_block();
	EXPECT_EQ(mixer.limited_samples.load(), 0);
	EXPECT_EQ(mixer.limiter_max_reduction_mdb.load(), 0);
	EXPECT_FLOAT_EQ(mixer.limiter_gain, 1.0f);
	EXPECT_FLOAT_EQ(mixer.block[0], 0.8f);
}

TEST_F(Limiter, SilentMasterGainLetsTheGainRecover) {
	set_frames(2.0f, 0.0f);
	mixer.finish_block();
	// The gain lowered by the spike carries over into this block, whose output is exactly zero
	// under a master gain of 0.
	mixer.master_gain_linear.store(0.0f);
	set_frames(1.0f, 1.0f);
	mixer.finish_block();
	for (float sample : mixer.block) {
		ASSERT_EQ(sample, 0.0f);
	}
	EXPECT_GT(mixer.limiter_gain, 0.4455f);
}

TEST_F(Limiter, LoudBlocksNeverLeaveTheCeiling) {
	for (int block = 0; block < 50; block++) {
		for (uint32_t k = 0; k < belvarund::kSteamBlockFrames; k++) {
			// The index runs on across blocks, so the waves are continuous and the limiter's
			// carried state meets changing peaks of up to 8 at block borders too. The 1e-6 below
			// allows for float rounding.
			mixer.block[2 * k] = 3.0f * std::sin(0.05f * static_cast<float>(k + 256 * block));
			mixer.block[2 * k + 1] = -8.0f * std::cos(0.03f * static_cast<float>(k + 256 * block));
		}
		mixer.finish_block();
		for (float sample : mixer.block) {
			ASSERT_LE(std::fabs(sample), 0.891f + 1e-6f);
		}
	}
	EXPECT_EQ(mixer.clipped_samples.load(), 0);
}

// The state is checked as well as the output, because gain and envelope feed their own next value:
// a NaN stored once would stay in later blocks. One mixer takes all three values in turn, so each
// starts from what the previous one left.
TEST_F(Limiter, GainsThatAreNotNumbersReachNoOutput) {
	const float odd[] = {NAN, INFINITY, -INFINITY};
	for (float value : odd) {
		set_frames(value, value);
		mixer.finish_block();
		for (float sample : mixer.block) {
			ASSERT_TRUE(std::isfinite(sample)) << value;
			ASSERT_LE(std::fabs(sample), 1.0f);
		}
		EXPECT_TRUE(std::isfinite(mixer.limiter_envelope));
		EXPECT_TRUE(std::isfinite(mixer.limiter_gain));
	}
}

TEST_F(Limiter, MetersTakeTheLargestMagnitudePerSide) {
	for (uint32_t k = 0; k < belvarund::kSteamBlockFrames; k++) {
		// The largest magnitude on the left is a negative sample in mid-block, so a meter that
		// ignored the sign or looked only at the first frame would miss it. Meters count in
		// millionths: 0.5 reads 500000.
		mixer.block[2 * k] = k == 7 ? -0.5f : 0.25f;
		mixer.block[2 * k + 1] = 0.125f;
	}
	mixer.finish_block();
	EXPECT_EQ(mixer.peak_left.load(), 500000);
	EXPECT_EQ(mixer.peak_right.load(), 125000);

	set_frames(0.1f, 0.1f); // a lower block leaves the peaks alone
	mixer.finish_block();
	EXPECT_EQ(mixer.peak_left.load(), 500000);
}

TEST_F(Limiter, MetersReadTheLimitedAndClippedOutput) {
	set_frames(2.0f, 0.0f);
	// Both sides share one gain, set by the louder: the left's 2.0 also scales this -0.25 by
	// 0.4455, to a magnitude of about 0.1114.
	mixer.block[1] = -0.25f;
	mixer.finish_block();
	EXPECT_EQ(mixer.peak_left.load(), 891000) << "after the limiter, not the mix's 2.0";
	EXPECT_EQ(mixer.peak_right.load(), static_cast<int32_t>(0.25f * 0.4455f * 1000000.0f));
}

TEST_F(Limiter, GainJustBelowOneIsNotALimitedFrame) {
	mixer.limiter_gain = 0.9995f;
	set_frames(0.0f, 0.0f);
	mixer.finish_block();
	EXPECT_LT(mixer.limiter_gain, 1.0f);
	EXPECT_EQ(mixer.limited_samples.load(), 0) << "frames count from a gain below 0.999";
	EXPECT_EQ(mixer.limiter_max_reduction_mdb.load(), 0);

	// From 0.998 the gain needs several hundred frames at the fast rate to pass 0.999, so this
	// block's frames do count.
	mixer.limiter_gain = 0.998f;
	mixer.finish_block();
	EXPECT_GT(mixer.limited_samples.load(), 0);
}

// After a spike the gain recovers slowly while the envelope, the smoothed square of the frame
// peak, stays above 0.5080838, and fast below: a steady 0.7 (square 0.49) recovers fast, a
// steady 0.75 (square 0.5625) slowly.
struct ReleaseCase {
	float level;
	bool slow;
};

class LimiterRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(LimiterRelease, SpeedFollowsTheSquaredEnvelope) {
	SteamMixer mixer;
	const float level = GetParam().level;
	auto fill_block = [&](float p_first) {
		for (uint32_t k = 0; k < belvarund::kSteamBlockFrames; k++) {
			mixer.block[2 * k] = mixer.block[2 * k + 1] = k == 0 ? p_first : level;
		}
	};
	// The envelope closes about 1/480 of its distance per frame, so this is over 20 time
	// constants. Both levels are below the ceiling, which keeps the gain at 1 until the spike.
	for (int block = 0; block < 40; block++) { // about 10000 frames: the envelope settles
		fill_block(level);
		mixer.finish_block();
	}
	EXPECT_NEAR(mixer.limiter_envelope, level * level, 1e-3f);
	EXPECT_FLOAT_EQ(mixer.limiter_gain, 1.0f);

	// The spike's square, 4, moves the envelope by only about 0.2 percent of the difference: from
	// 0.49 to about 0.497, still below the threshold, so the 0.7 case stays fast.
	fill_block(2.0f);
	mixer.finish_block();
	float gain = 0.891f / 2.0f;
	const float release = GetParam().slow ? mixer.limiter_release_slow : mixer.limiter_release_fast;
	for (uint32_t k = 1; k < belvarund::kSteamBlockFrames; k++) {
		gain += (1.0f - gain) * release;
		ASSERT_NEAR(mixer.block[2 * k], level * gain, 1e-5f) << "frame " << k;
	}
}

INSTANTIATE_TEST_SUITE_P(Levels, LimiterRelease, ::testing::Values(ReleaseCase{0.7f, false}, ReleaseCase{0.75f, true}));

// A handle is the 24-bit generation shifted up by 8 bits, plus the slot. Generation 0 is skipped
// on wrapping, since with slot 0 it would give handle 0, the value play returns when it starts
// nothing.
TEST(Generations, WrapFromTheLastToOneAndNoHandleIsZero) {
	const std::pair<uint32_t, uint32_t> steps[] = {{1, 2}, {0xFFFFFE, 0xFFFFFF}, {0xFFFFFF, 1}};
	for (const auto &step : steps) {
		EXPECT_EQ(belvarund::next_voice_generation(step.first), step.second) << step.first;
	}
	EXPECT_EQ(belvarund::voice_handle(0xFFFFFF, 0), 0xFFFFFF00u);
	EXPECT_EQ(belvarund::voice_handle(belvarund::next_voice_generation(0xFFFFFF), 0), 256u);
}

// Each rate is 1 - exp(-1 / n) for a time constant of n frames: 5760 for the slow release, 960 for
// the fast one and 480 for the envelope, which are 120, 20 and 10 ms at 48000 Hz.
TEST(LimiterRates, AreOnePoleConstants) {
	SteamMixer mixer;
	EXPECT_NEAR(mixer.limiter_release_slow, 0.0001736, 1e-7);
	EXPECT_NEAR(mixer.limiter_release_fast, 0.0010411, 1e-7);
	EXPECT_NEAR(mixer.limiter_envelope_rate, 0.0020812, 1e-7);
}

// One voice's samples before the binaural effect.
TEST(VoiceSamples, NonLoopingVoiceEndsInsideItsBlock) {
	SampleArray sound;
	// Starting at 0.001 rather than 0 keeps every real sample distinct from the silence after the
	// end.
	fill(sound, 100, [](size_t i) { return 0.001f * static_cast<float>(i + 1); });
	Voice voice;
	voice.samples = &sound;
	float out[256];
	EXPECT_TRUE(belvarund::render_voice_samples(voice, 2.0f, out));
	for (int k = 0; k < 100; k++) {
		ASSERT_FLOAT_EQ(out[k], 2.0f * sound.data[k]);
	}
	// The array was not initialised, so the function itself must write the rest of the block after
	// the voice ends.
	for (int k = 100; k < 256; k++) {
		ASSERT_EQ(out[k], 0.0f);
	}
}

TEST(VoiceSamples, LoopingCursorWrapsAtRateThreeQuarters) {
	SampleArray sound;
	fill(sound, 100, [](size_t i) { return static_cast<float>(i) / 128.0f; });
	Voice voice;
	voice.samples = &sound;
	voice.looping = true;
	voice.rate.store(0.75);
	// The cursor starts between the last sample and the first, so interpolation has to take its
	// right-hand neighbour from the start of the loop. It ends at 91.75, and the steps of 0.75 are
	// exact in binary, so no drift enters.
	voice.cursor = 99.75;
	float out[256];
	EXPECT_FALSE(belvarund::render_voice_samples(voice, 1.0f, out));
	const float s0 = sound.data[0];
	const float s1 = sound.data[1];
	const float s99 = sound.data[99];
	EXPECT_FLOAT_EQ(out[0], s99 + (s0 - s99) * 0.75f);
	EXPECT_FLOAT_EQ(out[1], s0 + (s1 - s0) * 0.5f); // 100.5 wrapped to 0.5
	EXPECT_DOUBLE_EQ(voice.cursor, 0.5 + 255 * 0.75 - 100.0); // wrapped once more on the way
}

TEST(VoiceSamples, LastSampleIsHeldWithoutLooping) {
	SampleArray sound;
	fill(sound, 2, [](size_t i) { return i == 0 ? 0.25f : 0.75f; });
	Voice voice;
	voice.samples = &sound;
	voice.rate.store(0.5);
	float out[256];
	// The cursor visits 0, 0.5, 1, 1.5 and then 2, which equals the length: the voice ends there,
	// and the return value says so.
	EXPECT_TRUE(belvarund::render_voice_samples(voice, 1.0f, out));
	EXPECT_FLOAT_EQ(out[0], 0.25f);
	EXPECT_FLOAT_EQ(out[1], 0.5f);
	EXPECT_FLOAT_EQ(out[2], 0.75f);
	EXPECT_FLOAT_EQ(out[3], 0.75f); // cursor 1.5: sample 1 held, not interpolated past the end
	EXPECT_EQ(out[4], 0.0f);
}

TEST(VoiceSamples, InfinitePitchOnALoopStaysInsideTheSound) {
	SampleArray sound;
	fill(sound, 10, [](size_t) { return 0.5f; });
	Voice voice;
	voice.samples = &sound;
	voice.looping = true;
	// Adding infinity leaves a cursor that no subtraction of the length can bring back into range,
	// so it needs handling of its own. With all samples at 0.5, interpolation at any valid
	// position gives exactly 0.5.
	voice.rate.store(INFINITY);
	float out[256];
	EXPECT_FALSE(belvarund::render_voice_samples(voice, 1.0f, out));
	for (float sample : out) {
		ASSERT_EQ(sample, 0.5f);
	}
}

TEST(RenderBlock, StateTransitionsOfTheAudioThread) {
	MixerRig rig;
	ASSERT_TRUE(rig.ready());
	SampleArray short_sound;
	// 300 samples are one full block and 44 more, so the voice plays on after the first render and
	// ends inside the second, its cursor staying at 300.
	fill(short_sound, 300, [](size_t) { return 0.2f; });
	SampleArray empty;
	Voice &ending = rig.start(0, short_sound, 1.0f);
	Voice &looping = rig.start(1, short_sound, 1.0f, true);
	Voice &without_samples = rig.start(2, empty, 1.0f);
	// A stopping voice goes straight to free, while one that ends by itself becomes finished and
	// keeps its slot until the script thread reaps it.
	rig.mixer->voices[3].state.store(belvarund::kVoiceStopping);

	rig.mixer->render_block();
	EXPECT_EQ(ending.state.load(), belvarund::kVoicePlaying);
	EXPECT_EQ(without_samples.state.load(), belvarund::kVoiceFinished);
	EXPECT_EQ(rig.mixer->voices[3].state.load(), belvarund::kVoiceFree);
	rig.mixer->render_block();
	EXPECT_EQ(ending.state.load(), belvarund::kVoiceFinished);
	EXPECT_EQ(looping.state.load(), belvarund::kVoicePlaying);
	EXPECT_DOUBLE_EQ(ending.cursor, 300.0);
	rig.mixer->render_block();
	EXPECT_DOUBLE_EQ(ending.cursor, 300.0) << "a finished voice is no longer rendered";
	EXPECT_EQ(rig.mixer->block_frames_left, 256u);
}

TEST(RenderBlock, VoiceGainAndDirectionReachTheMix) {
	MixerRig rig;
	ASSERT_TRUE(rig.ready());
	SampleArray tone;
	fill(tone, 48000, [](size_t i) { return 0.25f * std::sin(0.05f * static_cast<float>(i)); });
	Voice &voice = rig.start(0, tone, 1.0f, true);
	belvarund::VoiceParams right;
	right.direction = IPLVector3{1.0f, 0.0f, 0.0f};
	right.gain = 1.0f;
	voice.publish(right);
	// Energy is summed over eight blocks so that the result does not depend on the phase of the
	// tone or on the effect's first block.
	double left_energy = 0.0;
	double right_energy = 0.0;
	for (int block = 0; block < 8; block++) {
		rig.mixer->render_block();
		for (uint32_t k = 0; k < 256; k++) {
			left_energy += rig.mixer->block[2 * k] * rig.mixer->block[2 * k];
			right_energy += rig.mixer->block[2 * k + 1] * rig.mixer->block[2 * k + 1];
		}
	}
	EXPECT_GT(right_energy, 2.0 * left_energy);

	belvarund::VoiceParams silent = right;
	silent.gain = 0.0f;
	voice.publish(silent);
	for (int block = 0; block < 8; block++) {
		rig.mixer->render_block(); // the effect's tail dies out within a few blocks
	}
	for (float sample : rig.mixer->block) {
		ASSERT_LT(std::fabs(sample), 1e-6f);
	}
}

TEST(TripleBuffer, AudioThreadTakesTheNewestAndKeepsItsSlotOtherwise) {
	Voice voice;
	EXPECT_FLOAT_EQ(voice.take_newest().gain, 1.0f);
	const int32_t unchanged = voice.read_index;
	EXPECT_EQ(voice.take_newest().gain, 1.0f);
	EXPECT_EQ(voice.read_index, unchanged);
	for (int i = 1; i <= 5; i++) {
		belvarund::VoiceParams params;
		params.gain = static_cast<float>(i);
		voice.publish(params);
		// The low two bits of shared_index name a slot and kFresh marks it as not yet taken. The
		// three indices must stay a permutation of the slots: if two met, the writer could change
		// parameters while the audio thread reads them.
		const int shared = voice.shared_index.load() & 3;
		ASSERT_NE(voice.read_index, voice.write_index);
		ASSERT_NE(voice.read_index, shared);
		ASSERT_NE(voice.write_index, shared);
	}
	// Five publishes without a take in between leave only the last one; gains 1 to 4 are
	// overwritten unseen. Taking it clears the mark, so another take would keep this slot.
	EXPECT_FLOAT_EQ(voice.take_newest().gain, 5.0f);
	EXPECT_EQ(voice.shared_index.load() & Voice::kFresh, 0);
}

} // namespace
