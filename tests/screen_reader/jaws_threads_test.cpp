// JAWS's object and COM on two threads: each belongs to the thread that spoke to JAWS first, and
// no other thread calls, releases or uninitialises them, whichever thread frees the reader. What
// cannot be undone from the wrong thread is left behind (the case tidies that thread's COM itself).
#include <gtest/gtest.h>

#include <objbase.h>

#include <vector>

#include "jaws_speech_fixture.h"
#include "test_thread.h"

namespace screen_reader_test {
namespace {

using JawsThreads = JawsSpeech;

std::vector<std::int32_t> objects_called(const std::vector<JawsCall> &calls) {
	std::vector<std::int32_t> objects;
	for (const JawsCall &call : calls) {
		objects.push_back(call.object);
	}
	return objects;
}

TEST_P(JawsThreads, FreedOnTheEnginesThreadTheReaderLeavesEveryonesCom) {
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	TestThread speaker;
	bool spoken = false;
	speaker.run([&] { spoken = reader.speak("from a worker", false); });
	ASSERT_TRUE(spoken);

	// The engine's main thread is an apartment of its own making; the last reference drops there.
	ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
	reader.release();
	EXPECT_TRUE(thread_has_com()) << "the engine's thread lost its COM";
	CoUninitialize();
	EXPECT_EQ(jaws.objects_alive(), 1); // its one reference is left, not released from here

	bool speaker_has_com = false;
	speaker.run([&] {
		speaker_has_com = thread_has_com();
		CoUninitialize(); // the reader's initialisation there, which it could not undo
	});
	EXPECT_TRUE(speaker_has_com);
}

TEST_P(JawsThreads, AnotherThreadSpeaksThroughAnObjectOfItsOwn) {
	jaws.register_class();
	ScriptScreenReader reader = make_reader();
	TestThread worker;
	bool worker_spoke = false;
	worker.run([&] { worker_spoke = reader.speak("from the worker", false); });
	ASSERT_TRUE(worker_spoke);

	ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); // as the engine's thread is
	EXPECT_TRUE(reader.speak("from the engine's thread", false));
	reader.cancel();
	worker.run([&] { reader.cancel(); }); // the worker's object is gone: nothing to stop there
	EXPECT_EQ(jaws.call_kinds(), (std::vector<std::int32_t>{jaws_double_look_up_say_string, jaws_double_say_string,
										 jaws_double_look_up_say_string, jaws_double_say_string,
										 jaws_double_look_up_stop_speech, jaws_double_stop_speech}));
	EXPECT_EQ(objects_called(jaws.calls()), (std::vector<std::int32_t>{1, 1, 2, 2, 2, 2}));
	EXPECT_EQ(jaws.calls()[3].text, u"from the engine's thread");

	reader.release();
	EXPECT_EQ(jaws.objects_alive(), 1); // the engine's thread's object went; the worker's was left
	EXPECT_EQ(jaws.apartment_at_release(), 1);
	EXPECT_TRUE(thread_has_com()) << "the reader took the engine's thread's own COM";
	CoUninitialize();
	worker.run([] { CoUninitialize(); });
}

TEST_P(JawsThreads, CancelFromAnotherThreadLeavesTheObjectToItsThread) {
	jaws.register_class();
	TestThread speaker;
	ScriptScreenReader reader = make_reader();
	std::vector<bool> spoken;
	speaker.run([&] { spoken.push_back(reader.speak("first", false)); });
	reader.cancel(); // not the speaker's thread: JAWS's object is not touched from here
	EXPECT_FALSE(thread_has_com());
	speaker.run([&] { spoken.push_back(reader.speak("second", false)); });
	EXPECT_EQ(spoken, (std::vector<bool>{true, true}));
	EXPECT_EQ(jaws.call_kinds(), (std::vector<std::int32_t>{jaws_double_look_up_say_string, jaws_double_say_string,
										 jaws_double_look_up_say_string, jaws_double_say_string}));
	EXPECT_EQ(jaws.objects_made(), 1);

	// Freed on its own thread, the reader releases the object and ends the COM it started there.
	bool com_after = true;
	speaker.run([&] {
		reader.release();
		com_after = thread_has_com();
	});
	EXPECT_EQ(jaws.objects_alive(), 0);
	EXPECT_EQ(jaws.apartment_at_release(), 1);
	EXPECT_FALSE(com_after);
}

INSTANTIATE_TEST_SUITE_P(Roads, JawsThreads, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
