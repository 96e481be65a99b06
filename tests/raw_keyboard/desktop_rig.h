#pragma once
// The Windows desktop around a RawKeyboard case: the test process's own visible window, keys
// sent through SendInput, the message pump that delivers them, and a second process that can
// take the foreground away.
#include <windows.h>

#include <functional>

namespace raw_keyboard_test {

bool foreground_is_ours();

// A visible top-level window of the test process; it takes the foreground when made.
class GameWindow {
public:
	GameWindow();
	~GameWindow();
	GameWindow(const GameWindow &) = delete;
	GameWindow &operator=(const GameWindow &) = delete;

	bool take_foreground(); // true once a window of this process is the foreground window

private:
	HWND window = nullptr;
};

void press(WORD virtual_key);
void release(WORD virtual_key);

// Dispatches this thread's messages until the queue has stayed empty for a moment.
void pump_messages();
// Dispatches messages until the condition holds or two seconds have passed; answers the condition.
bool pump_until(const std::function<bool()> &condition);

// The message-only windows of the keyboard's class that exist now.
int keyboard_windows();
HWND first_keyboard_window();

// A second process of ours whose window is the foreground window while this object lives.
class OtherProcessForeground {
public:
	OtherProcessForeground();
	~OtherProcessForeground();
	OtherProcessForeground(const OtherProcessForeground &) = delete;
	OtherProcessForeground &operator=(const OtherProcessForeground &) = delete;

	bool holds_foreground() const { return holding; }

private:
	PROCESS_INFORMATION process{};
	bool holding = false;
};

} // namespace raw_keyboard_test
