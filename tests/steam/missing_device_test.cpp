// A machine without any sound output: no device is made up in its place, and the watchdog
// opens the real device once one exists. Under Wine the environment brings a configuration
// without a device; natively the test switches the configuration itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "watchdog_fixture.h"

using namespace steam_test;

namespace {

class SteamWithoutSoundCard : public SteamWatchdog {
protected:
	void TearDown() override {
		use_null_device();
		SteamWatchdog::TearDown();
	}
};

TEST_P(SteamWithoutSoundCard, InitialiseFailsAndHoldsNothing) {
	use_no_device();
	EXPECT_FALSE(script->initialise());
	EXPECT_EQ(script->last_error(), kNoDevice);
	EXPECT_FALSE(script->is_initialised());
	EXPECT_EQ(script->status().keys(), (std::vector<std::string>{"available", "hrtf_enabled", "hrtf_status"}));
	EXPECT_FALSE(script->keep_the_device());
	EXPECT_TRUE(engine().printed().empty());
}

#ifndef _WIN32
TEST_P(SteamWithoutSoundCard, WatchdogOpensTheCardOnceItIsThere) {
	ASSERT_TRUE(script->initialise());
	use_no_device(); // unplugged
	script->call("lose_the_device_for_a_probe");
	EXPECT_FALSE(keep_until_collected());
	EXPECT_EQ(script->last_error(), kNoDevice);
	EXPECT_FALSE(script->is_initialised());

	use_null_device(); // plugged in again
	EXPECT_TRUE(keep_until_collected());
	EXPECT_TRUE(script->is_initialised());
	const host::Value status = script->status();
	EXPECT_EQ(status.get("audio_backend").as_string(), expected_audio_backend());
	EXPECT_EQ(engine().printed(), (std::vector<std::string>{kNotReopened, kReopened + status.get("device").as_string()}));
}
#endif

INSTANTIATE_TEST_SUITE_P(Roads, SteamWithoutSoundCard, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
