// Which reader runs and whether one is on: NVDA's running test, JAWS's window, the system flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script_screen_reader.h"
#include "windows_doubles.h"

namespace screen_reader_test {
namespace {

using ReaderDetection = ScreenReaderTest;

// The test branches on absent alone, which means that no client is loaded. The other two both load
// one, and it is running_status that makes NVDA run or not.
enum class Nvda { absent, not_running, running };

// The first fields set the scene and the last three are the answers expected; running_status goes
// unused when no client is loaded.
struct Situation {
	const char *what;
	Nvda nvda;
	std::uint32_t running_status; // what testIfRunning answers when loaded
	bool jaws_window;
	bool system_flag;
	bool is_running;
	std::string which;
	bool a_reader_is_on;
};

TEST_P(ReaderDetection, AnswersFollowTheThreeRulesAndTheFlag) {
	// Status 0 alone counts as running, so 0x800706BA, negative when signed, is a no just like 1.
	// NVDA is named ahead of JAWS when both are there. The system flag affects a_reader_is_on and
	// leaves is_running and which as they were.
	const Situation situations[] = {
			{"nothing", Nvda::absent, 0, false, false, false, "", false},
			{"only the system flag", Nvda::absent, 0, false, true, false, "", true},
			{"only JAWS's window", Nvda::absent, 0, true, false, true, "JAWS", true},
			{"NVDA loaded, not running", Nvda::not_running, 1, false, false, false, "", false},
			{"NVDA answering a negative status", Nvda::not_running, 0x800706BA, false, false, false, "", false},
			{"NVDA loaded, not running, JAWS's window", Nvda::not_running, 1, true, false, true, "JAWS", true},
			{"NVDA running", Nvda::running, 0, false, false, true, "NVDA", true},
			{"NVDA running and JAWS's window", Nvda::running, 0, true, false, true, "NVDA", true},
			{"everything", Nvda::running, 0, true, true, true, "NVDA", true},
	};
	JawsApiDouble jaws; // registered, yet detection must never make JAWS's object
	jaws.register_class();
	for (const Situation &s : situations) {
		SCOPED_TRACE(s.what);
		std::unique_ptr<NvdaClientDouble> client;
		ScriptScreenReader reader = make_reader();
		if (s.nvda != Nvda::absent) {
			client = std::make_unique<NvdaClientDouble>();
			client->answer(s.running_status, 0);
			ASSERT_TRUE(reader.try_path(client->path()));
		}
		// Read after any load, because a successful try_path changes the message and the queries
		// alone are under test.
		const std::string message_before = reader.get_last_error();
		// The window and the flag exist before the queries and go at the end of the pass, so one
		// situation does not leak into the next.
		std::unique_ptr<JawsWindow> window = s.jaws_window ? std::make_unique<JawsWindow>() : nullptr;
		std::unique_ptr<ScreenReaderFlag> flag = s.system_flag ? std::make_unique<ScreenReaderFlag>() : nullptr;

		EXPECT_EQ(reader.is_running(), s.is_running);
		EXPECT_EQ(reader.which(), s.which);
		EXPECT_EQ(reader.a_reader_is_on(), s.a_reader_is_on);
		EXPECT_EQ(reader.get_last_error(), message_before); // the queries record nothing
	}
	EXPECT_EQ(jaws.objects_made(), 0);
	EXPECT_FALSE(thread_has_com());
}

TEST_P(ReaderDetection, EveryQueryAsksNvdaAfresh) {
	ScriptScreenReader reader = make_reader();
	NvdaClientDouble client;
	ASSERT_TRUE(reader.try_path(client.path()));
	client.forget_calls();
	EXPECT_EQ(reader.which(), "NVDA");
	client.answer(1, 0); // NVDA stops: nothing of the earlier answer is kept
	EXPECT_EQ(reader.which(), "");
	EXPECT_FALSE(reader.is_running());
	EXPECT_FALSE(reader.a_reader_is_on());
	const NvdaCall test{nvda_double_test_if_running, u""};
	// Two calls of which and one each of is_running and a_reader_is_on make four tests. A cached
	// answer would show up as a shorter list.
	EXPECT_EQ(client.calls(), (std::vector<NvdaCall>{test, test, test, test}));
}

TEST_P(ReaderDetection, TheSystemFlagIsAskedBeforeNvda) {
	ScriptScreenReader reader = make_reader();
	NvdaClientDouble client;
	ASSERT_TRUE(reader.try_path(client.path()));
	client.forget_calls();
	ScreenReaderFlag flag;
	EXPECT_TRUE(reader.a_reader_is_on());
	// NVDA would have answered that it runs, so the result is true either way; the empty log is
	// what shows that the flag settled it first.
	EXPECT_TRUE(client.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Roads, ReaderDetection, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
