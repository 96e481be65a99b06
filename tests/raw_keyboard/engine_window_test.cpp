// A RawKeyboard inside a game: the engine's window registers the keyboard for itself at
// start-up, on every activation and on every mouse-mode change, which takes the process's
// keyboard input away from the reader. The reader takes it back at its next read, the engine
// keeps its own key messages and raw events, and destroying the reader leaves the engine's
// registration in place.
#include <gtest/gtest.h>

#include "engine_keyboard_test.h"

namespace raw_keyboard_test {
namespace {

using TheEnginesRegistrations = EngineKeyboardTest;
using ReaderRemoval = EngineKeyboardTest;

struct EngineStep {
	const char *name;
	bool (*act)(EngineWindow &);
};

const EngineStep engine_steps[] = {
		{"first activation", [](EngineWindow &engine) { return engine.take_foreground(); }},
		{"mouse captured", [](EngineWindow &engine) {
			 engine.set_mouse_captured(true);
			 return true;
		 }},
		{"mouse visible again", [](EngineWindow &engine) {
			 engine.set_mouse_captured(false);
			 return true;
		 }},
		{"activation after another process had the foreground", [](EngineWindow &engine) {
			 {
				 OtherProcessForeground other;
				 if (!other.holds_foreground()) {
					 return false;
				 }
			 }
			 return engine.take_foreground();
		 }},
};

TEST_P(TheEnginesRegistrations, KeysCountAfterEachOfThemAndTheEngineKeepsItsInput) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	std::int64_t presses = 0;
	for (const EngineStep &step : engine_steps) {
		SCOPED_TRACE(step.name);
		ASSERT_TRUE(step.act(engine_window));
		next_frame(keyboard);
		const int key_downs = engine_window.key_downs();
		const int raw_key_events = engine_window.raw_key_events();
		tap_in_frames(keyboard, key_a, 5);
		presses += 5;
		EXPECT_EQ(keyboard.presses_seen(), presses);
		EXPECT_EQ(engine_window.key_downs() - key_downs, 5) << "the engine's own key messages";
		EXPECT_EQ(engine_window.raw_key_events() - raw_key_events, 10) << "the engine's raw keyboard events";
	}
}

TEST_P(TheEnginesRegistrations, AKeyHeldWhileTheEngineRegistersAgainIsReleased) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	ASSERT_TRUE(engine_window.take_foreground());
	next_frame(keyboard);
	press(key_b);
	next_frame(keyboard);
	ASSERT_TRUE(keyboard.is_down(key_b));
	engine_window.set_mouse_captured(true);
	next_frame(keyboard);
	release(key_b);
	next_frame(keyboard);
	EXPECT_FALSE(keyboard.is_down(key_b));
	EXPECT_EQ(keyboard.presses_seen(), 1);
}

// Released after the engine registered again and before the next read: its event went to the
// engine alone, so the read that takes the registration back must find the key up.
TEST_P(TheEnginesRegistrations, AKeyReleasedBeforeTheRegistrationIsTakenBackIsUp) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	ASSERT_TRUE(engine_window.take_foreground());
	next_frame(keyboard);
	press(key_b);
	press(key_c);
	next_frame(keyboard);
	ASSERT_TRUE(keyboard.is_down(key_b));
	ASSERT_TRUE(keyboard.is_down(key_c));
	engine_window.set_mouse_captured(true);
	release(key_b);
	pump_messages();
	ASSERT_EQ(GetAsyncKeyState(key_b) & 0x8000, 0) << "Windows' own key state";
	ASSERT_NE(GetAsyncKeyState(key_c) & 0x8000, 0) << "Windows' own key state";
	EXPECT_FALSE(keyboard.is_down(key_b));
	EXPECT_TRUE(keyboard.is_down(key_c)) << "still held";
	EXPECT_EQ(keyboard.presses_seen(), 2);
}

// A game that does not read the keyboard while in the background: the keys released there must
// not stay down, and presses made there do not count.
TEST_P(TheEnginesRegistrations, AnAltTabRoundTripLeavesNoKeyDown) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	ASSERT_TRUE(engine_window.take_foreground());
	next_frame(keyboard);
	press(VK_MENU);
	press(key_a);
	press(shift);
	next_frame(keyboard);
	ASSERT_TRUE(keyboard.is_down(key_a));
	ASSERT_EQ(keyboard.presses_seen(), 3);
	{
		OtherProcessForeground other;
		ASSERT_TRUE(other.holds_foreground());
		release(VK_MENU);
		release(key_a);
		release(shift);
		press(key_c);
		release(key_c);
		pump_messages();
	}
	ASSERT_TRUE(engine_window.take_foreground());
	next_frame(keyboard);
	for (std::int64_t code = 0; code < 256; ++code) {
		EXPECT_FALSE(keyboard.is_down(code)) << "code " << code;
	}
	EXPECT_EQ(keyboard.presses_seen(), 3);
	tap_in_frames(keyboard, key_d, 1);
	EXPECT_EQ(keyboard.presses_seen(), 4);
}

struct Ending {
	const char *name;
	bool mouse_captured; // the engine's registration then targets its own window
	bool read_after_the_engine; // the reader took the registration back before it was destroyed
	int readers;
	bool destroy_the_first_first;
};

TEST_P(ReaderRemoval, LeavesTheEnginesLastRegistrationInPlace) {
	const Ending endings[] = {
			{"the engine registered after the last read", false, false, 1, true},
			{"the reader had taken the registration back", false, true, 1, true},
			{"the mouse is captured", true, true, 1, true},
			{"two readers, the first destroyed first", false, true, 2, true},
			{"two readers, the second destroyed first", true, true, 2, false},
	};
	for (const Ending &ending : endings) {
		SCOPED_TRACE(ending.name);
		{
			ScriptKeyboard first = make_keyboard();
			ScriptKeyboard second = make_keyboard();
			ASSERT_TRUE(first.start());
			if (ending.readers == 2) {
				ASSERT_TRUE(second.start());
			}
			ASSERT_TRUE(engine_window.take_foreground());
			engine_window.set_mouse_captured(ending.mouse_captured);
			if (ending.read_after_the_engine) {
				next_frame(first);
				next_frame(second);
				ASSERT_EQ(keyboard_registration().flags, DWORD(RIDEV_INPUTSINK)) << "the reader's registration";
			}
			(ending.destroy_the_first_first ? first : second).release();
		}
		const HWND target = ending.mouse_captured ? engine_window.handle() : nullptr;
		const DeviceRegistration keyboard = keyboard_registration();
		EXPECT_TRUE(keyboard.present);
		EXPECT_EQ(keyboard.flags, 0u);
		EXPECT_EQ(keyboard.target, target);
		const DeviceRegistration mouse = mouse_registration();
		EXPECT_TRUE(mouse.present);
		EXPECT_EQ(mouse.target, target) << "the mouse's registration is the engine's alone";

		const int raw_key_events = engine_window.raw_key_events();
		press(key_a);
		release(key_a);
		pump_messages();
		EXPECT_EQ(engine_window.raw_key_events() - raw_key_events, 2) << "the engine receives its raw events itself";
		engine_window.set_mouse_captured(false);
	}
}

const auto roads = testing::Values(Road::variant_call, Road::pointer_call);
INSTANTIATE_TEST_SUITE_P(Roads, TheEnginesRegistrations, roads, road_name);
INSTANTIATE_TEST_SUITE_P(Roads, ReaderRemoval, roads, road_name);

} // namespace
} // namespace raw_keyboard_test
