#pragma once
// A window of the test process that treats Raw Input as the engine's display server does: it
// registers the mouse and the keyboard with flags 0 and no target when it is made, again on
// every activation and on every mouse-mode change (its own window as target while the mouse is
// captured), reads keys from WM_KEYDOWN and looks at its raw keyboard events.
#include <windows.h>

namespace raw_keyboard_test {

class EngineWindow {
public:
	EngineWindow(); // registers; not shown, so its first activation is still to come
	~EngineWindow();
	EngineWindow(const EngineWindow &) = delete;
	EngineWindow &operator=(const EngineWindow &) = delete;

	bool take_foreground(); // shows and activates the window, which registers again
	void set_mouse_captured(bool captured); // a mouse-mode change: registers again

	HWND handle() const { return window; }
	int key_downs() const { return key_downs_seen; } // WM_KEYDOWN and WM_SYSKEYDOWN
	int raw_key_events() const { return raw_key_events_seen; } // keyboard WM_INPUT records it read

private:
	static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
	void register_devices();

	HWND window = nullptr;
	bool mouse_captured = false;
	int key_downs_seen = 0;
	int raw_key_events_seen = 0;
};

// A registration of the process for usage page 1 (the keyboard is usage 6, the mouse 2).
struct DeviceRegistration {
	bool present = false;
	DWORD flags = 0;
	HWND target = nullptr;
};
DeviceRegistration keyboard_registration();
// The process's mouse registration, to see that the keyboard's handling leaves it alone.
DeviceRegistration mouse_registration();

} // namespace raw_keyboard_test
