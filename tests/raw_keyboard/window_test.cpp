// The keyboard's message-only window: one per started object, one keyboard target per process,
// a class that outlives the windows but not the library, and messages that find no object.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "desktop_keyboard_test.h"
#include "engine_window.h"

namespace raw_keyboard_test {
namespace {

using KeyboardWindows = DesktopKeyboardTest;

bool class_is_registered() {
	WNDCLASSEXW record{};
	record.cbSize = sizeof(record);
	return GetClassInfoExW(GetModuleHandleW(nullptr), L"BelvarundRawKeyboard", &record) != 0;
}

void tap(WORD key) {
	press(key);
	release(key);
	pump_messages();
}

TEST_P(KeyboardWindows, StartingTwiceMakesOneWindow) {
	ScriptKeyboard keyboard = make_keyboard();
	EXPECT_EQ(keyboard_windows(), 0);
	EXPECT_TRUE(keyboard.start());
	EXPECT_EQ(keyboard_windows(), 1);
	EXPECT_TRUE(keyboard.start());
	EXPECT_EQ(keyboard_windows(), 1);
	EXPECT_TRUE(keyboard.is_running());
	tap(key_a);
	EXPECT_EQ(keyboard.presses_seen(), 1);
	keyboard.release();
	EXPECT_EQ(keyboard_windows(), 0);
}

// The process has one keyboard registration: the object started last receives, the other one
// takes the registration back once the later one is gone, and when both are gone the process
// is left with what it had before either (here no keyboard registration at all).
TEST_P(KeyboardWindows, OnlyTheLastStartedReceivesUntilItIsDestroyed) {
	for (bool destroy_the_first : {true, false}) {
		SCOPED_TRACE(destroy_the_first ? "the first is destroyed" : "the second is destroyed");
		ScriptKeyboard first = make_keyboard();
		ScriptKeyboard second = make_keyboard();
		ASSERT_TRUE(first.start());
		ASSERT_TRUE(second.start());
		EXPECT_EQ(keyboard_windows(), 2);
		tap(key_a);
		EXPECT_EQ(first.presses_seen(), 0);
		EXPECT_EQ(second.presses_seen(), 1);
		tap(key_c);
		EXPECT_EQ(first.presses_seen(), 0) << "reading does not take the registration from a later object";
		EXPECT_EQ(second.presses_seen(), 2);

		(destroy_the_first ? first : second).release();
		ScriptKeyboard &survivor = destroy_the_first ? second : first;
		const std::int64_t before = survivor.presses_seen(); // a read: the survivor takes the registration
		tap(key_b);
		EXPECT_TRUE(survivor.is_running());
		EXPECT_EQ(survivor.presses_seen(), before + 1);
		survivor.release();
		EXPECT_FALSE(keyboard_registration().present);
	}
}

TEST_P(KeyboardWindows, ALaterObjectStartsWithTheClassTheFirstRegistered) {
	{
		ScriptKeyboard first = make_keyboard();
		ASSERT_TRUE(first.start());
		tap(key_a);
		EXPECT_EQ(first.presses_seen(), 1);
	}
	EXPECT_EQ(keyboard_windows(), 0);
	EXPECT_TRUE(class_is_registered()) << "the class outlives its windows";

	ScriptKeyboard second = make_keyboard();
	ASSERT_TRUE(second.start());
	press(key_c);
	pump_messages();
	EXPECT_EQ(second.presses_seen(), 1);
	EXPECT_TRUE(second.is_down(key_c));
}

TEST_P(KeyboardWindows, InputQueuedForADestroyedKeyboardIsDropped) {
	{
		ScriptKeyboard keyboard = make_keyboard();
		ASSERT_TRUE(keyboard.start());
		press(key_a); // delivered only once messages are pumped, after the object is gone
		release(key_a);
		press(key_b);
	}
	pump_messages();
	EXPECT_EQ(keyboard_windows(), 0);

	ScriptKeyboard next = make_keyboard();
	ASSERT_TRUE(next.start());
	tap(key_c);
	EXPECT_EQ(next.presses_seen(), 1);
	EXPECT_FALSE(next.is_down(key_b));
}

TEST_P(KeyboardWindows, ForgedAndForeignMessagesChangeNothing) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(key_a);
	pump_messages();
	ASSERT_EQ(keyboard.presses_seen(), 1);
	HWND window = first_keyboard_window();
	ASSERT_NE(window, nullptr);

	int local = 0;
	const LPARAM forged[] = {0, 1, 2, 0x10000003, -1, reinterpret_cast<LPARAM>(&local),
			reinterpret_cast<LPARAM>(window)};
	for (LPARAM lparam : forged) {
		SendMessageW(window, WM_INPUT, 0, lparam);
		SendMessageW(window, WM_INPUT, 1, lparam);
		PostMessageW(window, WM_INPUT, 0, lparam);
	}
	const UINT foreign[] = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_TIMER, WM_USER, WM_APP + 7};
	for (UINT message : foreign) {
		SendMessageW(window, message, key_b, 0);
	}
	pump_messages();
	EXPECT_EQ(keyboard.presses_seen(), 1);
	EXPECT_TRUE(keyboard.is_down(key_a));
	EXPECT_FALSE(keyboard.is_down(key_b));
	tap(key_d);
	EXPECT_EQ(keyboard.presses_seen(), 2) << "the window still takes real input";
}

// Objects belong to the thread that started them. One freed on another thread anyway must
// neither hang that thread nor leave the owner's later dispatching a way to the freed object.
TEST_P(KeyboardWindows, AKeyboardFreedOnAnotherThreadLeavesNoWayToItself) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(key_a); // still queued when the object goes
	std::atomic<bool> freed{false};
	std::thread other([&] {
		keyboard.release();
		freed = true;
	});
	while (!freed) { // the owner keeps dispatching, as the engine's main loop would
		pump_until([&] { return freed.load(); });
	}
	other.join();
	pump_messages();
	if (HWND left = first_keyboard_window()) {
		SendMessageW(left, WM_INPUT, 0, 0);
		DestroyWindow(left);
	}
	ScriptKeyboard next = make_keyboard();
	ASSERT_TRUE(next.start());
	tap(key_b);
	EXPECT_EQ(next.presses_seen(), 1);
}

LRESULT CALLBACK refuse_creation(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
	return message == WM_NCCREATE ? FALSE : DefWindowProcW(window, message, wparam, lparam);
}

// A class of that name that is not the library's (here one whose windows cannot be made) is used
// as it stands: start fails, the object stays idle, and start may be tried again later.
TEST_P(KeyboardWindows, AFailedStartLeavesTheObjectIdleAndMayBeRepeated) {
	WNDCLASSEXW refusing{};
	refusing.cbSize = sizeof(refusing);
	refusing.lpfnWndProc = refuse_creation;
	refusing.hInstance = GetModuleHandleW(nullptr);
	refusing.lpszClassName = L"BelvarundRawKeyboard";
	ASSERT_NE(RegisterClassExW(&refusing), 0);

	ScriptKeyboard keyboard = make_keyboard();
	EXPECT_FALSE(keyboard.start());
	EXPECT_FALSE(keyboard.is_running());
	EXPECT_EQ(keyboard_windows(), 0);
	tap(key_a);
	EXPECT_FALSE(keyboard.is_down(key_a));
	EXPECT_EQ(keyboard.presses_seen(), 0);

	ASSERT_TRUE(UnregisterClassW(L"BelvarundRawKeyboard", GetModuleHandleW(nullptr)));
	EXPECT_TRUE(keyboard.start());
	press(key_b);
	pump_messages();
	EXPECT_TRUE(keyboard.is_down(key_b));
	EXPECT_EQ(keyboard.presses_seen(), 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, KeyboardWindows, testing::Values(Road::variant_call, Road::pointer_call), road_name);

// Every host loads its own copy of the library: the class goes with the copy that made it, so
// the next copy registers a class whose procedure is its own.
TEST(KeyboardLibraryReload, EachLoadedLibraryStartsWithItsOwnClass) {
	GameWindow game;
	ASSERT_TRUE(game.take_foreground());
	for (int load = 0; load < 3; ++load) {
		SCOPED_TRACE(load);
		{
			host::EngineHost engine;
			ASSERT_TRUE(engine.load()) << engine.load_error();
			engine.initialize_all();
			ScriptKeyboard keyboard(engine, Road::pointer_call);
			ASSERT_TRUE(keyboard.start());
			tap(key_a);
			EXPECT_EQ(keyboard.presses_seen(), 1);
			EXPECT_TRUE(class_is_registered());
		}
		EXPECT_FALSE(class_is_registered()) << "the class outlived its library";
	}
}

} // namespace
} // namespace raw_keyboard_test
