// OpenALBackend on OpenAL Soft for Windows as a game gets it: no configuration, so OpenAL Soft
// takes its first working Windows backend and the system's default device. Under Wine that
// device is ALSA's, here a null PCM (ALSA_CONFIG_PATH).
#include <gtest/gtest.h>

#include <string>

#include "library_texts.h"
#include "openal_script.h"

namespace openal_test {
namespace {

class SystemDevice : public ::testing::TestWithParam<Road> {};

TEST_P(SystemDevice, TheDefaultDeviceOpensAndPlays) {
	Backend b(GetParam());
	ASSERT_TRUE(b.initialise(false)) << b.last_error();
	const Value status = b.status();
	const std::string device = status.get("device").as_string();
	RecordProperty("device", device);
	EXPECT_EQ(device.rfind(kDevicePrefix, 0), 0u) << device;
	EXPECT_NE(device, kDevicePrefix + "No Output");
	EXPECT_GT(status.get("mix_rate").as_int(), 0);
	EXPECT_TRUE(status.has("audio_output_mode"));
	const int64_t source = b.play(b.tone_buffer(441), at(1, 0, 0), 0.0f, 1.0f, false);
	ASSERT_NE(source, 0) << b.last_error();
	EXPECT_TRUE(b.wait_until_finished(source)) << "the device plays the 10 ms sound to its end";
	EXPECT_EQ(b.reap(), 1);
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

INSTANTIATE_TEST_SUITE_P(Roads, SystemDevice, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
