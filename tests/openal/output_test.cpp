// What OpenALBackend makes OpenAL Soft play, heard through OpenAL Soft's wave-file writer
// (16-bit stereo at 44100 Hz, written in real time while the device is open).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "openal_script.h"

namespace openal_test {
namespace {

constexpr int kRate = 44100;

std::string wave_path() {
	const char *path = std::getenv("BELVARUND_OPENAL_WAVE");
	std::string p = path != nullptr ? path : "";
#ifdef _WIN32
	// The configuration gives OpenAL Soft a Unix path, which Wine resolves on drive Z: (the
	// current drive); we name that drive ourselves.
	for (char &c : p) {
		if (c == '/') {
			c = '\\';
		}
	}
	p = "Z:" + p;
#endif
	return p;
}

// The interleaved 16-bit frames of the file's data chunk.
std::vector<int16_t> read_wave(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int16_t> samples;
	for (size_t at = 12; at + 8 <= file.size();) {
		uint32_t size = 0;
		std::memcpy(&size, &file[at + 4], 4);
		if (std::memcmp(&file[at], "data", 4) == 0) {
			const size_t begin = at + 8;
			const size_t end = (size == 0 || begin + size > file.size()) ? file.size() : begin + size;
			samples.resize((end - begin) / 2);
			std::memcpy(samples.data(), &file[begin], samples.size() * 2);
			return samples;
		}
		at += 8 + size + (size & 1);
	}
	return samples;
}

struct Levels {
	double left_db = -INFINITY;
	double right_db = -INFINITY;
	double both_db() const { return 10.0 * std::log10((std::pow(10.0, left_db / 10) + std::pow(10.0, right_db / 10)) / 2); }
};

// RMS level per channel, in dB of full scale, of frames [first, last).
Levels level(const std::vector<int16_t> &s, size_t first, size_t last) {
	double sum[2] = {0, 0};
	for (size_t f = first; f < last; ++f) {
		for (int c = 0; c < 2; ++c) {
			const double v = s[2 * f + c] / 32768.0;
			sum[c] += v * v;
		}
	}
	const double n = double(last - first);
	Levels l;
	l.left_db = 10.0 * std::log10(sum[0] / n);
	l.right_db = 10.0 * std::log10(sum[1] / n);
	return l;
}

size_t first_sound(const std::vector<int16_t> &s) {
	for (size_t i = 0; i < s.size(); ++i) {
		if (s[i] != 0) {
			return i / 2;
		}
	}
	return s.size() / 2;
}

struct Scene {
	const char *what;
	Road road;
	host::Vector3 source;
	bool law = true;
	float master_db = 0.0f;
	host::Vector3 listener_later = at(0, 0, 0); // where set_listener moves the listener halfway
	bool move_listener = false;
	float gain_db = 0.0f; // the source's own gain
};

// Plays one looping tone for about 0.8 s and returns the written frames; with move_listener
// the listener moves after the first 0.4 s.
std::vector<int16_t> render(const Scene &scene) {
	std::vector<int16_t> silence;
	Backend b(scene.road);
	if (!b.initialise(false)) {
		ADD_FAILURE() << b.last_error();
		return silence;
	}
	b.call("set_distance_law_enabled", {scene.law});
	b.call("set_master_gain_db", {scene.master_db});
	b.set_listener(at(0, 0, 0), at(0, 0, -1), at(0, 1, 0));
	const int64_t source = b.play(b.tone_buffer(), scene.source, scene.gain_db, 1.0f, true);
	EXPECT_NE(source, 0) << b.last_error();
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	if (scene.move_listener) {
		b.set_listener(scene.listener_later, at(0, 0, -1), at(0, 1, 0));
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	EXPECT_FALSE(b.had_error()) << b.last_error();
	b.shutdown(); // closes the device, and with it the file
	return read_wave(wave_path());
}

// The steady part: from 30 ms after the sound starts to 30 ms before the end.
Levels steady_level(const std::vector<int16_t> &s) {
	const size_t frames = s.size() / 2;
	const size_t start = first_sound(s) + kRate * 30 / 1000;
	const size_t end = frames > size_t(kRate * 30 / 1000) ? frames - kRate * 30 / 1000 : 0;
	if (end <= start + kRate / 10) {
		ADD_FAILURE() << "too little sound in the file: " << frames << " frames";
		return Levels();
	}
	return level(s, start, end);
}

TEST(OpenALOutput, DistanceLawOnTenUnitsIsTwentyDecibelsDownOffItIsEqual) {
	const double near_on = steady_level(render({"1 unit, law on", Road::variant_call, at(0, 0, -1)})).both_db();
	const double far_on = steady_level(render({"10 units, law on", Road::pointer_call, at(0, 0, -10)})).both_db();
	Scene far_off{"10 units, law off", Road::variant_call, at(0, 0, -10)};
	far_off.law = false;
	const double far_off_db = steady_level(render(far_off)).both_db();
	RecordProperty("far_minus_near_db", std::to_string(far_on - near_on));
	RecordProperty("law_off_far_minus_near_db", std::to_string(far_off_db - near_on));
	EXPECT_GT(near_on, -30.0) << "the near source is plainly audible";
	EXPECT_NEAR(far_on - near_on, -20.0, 1.0);
	EXPECT_NEAR(far_off_db - near_on, 0.0, 0.5);
}

TEST(OpenALOutput, GainsAboveZeroDecibelsAreHeard) {
	const double plain = steady_level(render({"0 dB", Road::variant_call, at(0, 0, -1)})).both_db();
	Scene own{"own gain +6 dB", Road::pointer_call, at(0, 0, -1)};
	own.gain_db = 6.0f;
	Scene master{"master gain +6 dB", Road::variant_call, at(0, 0, -1)};
	master.master_db = 6.0f;
	const double own_db = steady_level(render(own)).both_db();
	const double master_db = steady_level(render(master)).both_db();
	RecordProperty("own_plus_6_db_heard", std::to_string(own_db - plain));
	RecordProperty("master_plus_6_db_heard", std::to_string(master_db - plain));
	EXPECT_NEAR(own_db - plain, 6.0, 0.2);
	EXPECT_NEAR(master_db - plain, 6.0, 0.2);
}

TEST(OpenALOutput, MasterGainOfMinusSixtyIsSilence) {
	Scene scene{"master -60 dB", Road::pointer_call, at(0, 0, -1)};
	scene.master_db = -60.0f;
	const std::vector<int16_t> s = render(scene);
	ASSERT_GT(s.size(), size_t(kRate)); // the device ran and wrote its frames
	for (size_t i = 0; i < s.size(); ++i) {
		ASSERT_EQ(s[i], 0) << "sample " << i;
	}
}

TEST(OpenALOutput, ASourceToTheRightIsLouderOnTheRight) {
	const Levels l = steady_level(render({"1 unit to the right", Road::variant_call, at(1, 0, 0)}));
	RecordProperty("right_source_right_minus_left_db", std::to_string(l.right_db - l.left_db));
	EXPECT_GT(l.right_db - l.left_db, 6.0) << "left " << l.left_db << " right " << l.right_db;
	const Levels r = steady_level(render({"1 unit to the left", Road::pointer_call, at(-1, 0, 0)}));
	EXPECT_GT(r.left_db - r.right_db, 6.0) << "left " << r.left_db << " right " << r.right_db;
}

TEST(OpenALOutput, MovingTheListenerMovesTheLoudness) {
	Scene scene{"listener walks up to a far source", Road::variant_call, at(0, 0, -10)};
	scene.move_listener = true;
	scene.listener_later = at(0, 0, -9);
	const std::vector<int16_t> s = render(scene);
	const size_t start = first_sound(s);
	const size_t ms = kRate / 1000;
	ASSERT_GT(s.size() / 2, start + 700 * ms);
	const double before = level(s, start + 30 * ms, start + 330 * ms).both_db();
	const size_t end = s.size() / 2 - 30 * ms;
	const double after = level(s, end - 250 * ms, end).both_db();
	RecordProperty("listener_move_gain_db", std::to_string(after - before));
	EXPECT_NEAR(after - before, 20.0, 1.0);
}

} // namespace
} // namespace openal_test
