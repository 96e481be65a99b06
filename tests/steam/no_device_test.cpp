// A system without a usable device or without threads to spare: initialise and the reopen
// thread when miniaudio cannot start a device, and a reopen thread that cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "watchdog_fixture.h"
#include "thread_faults.h"

using namespace steam_test;

namespace {

// Makes device starts fail by refusing new threads after a chosen number, then checks what the
// script sees and that a later attempt succeeds. Each test allows thread starts again before it
// expects a recovery.
class SteamWithoutDevice : public SteamWatchdog {
protected:
	// Starts are allowed first, so a test that stopped early at a failed assertion does not leave
	// them refused for the base class or the next test.
	void TearDown() override {
		allow_thread_starts();
		SteamWatchdog::TearDown();
	}
};

TEST_P(SteamWithoutDevice, NoUsableDeviceAtInitialise) {
	refuse_thread_starts_after(0);
	EXPECT_FALSE(script->initialise());
	allow_thread_starts();
	EXPECT_EQ(script->last_error(), kNoDevice);
	EXPECT_FALSE(script->is_initialised());
	EXPECT_EQ(script->status().size(), 3u);
	EXPECT_TRUE(script->initialise()) << "everything was released, so it starts afresh";
}

TEST_P(SteamWithoutDevice, ReopenThatFindsNoDeviceKeepsTrying) {
	ASSERT_TRUE(script->initialise());
	script->call("lose_the_device_for_a_probe");
	refuse_thread_starts_after(1); // the reopen thread starts, the device's thread does not
	EXPECT_FALSE(keep_until_collected());
	allow_thread_starts();
	EXPECT_EQ(engine().printed(), (std::vector<std::string>{kNotReopened}));
	EXPECT_EQ(script->last_error(), kNoDevice);
	EXPECT_FALSE(script->is_initialised());
	EXPECT_EQ(script->status().size(), 3u);
	// is_initialised is false while the device is gone, yet the backend still counts as started,
	// so a second initialise is turned away and recovery is left to the reopen attempts.
	EXPECT_FALSE(script->initialise());
	EXPECT_EQ(script->last_error(), "already initialised");
	EXPECT_EQ(script->create_buffer(tone_pcm(10)), 0);
	EXPECT_EQ(script->last_error(), "create_buffer: backend is not initialised");

	EXPECT_TRUE(keep_until_collected()) << "the next attempt, 2 s later, finds the device";
	EXPECT_TRUE(script->is_initialised());
	// The failed attempt counts as well as the one that succeeded.
	EXPECT_EQ(script->status().get("device_reopens").as_int(), 2);
	ASSERT_EQ(engine().printed().size(), 2u);
	// A starts-with check, since only the beginning of the message is fixed.
	EXPECT_EQ(engine().printed()[1].rfind(kReopened, 0), 0u);
}

TEST_P(SteamWithoutDevice, ReopenThreadThatCannotStartIsDropped) {
	ASSERT_TRUE(script->initialise());
	script->call("lose_the_device_for_a_probe");
	refuse_thread_starts_after(0);
	// Taken before the call, so the time measured from here is never shorter than the real wait.
	const Clock::time_point attempt = Clock::now();
	EXPECT_FALSE(script->keep_the_device());
	allow_thread_starts();
	EXPECT_FALSE(reopening());
	EXPECT_TRUE(script->is_initialised()) << "the device was left as it was";
	// Stops at 1.8 s to stay clear of the 2 s mark, where a new attempt is allowed.
	while (seconds_since(attempt) < 1.8) {
		EXPECT_FALSE(script->keep_the_device());
		ASSERT_FALSE(reopening()) << "no new attempt within 2 s";
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_TRUE(engine().printed().empty());
	EXPECT_TRUE(keep_until_collected());
	EXPECT_GE(seconds_since(attempt), 2.0);
	// An attempt whose thread never started is not counted.
	EXPECT_EQ(script->status().get("device_reopens").as_int(), 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, SteamWithoutDevice, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
