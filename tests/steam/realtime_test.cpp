// The audio thread allocates nothing: with 32 voices playing through a real device, no thread
// but the script's takes heap memory.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "alsa_config.h"
#include "heap_counter.h"
#include "host/engine_host.hpp"
#include "steam_script.h"

using steam_test::Road;
using steam_test::SteamScript;

namespace {

// Loads the library on a null device, sets 32 looping voices playing, and compares the allocation
// count of the other threads before and after 700 ms of rendering. Counting starts only once the
// voices play, so allocations made during setup are left out.
TEST(SteamRealtime, AudioThreadAllocatesNothingWhileThirtyTwoVoicesPlay) {
	steam_test::use_null_device();
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	SteamScript script(engine, Road::variant_call);
	ASSERT_TRUE(script.initialise());
	const int64_t buffer = script.create_buffer(steam_test::tone_pcm(48000));
	for (int i = 0; i < 32; i++) {
		ASSERT_NE(script.play(buffer, {static_cast<float>(i % 5) - 2.0f, 0.0f, -1.0f}, -20.0f, 1.0f, true), 0);
	}
	steam_test::start_counting_other_threads();
	const int64_t callbacks = script.status().get("callbacks").as_int();
	// A starting value rather than zero, so only allocations during the sleep matter.
	const int64_t allocations = steam_test::allocations_on_other_threads();
	std::this_thread::sleep_for(std::chrono::milliseconds(700));
	EXPECT_EQ(steam_test::allocations_on_other_threads(), allocations);
	// Without this, an audio thread that had stalled would pass as one that allocates nothing.
	EXPECT_GT(script.status().get("callbacks").as_int(), callbacks + 50) << "the audio thread rendered meanwhile";
	EXPECT_EQ(script.active_source_count(), 32);
}

} // namespace
