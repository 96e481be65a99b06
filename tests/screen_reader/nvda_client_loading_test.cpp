// Loading NVDA's controller client: what a new object reports, and loading through try_path.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "script_screen_reader.h"
#include "windows_doubles.h"

namespace screen_reader_test {
namespace {

using NvdaClientLoading = ScreenReaderTest;

// The same reader answers first empty, then JAWS, so which() reflects the window as it stands at
// the call. Neither answer touches the load message.
TEST_P(NvdaClientLoading, ANewObjectWithoutAClientSaysWhichFileItMissed) {
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.is_available());
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
	EXPECT_EQ(reader.which(), "");
	JawsWindow jaws;
	EXPECT_EQ(reader.which(), "JAWS");
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
}

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// a caller hands the path to try_path.
std::string not_a_library() {
	const std::wstring path = test_folder() + L"not_a_library.dll";
	std::ofstream(path.c_str()) << "plain text, no library\n";
	return utf8(path);
}

// `loads` is expected of both try_path and is_available, and `message` of get_last_error after the
// attempt.
struct PathCase {
	const char *what;
	std::string path;
	bool loads;
	std::string message;
};

// Every path gets a reader of its own, because a reader that already holds a client answers true
// to whatever path follows.
TEST_P(NvdaClientLoading, TryPathLoadsOnlyAClientWithBothRequiredFunctions) {
	const std::string full = utf8(NvdaClientDouble::path_of("full"));
	// The NUL case gives its length, 5, to keep the NUL and the four characters of ".txt". Without
	// the length the literal would end at its first byte, leaving just the full client's path,
	// which loads. The very long path passes 40000 characters, beyond the 32767 that Windows
	// allows even for extended paths.
	const PathCase cases[] = {
			{"full client", full, true, ""},
			{"client without cancelSpeech", utf8(NvdaClientDouble::path_of("without_cancel")), true, ""},
			{"client without testIfRunning", utf8(NvdaClientDouble::path_of("without_test")), false, missing_functions_message},
			{"client of the other architecture", utf8(NvdaClientDouble::path_of("other_arch")), false, load_failure_message},
			{"missing file", utf8(test_folder()) + "no_such_client.dll", false, load_failure_message},
			{"folder", utf8(NvdaClientDouble::folder_of("full")), false, load_failure_message},
			{"not a library", not_a_library(), false, load_failure_message},
			{"empty path", "", false, load_failure_message},
			{"path cut by a NUL", full + std::string("\0.txt", 5), false, load_failure_message},
			{"very long path", utf8(test_folder()) + std::string(40000, 'n') + ".dll", false, load_failure_message},
	};
	for (const PathCase &c : cases) {
		SCOPED_TRACE(c.what);
		ScriptScreenReader reader = make_reader();
		EXPECT_EQ(reader.try_path(c.path), c.loads);
		EXPECT_EQ(reader.get_last_error(), c.message);
		EXPECT_EQ(reader.is_available(), c.loads);
		reader.release();
		// Whatever it loaded, the object let go of again.
		EXPECT_FALSE(module_loaded(NvdaClientDouble::path_of("full")));
		EXPECT_FALSE(module_loaded(NvdaClientDouble::path_of("without_cancel")));
		EXPECT_FALSE(module_loaded(NvdaClientDouble::path_of("without_test")));
	}
}

// The module is looked for while the reader is still alive, so the failed load itself has to drop
// the DLL. The table above looks only after release and could not tell the two apart.
TEST_P(NvdaClientLoading, AClientWithoutTestIfRunningIsUnloadedAtOnce) {
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.try_path(utf8(NvdaClientDouble::path_of("without_test"))));
	EXPECT_FALSE(module_loaded(NvdaClientDouble::path_of("without_test")));
	EXPECT_FALSE(reader.is_available());
	EXPECT_FALSE(reader.is_running());
	EXPECT_FALSE(reader.speak("nobody hears this", false));
	EXPECT_EQ(reader.get_last_error(), missing_functions_message);
}

TEST_P(NvdaClientLoading, TryPathAfterALoadIgnoresThePathAndKeepsTheMessage) {
	ScriptScreenReader reader = make_reader();
	// The double and the reader load the same file, which Windows maps once per process, so
	// answers set through the double reach the reader's calls.
	NvdaClientDouble client;
	ASSERT_TRUE(reader.try_path(client.path()));
	// The first status stays 0, so only the speech is refused. The -1 travels as the unsigned
	// 4294967295, and the message has to show it signed again.
	client.answer(0, static_cast<std::uint32_t>(-1));
	EXPECT_FALSE(reader.speak("refused", false));
	const std::string refused = "nvdaController_speakText returned -1";
	ASSERT_EQ(reader.get_last_error(), refused);

	// A new reader would fail on these paths. Here they return true because a client is already
	// held, and the refused speech stays the last error.
	const std::string paths[] = {"", "Z:\\nothing\\here.dll", utf8(NvdaClientDouble::path_of("without_test")),
			utf8(NvdaClientDouble::path_of("other_arch"))};
	for (const std::string &path : paths) {
		EXPECT_TRUE(reader.try_path(path)) << path;
		EXPECT_EQ(reader.get_last_error(), refused);
	}
	EXPECT_FALSE(module_loaded(NvdaClientDouble::path_of("without_test")));
	// Still the first client: its log has every speech.
	client.answer(0, 0);
	EXPECT_TRUE(reader.speak("still here", false));
	EXPECT_EQ(client.calls().back(), (NvdaCall{nvda_double_speak_text, u"still here"}));
}

// One reader fails and then succeeds, so a failed attempt must not bar a later one.
TEST_P(NvdaClientLoading, ASuccessfulTryPathClearsTheLoadFailure) {
	ScriptScreenReader reader = make_reader();
	ASSERT_EQ(reader.get_last_error(), load_failure_message);
	EXPECT_FALSE(reader.try_path("Z:\\nothing\\here.dll"));
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
	EXPECT_TRUE(reader.try_path(utf8(NvdaClientDouble::path_of("full"))));
	EXPECT_EQ(reader.get_last_error(), "");
	EXPECT_TRUE(reader.is_available());
}

TEST_P(NvdaClientLoading, IsAvailableAsksNothingOfTheClient) {
	ScriptScreenReader reader = make_reader();
	NvdaClientDouble client;
	ASSERT_TRUE(reader.try_path(client.path()));
	// A status of 1 makes testIfRunning report no running NVDA, yet the client still counts as
	// available. Calls are forgotten last, so anything recorded during loading is not counted.
	client.answer(1, 0);
	client.forget_calls();
	EXPECT_TRUE(reader.is_available());
	EXPECT_TRUE(client.calls().empty());
}

// No NvdaClientDouble is made here: its own reference would keep the DLL loaded after the reader's
// release.
TEST_P(NvdaClientLoading, DestroyingTheObjectUnloadsTheClient) {
	const std::wstring path = NvdaClientDouble::path_of("full");
	ScriptScreenReader reader = make_reader();
	ASSERT_TRUE(reader.try_path(utf8(path)));
	EXPECT_TRUE(module_loaded(path));
	reader.release();
	EXPECT_FALSE(module_loaded(path));
}

INSTANTIATE_TEST_SUITE_P(Roads, NvdaClientLoading, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
