#include "raw_keyboard.h"

#include <cstring>

#include "raw_keyboard_keys.h"
#include "raw_keyboard_windows.h"

namespace belvarund {

namespace {
// The records handed to Windows must be the build's own: event buffer, header, class, device.
constexpr bool wide_build = sizeof(void *) == 8;
static_assert(sizeof(RAWINPUT) == (wide_build ? 48 : 40), "RAWINPUT size");
static_assert(sizeof(RAWINPUTHEADER) == (wide_build ? 24 : 16), "RAWINPUTHEADER size");
static_assert(sizeof(WNDCLASSEXW) == (wide_build ? 80 : 48), "WNDCLASSEXW size");
static_assert(sizeof(RAWINPUTDEVICE) == (wide_build ? 16 : 12), "RAWINPUTDEVICE size");

// The window class's procedure lives in this library. Left registered after the library is
// unloaded, the class would send the windows of a later load into unloaded code, so the class
// goes with the library (it fails harmlessly while a window of it still exists).
struct WindowClassOwnership {
	bool registered_here = false;
	~WindowClassOwnership() {
		if (registered_here) {
			UnregisterClassW(raw_keyboard_class_name, GetModuleHandleW(nullptr));
		}
	}
};
WindowClassOwnership window_class;

bool foreground_is_ours() {
	DWORD process = 0;
	GetWindowThreadProcessId(GetForegroundWindow(), &process);
	return process == GetCurrentProcessId();
}

// The slot is emptied first: should the window outlive this call (DestroyWindow from a thread
// that does not own it fails), its pending messages then find no object.
void close_window(HWND window) {
	SetWindowLongPtrW(window, GWLP_USERDATA, 0);
	DestroyWindow(window);
}
} // namespace

struct RawKeyboardWindow {
	static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
		if (message == WM_INPUT) {
			take_input(window, lparam);
			pass_on(window, wparam, lparam);
		}
		return DefWindowProcW(window, message, wparam, lparam);
	}

	static RawKeyboard *keyboard_of(HWND window) {
		return reinterpret_cast<RawKeyboard *>(GetWindowLongPtrW(window, GWLP_USERDATA));
	}

	static bool is_keyboard_window(HWND window) {
		return window != nullptr &&
				GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&window_procedure);
	}

	// Hands the event to the window that the displaced registration would have sent it to, so
	// that the engine still sees its raw keyboard events (it tells the shift keys apart with them).
	static void pass_on(HWND window, WPARAM wparam, LPARAM lparam) {
		const RawKeyboard *keyboard = keyboard_of(window);
		if (keyboard == nullptr || !keyboard->displaced.present) {
			return;
		}
		const KeyboardRegistration displaced = keyboard->displaced;
		if ((displaced.flags & RIDEV_INPUTSINK) == 0 && !foreground_is_ours()) {
			return;
		}
		HWND target = displaced.target != nullptr ? displaced.target : GetFocus();
		// The event's handle can be read only on this thread, while this message is handled.
		if (target == nullptr || GetWindowThreadProcessId(target, nullptr) != GetCurrentThreadId()) {
			return;
		}
		SendMessageW(target, WM_INPUT, wparam, lparam);
	}

	static void take_input(HWND window, LPARAM lparam) {
		RawKeyboard *keyboard = keyboard_of(window);
		if (keyboard == nullptr) {
			return;
		}
		RAWINPUT event;
		UINT size = sizeof(event);
		if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lparam), RID_INPUT, &event, &size, sizeof(RAWINPUTHEADER)) ==
				~0u) {
			return;
		}
		if (event.header.dwType != RIM_TYPEKEYBOARD) {
			return;
		}
		RawKeyEvent key;
		key.from_device = event.header.hDevice != nullptr;
		key.virtual_key = event.data.keyboard.VKey;
		key.flags = event.data.keyboard.Flags;
		take_key_event(key, keyboard->count_typed, &foreground_is_ours, keyboard->keys_down, keyboard->presses);
	}
};

RawKeyboard::~RawKeyboard() {
	if (window != nullptr) {
		give_back_registration();
		close_window(window);
		window = nullptr;
	}
}

// Only a registration that is still ours is handed back: a later one (the engine's) stays.
void RawKeyboard::give_back_registration() {
	KeyboardRegistration now;
	if (read_keyboard_registration(now) && !(now.present && now.target == window)) {
		return;
	}
	if (!make_keyboard_registration(displaced)) {
		make_keyboard_registration(KeyboardRegistration{}); // left in place it would point at a closed window
	}
}

// The engine registers the keyboard for its own window at start-up, on every activation of its
// window and on every mouse-mode change. Checked on every read, the registration comes back
// within a frame of the game's loop. Another object of this class keeps it: the later one reads.
void RawKeyboard::keep_registration() const {
	KeyboardRegistration now;
	if (!read_keyboard_registration(now) || (now.present && now.target == window)) {
		return;
	}
	if (now.present && RawKeyboardWindow::is_keyboard_window(now.target)) {
		return;
	}
	if (make_keyboard_registration(KeyboardRegistration{true, RIDEV_INPUTSINK, window})) {
		displaced = now;
		forget_unseen_releases();
	}
}

// Releases made while the registration was away reached the engine alone. Windows' own key
// state tells which keys are up now; it never marks one down, as presses count from events only.
void RawKeyboard::forget_unseen_releases() const {
	for (int code = 1; code < 255; ++code) {
		if (keys_down[code] != 0 && (GetAsyncKeyState(code) & 0x8000) == 0) {
			keys_down[code] = 0;
		}
	}
}

bool RawKeyboard::start() {
	if (window != nullptr) {
		return true;
	}
	HINSTANCE module = GetModuleHandleW(nullptr);

	WNDCLASSEXW window_class_record{};
	window_class_record.cbSize = sizeof(window_class_record);
	window_class_record.style = 0;
	window_class_record.lpfnWndProc = &RawKeyboardWindow::window_procedure;
	window_class_record.hInstance = module;
	window_class_record.lpszClassName = raw_keyboard_class_name;
	// Fails once the class exists (an earlier start in this process); that class serves.
	if (RegisterClassExW(&window_class_record) != 0) {
		window_class.registered_here = true;
	}

	HWND created = CreateWindowExW(0, raw_keyboard_class_name, raw_keyboard_window_name, 0, 0, 0, 0, 0,
			HWND_MESSAGE, nullptr, module, nullptr);
	if (created == nullptr) {
		return false;
	}
	SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

	KeyboardRegistration before;
	if (!read_keyboard_registration(before)) {
		before = KeyboardRegistration{};
	}
	if (before.present && RawKeyboardWindow::is_keyboard_window(before.target)) {
		// Taken from another object of this class: what that one displaced is what goes back.
		const RawKeyboard *other = RawKeyboardWindow::keyboard_of(before.target);
		before = other != nullptr ? other->displaced : KeyboardRegistration{};
	}
	if (!make_keyboard_registration(KeyboardRegistration{true, RIDEV_INPUTSINK, created})) {
		close_window(created);
		return false;
	}
	displaced = before;
	window = created;
	return true;
}

bool RawKeyboard::is_running() const {
	return window != nullptr;
}

bool RawKeyboard::is_down(int virtual_key) {
	const auto code = static_cast<std::uint32_t>(virtual_key);
	if (code > 255 || window == nullptr) {
		return false;
	}
	keep_registration();
	if (!foreground_is_ours()) {
		// Another process has the keys: every key reads up from now until new events arrive.
		std::memset(keys_down, 0, sizeof(keys_down));
		return false;
	}
	return keys_down[code] == 1;
}

int RawKeyboard::presses_seen() const {
	if (window != nullptr) {
		keep_registration();
	}
	return presses;
}

void RawKeyboard::count_typed_keys(bool on) {
	count_typed = on;
}

void RawKeyboard::_bind_methods() {
	using godot::ClassDB;
	ClassDB::bind_method(D_METHOD("start"), &RawKeyboard::start);
	ClassDB::bind_method(D_METHOD("is_running"), &RawKeyboard::is_running);
	ClassDB::bind_method(D_METHOD("is_down", "virtual_key"), &RawKeyboard::is_down);
	ClassDB::bind_method(D_METHOD("presses_seen"), &RawKeyboard::presses_seen);
	ClassDB::bind_method(D_METHOD("count_typed_keys", "on"), &RawKeyboard::count_typed_keys);
}

} // namespace belvarund
