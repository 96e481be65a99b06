// What the device receives: the rendered stream captured by ALSA's file device and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alsa_config.h"
#include "host/engine_host.hpp"
#include "loaded_library.hpp"
#include "steam_script.h"

using steam_test::Road;
using steam_test::SteamScript;
using steam_test::tone_pcm;

namespace {

// Plays sounds through the loaded library into a file, then measures the captured samples. The
// fixture points ALSA at a file before it initialises the script; a test plays, waits, and calls
// finish(), which shuts the device down and only then reads the file into a Capture. Anything
// wanted from a running backend has to be asked for before finish().
struct Capture {
	std::vector<float> left;
	std::vector<float> right;

	// Covers p_from up to but not including p_to, cut to the length of the side; an empty range
	// gives 0. fmax passes over NaN, so such a sample would not show up in the peak.
	float peak(const std::vector<float> &p_side, size_t p_from = 0, size_t p_to = SIZE_MAX) const {
		float peak = 0.0f;
		for (size_t i = p_from; i < p_side.size() && i < p_to; i++) {
			peak = std::fmax(peak, std::fabs(p_side[i]));
		}
		return peak;
	}
	// First frame whose magnitude exceeds p_threshold, or the length when none does.
	size_t onset(const std::vector<float> &p_side, float p_threshold) const {
		for (size_t i = 0; i < p_side.size(); i++) {
			if (std::fabs(p_side[i]) > p_threshold) {
				return i;
			}
		}
		return p_side.size();
	}
	double energy(const std::vector<float> &p_side) const {
		double sum = 0.0;
		for (float sample : p_side) {
			sum += static_cast<double>(sample) * sample;
		}
		return sum;
	}
};

// A file that cannot be opened gives an empty capture, which the tests catch by checking its
// length or onset.
Capture read_capture(const std::string &p_path) {
	Capture capture;
	std::ifstream file(p_path, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// A frame is two 4-byte floats, left then right; an incomplete frame at the end is dropped.
	const size_t frames = bytes.size() / 8;
	const float *samples = reinterpret_cast<const float *>(bytes.data());
	capture.left.resize(frames);
	capture.right.resize(frames);
	for (size_t i = 0; i < frames; i++) {
		capture.left[i] = samples[2 * i];
		capture.right[i] = samples[2 * i + 1];
	}
	return capture;
}

class SteamOutput : public test_support::LoadedLibraryWithParam<Road> {
protected:
	void SetUp() override {
		capture_path = steam_test::use_file_device(::testing::UnitTest::GetInstance()->current_test_info()->name());
		script = std::make_unique<SteamScript>(engine(), GetParam());
		ASSERT_TRUE(script->initialise()) << script->last_error();
		script->levels(); // peaks from here on
	}
	void TearDown() override {
		// The script goes first, so the device is closed before its file is removed.
		script.reset();
		std::remove(capture_path.c_str());
	}

	// Bounded by time: a paced device (under Wine) plays in real time.
	template <class F>
	static void wait_for(F p_done, double p_limit_s = 10.0) {
		// Gives up silently at the limit, so a caller that depends on the condition has to check
		// it again.
		const auto start = std::chrono::steady_clock::now();
		while (!p_done() && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(p_limit_s)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	void wait_until_finished(int64_t p_handle) {
		wait_for([&] { return !script->is_playing(p_handle); });
		ASSERT_FALSE(script->is_playing(p_handle));
	}
	void wait_for_callbacks(int64_t p_more) {
		// Counted from the present value, because callbacks have been running since initialise.
		const int64_t target = script->status().get("callbacks").as_int() + p_more;
		wait_for([&] { return script->status().get("callbacks").as_int() >= target; });
	}
	// Lets the device take some more periods, so that what was rendered has passed the device's
	// own buffer into the file, then closes it.
	Capture finish() {
		wait_for_callbacks(32);
		script->shutdown();
		return read_capture(capture_path);
	}

	std::unique_ptr<SteamScript> script;
	std::string capture_path;
};

// A source on the right reaches the right ear first and stronger. The energy factor of 2 is about
// 3 dB, and the onset threshold of 0.001 skips faint traces before the burst proper.
TEST_P(SteamOutput, VoiceAtTheRightIsLouderAndEarlierOnTheRight) {
	const int64_t burst = script->create_buffer(tone_pcm(4800, 0.5, 1000.0 / 48000.0));
	const int64_t handle = script->play(burst, {1.0f, 0.0f, 0.0f});
	ASSERT_NE(handle, 0);
	wait_until_finished(handle);
	const Capture capture = finish();
	ASSERT_GT(capture.left.size(), 4800u);
	EXPECT_GT(capture.energy(capture.right), 2.0 * capture.energy(capture.left));
	const size_t right_onset = capture.onset(capture.right, 1e-3f);
	const size_t left_onset = capture.onset(capture.left, 1e-3f);
	ASSERT_LT(right_onset, capture.right.size()) << "the burst reached the device";
	EXPECT_LT(right_onset, left_onset);
}

TEST_P(SteamOutput, MasterGainScalesTheMix) {
	const int64_t burst = script->create_buffer(tone_pcm(2400, 0.3, 500.0 / 48000.0));
	const int64_t first = script->play(burst, {0.0f, 0.0f, -1.0f});
	wait_until_finished(first);
	script->reap_finished();
	// Set only after the first burst has ended, so that burst is heard wholly at the old gain.
	script->set_master_gain_db(-6.0f);
	const int64_t second = script->play(burst, {0.0f, 0.0f, -1.0f});
	wait_until_finished(second);
	const Capture capture = finish();

	// The two bursts are apart by the silence of the script's waiting.
	const size_t start = capture.onset(capture.left, 0.0f);
	ASSERT_LT(start, capture.left.size());
	size_t gap = start;
	// A tone can touch zero at a single sample, so only three zeros in a row count as the silence
	// between the bursts. The gap + 2 bound keeps the look-ahead inside the capture.
	while (gap + 2 < capture.left.size() && (capture.left[gap] != 0.0f || capture.left[gap + 1] != 0.0f ||
											capture.left[gap + 2] != 0.0f)) {
		gap++;
	}
	const float loud = capture.peak(capture.left, start, gap);
	const float quiet = capture.peak(capture.left, gap);
	ASSERT_GT(loud, 0.01f);
	// -6 dB is a factor of 0.5012. The ratio comes out this exact only if the limiter leaves both
	// bursts alone.
	EXPECT_NEAR(quiet / loud, std::pow(10.0, -6.0 / 20.0), 1e-4);
}

TEST_P(SteamOutput, LoudMixNeverLeavesTheLimiterCeiling) {
	const int64_t loud = script->create_buffer(tone_pcm(48000, 0.9, 220.0 / 48000.0));
	for (int i = 0; i < 32; i++) {
		// 32 steps of 0.196 make 6.27 radians, almost a full circle, so the voices surround the
		// listener and load both sides.
		const float angle = 0.196f * static_cast<float>(i);
		ASSERT_NE(script->play(loud, {std::cos(angle), 0.0f, std::sin(angle)}, 12.0f, 1.0f + 0.01f * i, true), 0);
	}
	wait_for_callbacks(200);
	// Read before finish() shuts the backend down.
	const host::Value status = script->status();
	const Capture capture = finish();
	ASSERT_GT(capture.left.size(), 48000u);
	const float left = capture.peak(capture.left);
	const float right = capture.peak(capture.right);
	EXPECT_LE(left, 0.891f + 1e-6f);
	EXPECT_LE(right, 0.891f + 1e-6f);
	EXPECT_GT(std::fmax(left, right), 0.85f) << "the mix was loud enough to be limited";
	EXPECT_GT(status.get("limited_samples").as_int(), 0);
	EXPECT_EQ(status.get("clipped_samples").as_int(), 0);
	EXPECT_GT(status.get("limiter_max_reduction_db").as_float(), 6.0);
}

// The meters and the file must agree, so the reported levels describe what really reached the
// device. They are read after the shutdown and still hold the peaks.
TEST_P(SteamOutput, LevelsMatchTheCapturedPeaks) {
	const int64_t tone = script->create_buffer(tone_pcm(4800, 0.4, 440.0 / 48000.0));
	const int64_t handle = script->play(tone, {1.0f, 0.0f, -1.0f}, -3.0f);
	wait_until_finished(handle);
	const Capture capture = finish();
	const host::Value levels = script->levels();
	const double left_db = 20.0 * std::log10(capture.peak(capture.left));
	const double right_db = 20.0 * std::log10(capture.peak(capture.right));
	EXPECT_NEAR(levels.get("left_db").as_float(), left_db, 1e-3);
	EXPECT_NEAR(levels.get("right_db").as_float(), right_db, 1e-3);
	// Twice the tolerance of a single side, since the errors of both can add up.
	EXPECT_NEAR(levels.get("right_minus_left_db").as_float(), right_db - left_db, 2e-3);
	EXPECT_GT(right_db, left_db);
	EXPECT_LT(right_db, 0.0);
	// Reading the levels clears them: with nothing played since, each side shows the floor of -120
	// dB and the difference is 0.
	const host::Value again = script->levels();
	EXPECT_EQ(again.get("left_db").as_float(), -120.0);
	EXPECT_EQ(again.get("right_minus_left_db").as_float(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Roads, SteamOutput, ::testing::Values(Road::variant_call, Road::pointer_call), steam_test::road_name);

} // namespace
