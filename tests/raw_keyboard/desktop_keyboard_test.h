#pragma once
// Cases on the desktop: the test's own window holds the foreground, and every key a case
// pressed is released again when it ends.
#include <windows.h>

#include "desktop_rig.h"
#include "script_keyboard.h"

namespace raw_keyboard_test {

constexpr WORD key_a = 'A', key_b = 'B', key_c = 'C', key_d = 'D';
constexpr WORD shift = VK_SHIFT, left_shift = VK_LSHIFT, right_shift = VK_RSHIFT;

class DesktopKeyboardTest : public KeyboardTest {
protected:
	void SetUp() override {
		KeyboardTest::SetUp();
		ASSERT_TRUE(game.take_foreground()) << "the test's window did not become the foreground window";
	}
	void TearDown() override {
		for (WORD key : {key_a, key_b, key_c, key_d, left_shift, right_shift, shift}) {
			release(key);
		}
		pump_messages();
	}

	GameWindow game;
};

} // namespace raw_keyboard_test
