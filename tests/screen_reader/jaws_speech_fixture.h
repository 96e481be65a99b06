#pragma once
// Speech to JAWS: its window up, our JAWS object double loaded and keeping account of the
// library's BSTRs and of calls from the wrong thread, and COM off the test's thread before and after.
#include <gtest/gtest.h>

#include <string>

#include "script_screen_reader.h"
#include "windows_doubles.h"

namespace screen_reader_test {

inline const std::string not_registered = "JAWS is running but FreedomSci.JawsApi is not registered";

class JawsSpeech : public ScreenReaderTest {
protected:
	void SetUp() override {
		ScreenReaderTest::SetUp();
		ASSERT_TRUE(window.made());
		ASSERT_FALSE(thread_has_com()) << "a case before this one left COM on the thread";
		ASSERT_TRUE(jaws.watch_strings(library_module(engine)));
	}
	void TearDown() override {
		EXPECT_FALSE(thread_has_com()) << "COM was left initialised";
		EXPECT_EQ(jaws.live_strings(), 0) << "a BSTR the library made was not freed";
		EXPECT_EQ(jaws.foreign_thread_calls(), 0) << "a JAWS object was used outside its own thread";
	}

	JawsApiDouble jaws;
	JawsWindow window;
};

} // namespace screen_reader_test
