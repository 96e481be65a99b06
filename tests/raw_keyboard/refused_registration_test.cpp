// Windows refuses the reader's registration: in start, the object stays idle and leaves no
// window; when taking the registration back, the engine keeps it and the reader tries again at
// its next read. Either way the engine's own registration and input are untouched.
#include <gtest/gtest.h>

#include "engine_keyboard_test.h"
#include "refused_registration.h"

namespace raw_keyboard_test {
namespace {

using RefusedRegistrations = EngineKeyboardTest;

void expect_the_engines_registration(HWND target) {
	const DeviceRegistration now = keyboard_registration();
	EXPECT_TRUE(now.present);
	EXPECT_EQ(now.flags, 0u);
	EXPECT_EQ(now.target, target);
}

TEST_P(RefusedRegistrations, AStartThatCannotRegisterLeavesTheObjectIdle) {
	ASSERT_TRUE(engine_window.take_foreground());
	ScriptKeyboard keyboard = make_keyboard();
	{
		RefusedRegistration refused;
		ASSERT_TRUE(refused.active()) << "the library's import of RegisterRawInputDevices was not found";
		const int refusals = RefusedRegistration::refusals();
		EXPECT_FALSE(keyboard.start());
		EXPECT_EQ(RefusedRegistration::refusals(), refusals + 1);
		EXPECT_FALSE(keyboard.is_running());
		EXPECT_EQ(keyboard_windows(), 0) << "the window goes with the failed start";
		expect_the_engines_registration(nullptr);

		const int raw_key_events = engine_window.raw_key_events();
		tap_in_frames(keyboard, key_a, 1);
		EXPECT_EQ(keyboard.presses_seen(), 0);
		EXPECT_FALSE(keyboard.is_down(key_a));
		EXPECT_EQ(engine_window.raw_key_events() - raw_key_events, 2);
	}
	EXPECT_TRUE(keyboard.start()) << "start may be tried again";
	tap_in_frames(keyboard, key_b, 1);
	EXPECT_EQ(keyboard.presses_seen(), 1);
}

TEST_P(RefusedRegistrations, ARefusedTakeBackLeavesTheEngineReadingUntilTheNextRead) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	ASSERT_TRUE(engine_window.take_foreground());
	engine_window.set_mouse_captured(true);
	{
		RefusedRegistration refused;
		ASSERT_TRUE(refused.active());
		const int key_downs = engine_window.key_downs();
		const int raw_key_events = engine_window.raw_key_events();
		tap_in_frames(keyboard, key_a, 2);
		EXPECT_EQ(keyboard.presses_seen(), 0);
		expect_the_engines_registration(engine_window.handle());
		EXPECT_EQ(engine_window.key_downs() - key_downs, 2);
		EXPECT_EQ(engine_window.raw_key_events() - raw_key_events, 4);
	}
	next_frame(keyboard); // the first read that Windows lets through takes the registration back
	EXPECT_EQ(keyboard_registration().flags, DWORD(RIDEV_INPUTSINK));
	tap_in_frames(keyboard, key_a, 2);
	EXPECT_EQ(keyboard.presses_seen(), 2);
	keyboard.release();
	expect_the_engines_registration(engine_window.handle());
}

INSTANTIATE_TEST_SUITE_P(Roads, RefusedRegistrations, testing::Values(Road::variant_call, Road::pointer_call),
		road_name);

} // namespace
} // namespace raw_keyboard_test
