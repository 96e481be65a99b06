// Speech to JAWS through its automation object, COM's lifetime on the calling thread, and what
// the object is left holding after each failure. JAWS's window is up in every case here.
#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

#include "jaws_speech_fixture.h"

namespace screen_reader_test {
namespace {

TEST_P(JawsSpeech, SayStringGetsTheTextAndTheFlagLookedUpAtEveryCall) {
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	EXPECT_TRUE(reader.speak("first", true));
	EXPECT_TRUE(reader.speak("second", false));
	const std::vector<JawsCall> calls = jaws.calls();
	// One speak logs a pair, the name lookup and then the call, so the two texts sit at indexes 1
	// and 3. The length is settled here by an ASSERT, which ends the case before calls[3] could be
	// read past the end.
	ASSERT_EQ(jaws.call_kinds(), (std::vector<std::int32_t>{jaws_double_look_up_say_string, jaws_double_say_string,
										 jaws_double_look_up_say_string, jaws_double_say_string}));
	EXPECT_EQ(calls[1].text, u"first");
	EXPECT_EQ(calls[1].interrupt, -1); // VARIANT_TRUE
	EXPECT_EQ(calls[3].text, u"second");
	EXPECT_EQ(calls[3].interrupt, 0);
	for (const JawsCall &call : calls) {
		EXPECT_EQ(call.locale, 0x0400u); // the user's default locale
	}
	// Looking the name up again does not mean making the object again: both speaks went through
	// one object.
	EXPECT_EQ(jaws.objects_made(), 1);
	EXPECT_EQ(reader.get_last_error(), load_failure_message); // success leaves the message
}

struct JawsText {
	const char *what;
	std::string script_text;
	std::u16string arrives;
};

TEST_P(JawsSpeech, TheTextArrivesInUtf16) {
	// The length 12 counts six letters, the NUL and five letters, so the NUL really is in the
	// string handed to speak. The die is four bytes in UTF-8 and must arrive as the surrogate pair
	// D83C DFB2.
	const JawsText cases[] = {
			{"empty", "", u""},
			{"accents and scripts", "Ærø, Ελληνικά, русский, 日本語", u"Ærø, Ελληνικά, русский, 日本語"},
			{"outside the basic plane", "dice \xF0\x9F\x8E\xB2", u"dice \U0001F3B2"},
			{"a NUL ends the text", std::string("before\0after", 12), u"before"},
			{"very long", std::string(200000, 'j'), std::u16string(200000, u'j')},
	};
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	for (const JawsText &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_TRUE(reader.speak(c.script_text, false));
		const std::vector<JawsCall> calls = jaws.calls();
		// The log is not cleared between texts, so the last entry is the one that belongs to this
		// text. An empty log has to stop the case, since back() needs an element.
		ASSERT_FALSE(calls.empty());
		EXPECT_EQ(calls.back().kind, jaws_double_say_string);
		EXPECT_EQ(calls.back().text, c.arrives);
	}
}

TEST_P(JawsSpeech, AnUnregisteredClassFailsEverySpeakAndEachTriesAgain) {
	ScriptScreenReader reader = make_reader();
	for (int attempt = 0; attempt < 3; ++attempt) {
		EXPECT_FALSE(reader.speak("anyone?", false));
		EXPECT_EQ(reader.get_last_error(), not_registered);
	}
	// The same reader goes on to find the class, which shows that three failures did not make it
	// give up.
	jaws.register_class();
	EXPECT_TRUE(reader.speak("found", false));
	EXPECT_EQ(jaws.objects_made(), 1);
	EXPECT_EQ(reader.get_last_error(), not_registered);
}

TEST_P(JawsSpeech, AnObjectThatCannotBeMadeIsTriedAgainLater) {
	jaws.register_class();
	// As the cases here use it, the first number makes SayString fail, the second takes SayString
	// away, and the third stops the object from being made.
	jaws.behave({0, 0, 1});
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.speak("not yet", false));
	EXPECT_EQ(reader.get_last_error(), "could not make JAWS's API object");
	jaws.behave({0, 0, 0});
	EXPECT_TRUE(reader.speak("now", false));
	// The refused attempt is not counted, so the one object is the one that spoke "now".
	EXPECT_EQ(jaws.objects_made(), 1);
}

TEST_P(JawsSpeech, AnObjectWithoutSayStringIsKept) {
	jaws.register_class();
	jaws.behave({0, 1, 0});
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.speak("one", false));
	EXPECT_FALSE(reader.speak("two", false));
	EXPECT_EQ(reader.get_last_error(), "JAWS's API has no SayString");
	// The missing name fails the speak but not the object: two speaks made one object and it is
	// still alive. The log below holds two lookups and no SayString call. A failed SayString is
	// treated differently and drops the object.
	EXPECT_EQ(jaws.objects_made(), 1);
	EXPECT_EQ(jaws.objects_alive(), 1);
	EXPECT_EQ(jaws.call_kinds(), (std::vector<std::int32_t>{jaws_double_look_up_say_string, jaws_double_look_up_say_string}));
	reader.release();
	EXPECT_EQ(jaws.objects_alive(), 0);
}

TEST_P(JawsSpeech, AFailedSayStringDropsTheObjectAndTheNextSpeakMakesANewOne) {
	jaws.register_class();
	jaws.behave({1, 0, 0});
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.speak("lost", true));
	EXPECT_EQ(reader.get_last_error(), "JAWS's SayString failed");
	EXPECT_EQ(jaws.objects_alive(), 0);
	EXPECT_TRUE(thread_has_com()); // COM stays for the next object

	jaws.behave({0, 0, 0});
	EXPECT_TRUE(reader.speak("again", true));
	// The first object was dropped after its failure, so the second speak brings the count made to
	// 2 while one is alive.
	EXPECT_EQ(jaws.objects_made(), 2);
	EXPECT_EQ(jaws.objects_alive(), 1);
	EXPECT_EQ(reader.get_last_error(), "JAWS's SayString failed");
	reader.release();
	// One CoUninitialize undid everything: COM was not initialised a second time.
	EXPECT_FALSE(thread_has_com());
}

TEST_P(JawsSpeech, CancelBeforeAnySpeechDoesNotReachJaws) {
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	reader.cancel();
	// The reader makes its object and starts COM for speech, not at construction. A cancel before
	// that has nothing to stop, and must not start either of them just to find out.
	EXPECT_EQ(jaws.objects_made(), 0);
	EXPECT_TRUE(jaws.calls().empty());
	EXPECT_FALSE(thread_has_com());
	EXPECT_EQ(reader.get_last_error(), load_failure_message);
}

TEST_P(JawsSpeech, CancelAfterSpeechStopsJaws) {
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	ASSERT_TRUE(reader.speak("long sentence", false));
	reader.cancel();
	reader.cancel();
	// Two cancels give two lookup and call pairs: StopSpeech is looked up again at each cancel, as
	// SayString is at each speak, and the second cancel is passed on even though the first already
	// stopped speech.
	EXPECT_EQ(jaws.call_kinds(), (std::vector<std::int32_t>{jaws_double_look_up_say_string, jaws_double_say_string,
										 jaws_double_look_up_stop_speech, jaws_double_stop_speech,
										 jaws_double_look_up_stop_speech, jaws_double_stop_speech}));
	EXPECT_EQ(jaws.objects_made(), 1);
}

TEST_P(JawsSpeech, CancelAfterAFailedSayStringHasNoObjectToStop) {
	jaws.register_class();
	jaws.behave({1, 0, 0});
	ScriptScreenReader reader = make_reader();
	EXPECT_FALSE(reader.speak("lost", false));
	// The failed speak has logged calls of its own, so the case compares counts before and after
	// the cancel instead of expecting an empty log.
	const size_t calls_before = jaws.calls().size();
	reader.cancel();
	EXPECT_EQ(jaws.calls().size(), calls_before);
}

TEST_P(JawsSpeech, DestructionReleasesTheObjectBeforeLeavingCom) {
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	ASSERT_TRUE(reader.speak("bye", false));
	EXPECT_TRUE(thread_has_com());
	reader.release();
	EXPECT_EQ(jaws.objects_alive(), 0);
	// The checks around this one would pass in either order of teardown. The 1 recorded at the
	// release is what shows that the thread was still in its apartment when the object went.
	EXPECT_EQ(jaws.apartment_at_release(), 1);
	EXPECT_FALSE(thread_has_com());
}

TEST_P(JawsSpeech, TwoObjectsOnOneThreadEachStartAndEndComOnce) {
	jaws.register_class();
	ScriptScreenReader first = make_reader();
	ScriptScreenReader second = make_reader();
	ASSERT_TRUE(first.speak("one", false));
	ASSERT_TRUE(second.speak("two", false));
	first.release();
	// COM counts initialisations per thread. Two readers made two, so the first release leaves
	// one, and the second reader's object stays usable until its own release.
	EXPECT_TRUE(thread_has_com());
	EXPECT_EQ(jaws.objects_alive(), 1);
	second.release();
	EXPECT_FALSE(thread_has_com());
	EXPECT_EQ(jaws.objects_alive(), 0);
}

TEST_P(JawsSpeech, AThreadInAnotherApartmentStillSpeaksAndKeepsItsCom) {
	jaws.register_class();
	// S_OK means this call is the one that initialised the thread; S_FALSE would mean that COM was
	// there already.
	ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
	{
		ScriptScreenReader reader = make_reader();
		EXPECT_TRUE(reader.speak("from a worker apartment", false));
		EXPECT_EQ(jaws.calls().back().text, u"from a worker apartment");
	}
	// The object started no COM of its own, so it ended none: the thread's apartment stays.
	APTTYPE type;
	APTTYPEQUALIFIER qualifier;
	// The test holds the thread's one initialisation. Had the reader called CoUninitialize without
	// a matching start, that one would be gone and this call would fail.
	ASSERT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
	EXPECT_EQ(type, APTTYPE_MTA);
	// Balances the test's own CoInitializeEx, or TearDown would find COM on the thread.
	CoUninitialize();
}

// Runs each case above twice, once by Variant call and once by pointer call.
INSTANTIATE_TEST_SUITE_P(Roads, JawsSpeech, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
