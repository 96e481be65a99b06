#pragma once
// Cases inside a game: the engine's window of engine_window.h, made before the script's reader,
// and the frames of the game's loop.
#include <windows.h>

#include "desktop_keyboard_test.h"
#include "engine_window.h"

namespace raw_keyboard_test {

// The engine's window is made (and registers) before the script starts its reader, as in a game
// whose main scene starts one in _ready; its first activation comes later.
class EngineKeyboardTest : public KeyboardTest {
protected:
	void TearDown() override {
		for (WORD key : {key_a, key_b, key_c, key_d, WORD(VK_MENU), left_shift, right_shift, shift}) {
			release(key);
		}
		pump_messages();
	}

	// One frame of the game's loop: the engine dispatches its messages, then a script reads.
	static void next_frame(ScriptKeyboard &keyboard) {
		pump_messages();
		keyboard.presses_seen();
	}

	static void tap_in_frames(ScriptKeyboard &keyboard, WORD key, int times) {
		for (int i = 0; i < times; ++i) {
			press(key);
			next_frame(keyboard);
			release(key);
			next_frame(keyboard);
		}
	}

	EngineWindow engine_window;
};

} // namespace raw_keyboard_test
