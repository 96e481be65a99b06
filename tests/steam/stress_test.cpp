// Voices changing hands between the script thread and a running audio thread, many times over:
// meant to run under ThreadSanitizer and AddressSanitizer as well as plainly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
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

// Sends a long random mix of plays, stops, moves, reaps and buffer destructions to one backend
// while its audio thread renders. The handles that play returns are collected in a list, and later
// calls pick from it, whether or not the voice still sounds. After the loop the test stops what is
// left, waits until no source is active and destroys the buffers, so a voice or buffer that was
// never given back shows up in the final counts.
constexpr int kCalls = 120000;

class SteamStress : public test_support::LoadedLibraryWithParam<Road> {
protected:
	static void SetUpTestSuite() {
		steam_test::use_null_device(); // not paced: the audio thread renders all the time
		LoadedLibraryFor::SetUpTestSuite();
	}
};

TEST_P(SteamStress, PlayStopMoveAndReapWhileTheAudioThreadRuns) {
	SteamScript script(engine(), GetParam());
	ASSERT_TRUE(script.initialise());
	const int64_t sounds[] = {script.create_buffer(tone_pcm(50)), script.create_buffer(tone_pcm(700)),
			script.create_buffer(tone_pcm(3000))};
	int64_t spare = script.create_buffer(tone_pcm(200)); // destroyed and made again whenever it is free
	std::mt19937 random(12345);
	std::vector<int64_t> handles;
	const int64_t callbacks_before = script.status().get("callbacks").as_int();
	int destroyed = 0;

	for (int call = 0; call < kCalls; call++) {
		const uint32_t pick = random() % 100;
		if (pick < 35) {
			const bool on_spare = pick < 3;
			const int64_t buffer = on_spare ? spare : sounds[random() % 3];
			const int64_t handle = script.play(buffer, {1.0f, 0.0f, -1.0f}, -30.0f, 1.0f, random() % 8 == 0);
			if (handle == 0) {
				ASSERT_EQ(script.last_error(), "play: no free voice; all 32 are sounding at once") << call;
			} else {
				ASSERT_LT(handle & 0xFF, 32);
				handles.push_back(handle);
			}
		} else if (pick < 60 && !handles.empty()) {
			script.stop(handles[random() % handles.size()]);
		} else if (pick < 85 && !handles.empty()) {
			const float x = static_cast<float>(random() % 200) / 10.0f - 10.0f;
			script.call("set_source_position", {handles[random() % handles.size()], host::Vector3{x, 0.0f, 1.0f}});
		} else if (pick < 97) {
			const int64_t freed = script.reap_finished();
			ASSERT_GE(freed, 0);
			ASSERT_LE(freed, 32);
		} else {
			script.clear_error();
			script.destroy_buffer(spare);
			if (!script.had_error()) {
				destroyed++;
				spare = script.create_buffer(tone_pcm(200));
				ASSERT_NE(spare, 0);
			}
		}
		if (handles.size() > 64) {
			std::vector<int64_t> sounding;
			for (int64_t handle : handles) {
				if (script.is_playing(handle)) {
					sounding.push_back(handle);
				}
			}
			handles.swap(sounding);
		}
	}
	EXPECT_GT(script.status().get("callbacks").as_int(), callbacks_before + 10) << "the audio thread ran meanwhile";
	EXPECT_GT(destroyed, 0);

	for (int64_t handle : handles) {
		script.stop(handle);
	}
	for (int i = 0; i < 5000 && script.active_source_count() > 0; i++) {
		for (int64_t handle : handles) {
			script.stop(handle); // looping voices stopped; the rest end by themselves
		}
		script.reap_finished();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_EQ(script.active_source_count(), 0);
	// Stopped voices go free at the next block; one stopped while its last block rendered ends
	// as finished instead, and is reaped.
	const int64_t rendered = script.status().get("callbacks").as_int();
	for (int i = 0; i < 5000 && script.status().get("callbacks").as_int() < rendered + 2; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	script.reap_finished();
	script.clear_error();
	for (int64_t buffer : sounds) {
		script.destroy_buffer(buffer);
	}
	script.destroy_buffer(spare);
	EXPECT_FALSE(script.had_error()) << script.last_error();
	EXPECT_EQ(script.status().get("buffers").as_int(), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, SteamStress, ::testing::Values(Road::variant_call, Road::pointer_call), steam_test::road_name);

} // namespace
