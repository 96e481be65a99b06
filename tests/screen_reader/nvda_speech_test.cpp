// Speech and cancelling through NVDA's controller client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_screen_reader.h"
#include "windows_doubles.h"

namespace screen_reader_test {
namespace {

using NvdaSpeech = ScreenReaderTest;

// Expected log entries are compared whole, kind and text together; a call that carries no text has
// an empty one.
const NvdaCall running_test{nvda_double_test_if_running, u""};
const NvdaCall cancelled{nvda_double_cancel_speech, u""};
NvdaCall spoken(const std::u16string &text) {
	return {nvda_double_speak_text, text};
}

struct InterruptCase {
	const char *client;
	bool interrupt;
	std::vector<NvdaCall> calls;
};

// The running test comes first in each row, then the cancel if it was asked for and the client has
// one, then the text. A client without cancelSpeech still speaks when asked to interrupt, and that
// leaves no message.
TEST_P(NvdaSpeech, InterruptCancelsFirstWhenTheClientCan) {
	const InterruptCase cases[] = {
			{"full", true, {running_test, cancelled, spoken(u"next line")}},
			{"full", false, {running_test, spoken(u"next line")}},
			{"without_cancel", true, {running_test, spoken(u"next line")}},
			{"without_cancel", false, {running_test, spoken(u"next line")}},
	};
	for (const InterruptCase &c : cases) {
		SCOPED_TRACE(std::string(c.client) + (c.interrupt ? ", interrupting" : ", queued"));
		ScriptScreenReader reader = make_reader();
		NvdaClientDouble client(c.client);
		ASSERT_TRUE(reader.try_path(client.path()));
		// Drops anything logged during loading, so the list compared below starts with the speak
		// itself.
		client.forget_calls();
		EXPECT_TRUE(reader.speak("next line", c.interrupt));
		EXPECT_EQ(client.calls(), c.calls);
		EXPECT_EQ(reader.get_last_error(), "");
	}
}

struct TextCase {
	const char *what;
	std::string script_text; // UTF-8, as the script's String holds it
	std::u16string arrives;
};

TEST_P(NvdaSpeech, TheTextArrivesInUtf16) {
	// Each character outside the basic plane is four bytes in UTF-8 and two units in UTF-16;
	// U+1D11E, for one, arrives as D834 DD1E. The length 12 keeps the NUL and the word after it in
	// the script's text, so the cut at the NUL happens on the way to the client.
	const TextCase cases[] = {
			{"empty", "", u""},
			{"plain", "Hello, player.", u"Hello, player."},
			{"accents and scripts", "Ærø, Ελληνικά, русский, 日本語", u"Ærø, Ελληνικά, русский, 日本語"},
			{"outside the basic plane", "dice \xF0\x9F\x8E\xB2 and \xF0\x9D\x84\x9E", u"dice \U0001F3B2 and \U0001D11E"},
			{"a NUL ends the text", std::string("before\0after", 12), u"before"},
			{"very long", std::string(200000, 'w'), std::u16string(200000, u'w')},
	};
	ScriptScreenReader reader = make_reader();
	NvdaClientDouble client;
	ASSERT_TRUE(reader.try_path(client.path()));
	for (const TextCase &c : cases) {
		SCOPED_TRACE(c.what);
		// With the log cleared for each text, the whole list can be compared, which also rules out
		// a long text being sent in pieces.
		client.forget_calls();
		EXPECT_TRUE(reader.speak(c.script_text, false));
		EXPECT_EQ(client.calls(), (std::vector<NvdaCall>{running_test, spoken(c.arrives)}));
	}
}

struct RefusalCase {
	std::uint32_t status;
	std::string message;
};

TEST_P(NvdaSpeech, ARefusedTextIsReportedAndGoesNowhereElse) {
	// The status is unsigned here but is reported as a signed 32-bit number: 0x80004005 is
	// 2147500037, and less 4294967296 that gives -2147467259. The last two rows are the edges
	// where the sign turns.
	const RefusalCase cases[] = {
			{1, "nvdaController_speakText returned 1"},
			{1717, "nvdaController_speakText returned 1717"},
			{static_cast<std::uint32_t>(-1), "nvdaController_speakText returned -1"},
			{0x80004005, "nvdaController_speakText returned -2147467259"},
			{0x80000000, "nvdaController_speakText returned -2147483648"},
			{0x7FFFFFFF, "nvdaController_speakText returned 2147483647"},
	};
	// JAWS is registered and its window is up, so a second try through JAWS would succeed. That no
	// object is made shows that a refusal by a running NVDA ends the speak.
	JawsApiDouble jaws;
	jaws.register_class();
	JawsWindow window;
	for (const RefusalCase &c : cases) {
		SCOPED_TRACE(c.message);
		ScriptScreenReader reader = make_reader();
		NvdaClientDouble client;
		ASSERT_TRUE(reader.try_path(client.path()));
		client.answer(0, c.status);
		EXPECT_FALSE(reader.speak("refused", true));
		EXPECT_EQ(reader.get_last_error(), c.message);
		// The speak interrupts, so a cancel may come before the text; the last entry is the one
		// that matters.
		EXPECT_EQ(client.calls().back(), spoken(u"refused"));
	}
	EXPECT_EQ(jaws.objects_made(), 0);
	EXPECT_TRUE(jaws.calls().empty());
	EXPECT_FALSE(thread_has_com());
}

TEST_P(NvdaSpeech, ALaterSuccessKeepsTheEarlierMessage) {
	ScriptScreenReader reader = make_reader();
	NvdaClientDouble client;
	ASSERT_TRUE(reader.try_path(client.path()));
	client.answer(0, 5);
	EXPECT_FALSE(reader.speak("first", false));
	client.answer(0, 0);
	EXPECT_TRUE(reader.speak("second", false));
	// get_last_error tells of the latest failure, not of the latest call, so a caller has to go by
	// what speak returned.
	EXPECT_EQ(reader.get_last_error(), "nvdaController_speakText returned 5");
}

TEST_P(NvdaSpeech, NothingRunningMeansNoSpeechAndNoNewMessage) {
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.speak("alone", true)); // no client loaded
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
	NvdaClientDouble client;
	client.answer(1, 0);
	ASSERT_TRUE(reader.try_path(client.path()));
	client.forget_calls();
	EXPECT_FALSE(reader.speak("alone", true)); // loaded, NVDA not running, no JAWS
	EXPECT_EQ(client.calls(), (std::vector<NvdaCall>{running_test}));
	// The successful load emptied the message and the failed speak did not fill it: with no reader
	// running, false is the whole answer.
	EXPECT_EQ(reader.get_last_error(), "");
}

TEST_P(NvdaSpeech, CancelReachesTheClientWhetherOrNotNvdaRuns) {
	for (const std::uint32_t running_status : {0u, 1u}) {
		SCOPED_TRACE(running_status);
		ScriptScreenReader reader = make_reader();
		NvdaClientDouble client;
		client.answer(running_status, 0);
		ASSERT_TRUE(reader.try_path(client.path()));
		client.forget_calls();
		reader.cancel();
		// The log holds the cancel and no running test, with either status: unlike speak, cancel
		// does not ask first whether NVDA runs.
		EXPECT_EQ(client.calls(), (std::vector<NvdaCall>{cancelled}));
	}
}

TEST_P(NvdaSpeech, CancelWithoutTheClientsCancelDoesNothing) {
	ScriptScreenReader reader = make_reader();
	NvdaClientDouble client("without_cancel");
	ASSERT_TRUE(reader.try_path(client.path()));
	client.forget_calls();
	reader.cancel();
	// The missing function is skipped quietly, with no other call made in its place and no message
	// left.
	EXPECT_TRUE(client.calls().empty());
	EXPECT_EQ(reader.get_last_error(), "");
}

TEST_P(NvdaSpeech, WhenNvdaDoesNotRunJawsGetsTheText) {
	JawsApiDouble jaws;
	jaws.register_class();
	JawsWindow window;
	{
		ScriptScreenReader reader = make_reader();
		NvdaClientDouble client;
		client.answer(1, 0);
		ASSERT_TRUE(reader.try_path(client.path()));
		client.forget_calls();
		EXPECT_TRUE(reader.speak("to JAWS", false));
		// The client was asked whether NVDA runs and, on the answer 1, was not given the text.
		EXPECT_EQ(client.calls(), (std::vector<NvdaCall>{running_test}));
		ASSERT_FALSE(jaws.calls().empty());
		EXPECT_EQ(jaws.calls().back().text, u"to JAWS");
	}
	// Checked after the block, because the reader keeps COM on the thread until it is destroyed at
	// the block's end.
	EXPECT_FALSE(thread_has_com());
}

INSTANTIATE_TEST_SUITE_P(Roads, NvdaSpeech, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
