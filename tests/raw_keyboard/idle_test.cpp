// A RawKeyboard that has not started, or could not: it reads every key up and counts nothing.
// On the Linux build no window can be made, so start fails and the object stays idle.
#include <gtest/gtest.h>

#include "script_keyboard.h"

namespace raw_keyboard_test {
namespace {

using IdleKeyboard = KeyboardTest;

void expect_idle(ScriptKeyboard &keyboard) {
	EXPECT_FALSE(keyboard.is_running());
	for (std::int64_t code = 0; code < 256; ++code) {
		EXPECT_FALSE(keyboard.is_down(code)) << "code " << code;
	}
	for (std::int64_t code : codes_outside_the_table) {
		EXPECT_FALSE(keyboard.is_down(code)) << "code " << code;
	}
	EXPECT_EQ(keyboard.presses_seen(), 0);
}

TEST_P(IdleKeyboard, BeforeStartEveryCodeReadsUpAndNothingIsCounted) {
	ScriptKeyboard keyboard = make_keyboard();
	expect_idle(keyboard);
	keyboard.count_typed_keys(true);
	keyboard.count_typed_keys(false);
	expect_idle(keyboard);
}

#ifndef _WIN32
TEST_P(IdleKeyboard, StartFailsAndMayBeTriedAgain) {
	ScriptKeyboard keyboard = make_keyboard();
	EXPECT_FALSE(keyboard.start());
	expect_idle(keyboard);
	keyboard.count_typed_keys(true);
	EXPECT_FALSE(keyboard.start());
	expect_idle(keyboard);
}
#endif

INSTANTIATE_TEST_SUITE_P(Roads, IdleKeyboard, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace raw_keyboard_test
