// On a machine with no screen reader (the Linux build answers as one): no client loads, nothing
// runs, speech goes nowhere, and every answer comes back as a result, never a failure.
#include <gtest/gtest.h>

#include <string>

#include "script_screen_reader.h"

namespace screen_reader_test {
namespace {

using NoScreenReader = ScreenReaderTest;

TEST_P(NoScreenReader, ANewObjectFindsNoClientAndNoReader) {
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.is_available());
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
	EXPECT_FALSE(reader.is_running());
	EXPECT_EQ(reader.which(), "");
	EXPECT_FALSE(reader.a_reader_is_on());
}

TEST_P(NoScreenReader, SpeechAndCancelGoNowhereAndLeaveTheMessage) {
	ScriptScreenReader reader = make_reader();
	const std::string texts[] = {"", "hello", std::string("before\0after", 12), std::string(100000, 'x')};
	for (const std::string &text : texts) {
		EXPECT_FALSE(reader.speak(text, true));
		EXPECT_FALSE(reader.speak(text, false));
	}
	reader.cancel();
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
}

TEST_P(NoScreenReader, TryPathFailsWithTheBuildsOwnFileName) {
	const std::string paths[] = {"", "/nowhere/nvdaControllerClient64.dll", "/tmp", "nvdaControllerClient64.dll",
			std::string("/tmp\0/x.dll", 11), std::string(40000, 'p')};
	for (const std::string &path : paths) {
		ScriptScreenReader reader = make_reader();
		EXPECT_FALSE(reader.try_path(path));
		EXPECT_EQ(reader.get_last_error(), load_failure_message);
		EXPECT_FALSE(reader.is_available());
	}
}

INSTANTIATE_TEST_SUITE_P(Roads, NoScreenReader, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
