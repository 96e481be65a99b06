// OpenALBackend when OpenAL Soft has no output device to give (its configuration names no
// usable driver): initialise fails cleanly and the object stays usable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openal_script.h"

namespace openal_test {
namespace {

// Creates the backend where OpenAL Soft can open no device, once for each road. The one test fails
// to initialise twice, then asks the same object for its status, its settings and a few
// operations, and reads the error text after the refusals. The engine host is shared by the whole
// program, so SetUp empties the captured errors first.
class NoDevice : public ::testing::TestWithParam<Road> {
protected:
	void SetUp() override { Engine::get().clear_captures(); }
};

TEST_P(NoDevice, InitialiseFailsAndLeavesNothingHalfMade) {
	Backend b(GetParam());
	b.call("set_master_gain_db", {-4.0f});
	// The second round must give the same answers as the first: a failed attempt leaves nothing
	// behind.
	for (int attempt = 0; attempt < 2; ++attempt) {
		SCOPED_TRACE(attempt);
		EXPECT_FALSE(b.initialise(true));
		EXPECT_FALSE(b.is_initialised());
		EXPECT_EQ(b.last_error(), "alcOpenDevice failed: no audio device available");
		EXPECT_TRUE(b.had_error());
		EXPECT_EQ(pushed_errors().back(), "OpenALBackend: alcOpenDevice failed: no audio device available");
	}
	const Value status = b.status();
	EXPECT_EQ(status.keys(), (std::vector<std::string>{"initialised", "hrtf_requested", "hrtf_enabled", "hrtf_status"}));
	EXPECT_EQ(status.get("hrtf_requested"), Value(true));
	EXPECT_EQ(status.get("hrtf_status").as_string(), "not initialised");
	EXPECT_EQ(b.call("master_gain_db").as_float(), -4.0);
	EXPECT_FALSE(b.call("is_efx_available").as_bool());
	EXPECT_EQ(b.call("get_available_hrtfs").size(), 0u);
	EXPECT_EQ(b.create_buffer(Bytes{0, 0}, 44100, false, 16), 0);
	EXPECT_EQ(b.last_error(), "create_buffer: not initialised");
	EXPECT_EQ(b.play(1, at(0, 0, 0)), 0);
	EXPECT_EQ(b.last_error(), "play: not initialised");
	// With nothing open, shutdown leaves the error text from play as it was.
	b.shutdown();
	EXPECT_EQ(b.last_error(), "play: not initialised");
}

INSTANTIATE_TEST_SUITE_P(Roads, NoDevice, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
