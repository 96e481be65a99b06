/*
 * Sends keys into the system's input and pumps this thread's messages until their effects have
 * arrived. Input and foreground changes take effect some time after the call that asks for them,
 * so the helpers wait on an observed state and give up after a limit. Foreground ownership is
 * judged by process id rather than by window. The second process reports through its window title
 * that it also has the keyboard focus, and it is closed again by a message to that window.
 */
#include "desktop_rig.h"

#include <string>

namespace raw_keyboard_test {

namespace {
constexpr DWORD pump_limit_ms = 2000;
constexpr DWORD quiet_ms = 60;

// With no foreground window the id stays 0, which matches neither this process nor the taker.
DWORD foreground_process() {
	DWORD process = 0;
	GetWindowThreadProcessId(GetForegroundWindow(), &process);
	return process;
}

void send_key(WORD virtual_key, DWORD flags) {
	INPUT input{};
	input.type = INPUT_KEYBOARD;
	input.ki.wVk = virtual_key;
	input.ki.dwFlags = flags;
	SendInput(1, &input, sizeof(input));
}

// The null window filter takes messages for every window of this thread, message-only windows
// included.
bool dispatch_pending() {
	bool any = false;
	MSG message;
	while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
		any = true;
		TranslateMessage(&message);
		DispatchMessageW(&message);
	}
	return any;
}

std::wstring taker_path() {
	wchar_t own[MAX_PATH];
	DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
	std::wstring path(own, length);
	// Keeps the trailing separator: C:\t\tests.exe becomes C:\t\. The taker must therefore lie
	// beside the test program.
	path.erase(path.find_last_of(L"\\/") + 1);
	return path + L"raw_keyboard_foreground_taker.exe";
}
} // namespace

bool foreground_is_ours() {
	return foreground_process() == GetCurrentProcessId();
}

GameWindow::GameWindow() {
	window = CreateWindowExW(0, L"STATIC", L"belvarund game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200,
			nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
	take_foreground();
}

GameWindow::~GameWindow() {
	if (window != nullptr) {
		DestroyWindow(window);
	}
	pump_messages();
}

bool GameWindow::take_foreground() {
	if (window == nullptr) {
		return false;
	}
	// Windows may refuse or delay this request, so the answer comes from watching the foreground.
	SetForegroundWindow(window);
	return pump_until([] { return foreground_is_ours(); });
}

void press(WORD virtual_key) {
	send_key(virtual_key, 0);
}

void release(WORD virtual_key) {
	send_key(virtual_key, KEYEVENTF_KEYUP);
}

void pump_messages() {
	DWORD quiet_since = GetTickCount();
	const DWORD began = quiet_since;
	// Each dispatched message restarts the quiet period, and the overall limit ends the loop under
	// a steady stream. Unsigned subtraction stays right when the tick count wraps.
	while (GetTickCount() - quiet_since < quiet_ms && GetTickCount() - began < pump_limit_ms) {
		if (dispatch_pending()) {
			quiet_since = GetTickCount();
		}
		Sleep(2);
	}
}

bool pump_until(const std::function<bool()> &condition) {
	const DWORD began = GetTickCount();
	// The condition is asked before anything is dispatched, so one that already holds returns at
	// once.
	while (!condition()) {
		if (GetTickCount() - began > pump_limit_ms) {
			return false;
		}
		dispatch_pending();
		Sleep(2);
	}
	return true;
}

int keyboard_windows() {
	int count = 0;
	HWND after = nullptr;
	while ((after = FindWindowExW(HWND_MESSAGE, after, L"BelvarundRawKeyboard", nullptr)) != nullptr) {
		++count;
	}
	return count;
}

HWND first_keyboard_window() {
	return FindWindowExW(HWND_MESSAGE, nullptr, L"BelvarundRawKeyboard", nullptr);
}

OtherProcessForeground::OtherProcessForeground() {
	// The quotes keep a path with spaces in one piece, and the string is a local buffer because
	// CreateProcessW may write to it.
	std::wstring command = L"\"" + taker_path() + L"\"";
	STARTUPINFOW startup{};
	startup.cb = sizeof(startup);
	if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
		// A null process handle tells the destructor that there is nothing to close.
		process = PROCESS_INFORMATION{};
		return;
	}
	const DWORD taker = process.dwProcessId;
	// Under Wine the foreground changes before the input does: wait for the keyboard focus too.
	holding = pump_until([taker] {
		wchar_t title[64] = {};
		GetWindowTextW(GetForegroundWindow(), title, 64);
		return foreground_process() == taker && std::wstring(title) == L"other process ready";
	});
}

OtherProcessForeground::~OtherProcessForeground() {
	if (process.hProcess == nullptr) {
		return;
	}
	HWND foreground = GetForegroundWindow();
	if (foreground_process() == process.dwProcessId) {
		// Closing the window ends the taker's message loop, so it normally exits by itself.
		PostMessageW(foreground, WM_CLOSE, 0, 0);
	}
	if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
		TerminateProcess(process.hProcess, 1);
		// Termination is asynchronous, so wait again before giving up the handles.
		WaitForSingleObject(process.hProcess, 5000);
	}
	CloseHandle(process.hThread);
	CloseHandle(process.hProcess);
}

} // namespace raw_keyboard_test
