/*
 * Plays the engine's part in competing for the process's raw input. Creation, activation and
 * mouse-mode changes all lead to register_devices, which replaces the registrations that another
 * reader may have made. The window procedure finds its object through the window's user data and
 * counts the key messages and raw events that arrive. The counters move only while messages are
 * pumped, so a test pumps before it compares them.
 */
#include "engine_window.h"

#include "desktop_rig.h"

namespace raw_keyboard_test {

namespace {
constexpr wchar_t engine_class_name[] = L"BelvarundTestEngineWindow";


DeviceRegistration registration_of(USHORT usage) {
	RAWINPUTDEVICE registered[16];
	UINT count = 16;
	const UINT found = GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE));
	// ~0u is the call's error result; it skips the loop, so a failed query reads like a missing
	// registration.
	for (UINT i = 0; found != ~0u && i < found; ++i) {
		if (registered[i].usUsagePage == 1 && registered[i].usUsage == usage) {
			return DeviceRegistration{true, registered[i].dwFlags, registered[i].hwndTarget};
		}
	}
	return DeviceRegistration{};
}
} // namespace

EngineWindow::EngineWindow() {
	WNDCLASSEXW record{};
	record.cbSize = sizeof(record);
	record.lpfnWndProc = &EngineWindow::procedure;
	record.hInstance = GetModuleHandleW(nullptr);
	record.lpszClassName = engine_class_name;
	RegisterClassExW(&record); // fails once the class exists, which then serves
	window = CreateWindowExW(0, engine_class_name, L"belvarund engine", WS_OVERLAPPEDWINDOW, 60, 60, 320, 200, nullptr,
			nullptr, GetModuleHandleW(nullptr), nullptr);
	if (window == nullptr) {
		return;
	}
	// Set only after creation, so messages sent while the window is being made find no object and
	// get default handling.
	SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
	register_devices();
}

EngineWindow::~EngineWindow() {
	if (window != nullptr) {
		// Cleared first, so messages sent during destruction no longer reach this object.
		SetWindowLongPtrW(window, GWLP_USERDATA, 0);
		DestroyWindow(window);
	}
	pump_messages();
}

bool EngineWindow::take_foreground() {
	if (window == nullptr) {
		return false;
	}
	ShowWindow(window, SW_SHOW);
	SetForegroundWindow(window);
	// Key messages go to the window with the focus, so being in the foreground is not enough.
	return pump_until([this] { return GetForegroundWindow() == window && GetFocus() == window; });
}

void EngineWindow::set_mouse_captured(bool captured) {
	mouse_captured = captured;
	register_devices();
}

void EngineWindow::register_devices() {
	HWND target = mouse_captured ? window : nullptr;
	RAWINPUTDEVICE devices[2] = {{1, 2, 0, target}, {1, 6, 0, target}};
	RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
}

LRESULT CALLBACK EngineWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
	auto *engine = reinterpret_cast<EngineWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
	if (engine != nullptr) {
		// The high word tells whether the window is minimized, so only the low word is compared.
		if (message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE) {
			engine->register_devices();
		}
		if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
			++engine->key_downs_seen;
		}
		if (message == WM_INPUT) {
			RAWINPUT event;
			UINT size = sizeof(event);
			if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lparam), RID_INPUT, &event, &size,
						sizeof(RAWINPUTHEADER)) != ~0u &&
					event.header.dwType == RIM_TYPEKEYBOARD) {
				++engine->raw_key_events_seen;
			}
		}
	}
	// Counted messages are passed on as well; WM_INPUT needs the default procedure for its
	// cleanup.
	return DefWindowProcW(window, message, wparam, lparam);
}

DeviceRegistration keyboard_registration() {
	return registration_of(6);
}

DeviceRegistration mouse_registration() {
	return registration_of(2);
}

} // namespace raw_keyboard_test
