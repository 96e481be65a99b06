// A second process for the keyboard tests: shows a window, makes it the foreground window and
// keeps it there until the window is closed.
#include <windows.h>

namespace {
LRESULT CALLBACK taker_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
	if (message == WM_SETFOCUS) {
		SetWindowTextW(window, L"other process ready"); // the keyboard focus has arrived
	}
	if (message == WM_DESTROY) {
		PostQuitMessage(0);
		return 0;
	}
	return DefWindowProcW(window, message, wparam, lparam);
}
} // namespace

int main() {
	WNDCLASSEXW window_class{};
	window_class.cbSize = sizeof(window_class);
	window_class.lpfnWndProc = taker_procedure;
	window_class.hInstance = GetModuleHandleW(nullptr);
	window_class.lpszClassName = L"BelvarundForegroundTaker";
	RegisterClassExW(&window_class);
	HWND window = CreateWindowExW(0, window_class.lpszClassName, L"other process", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
			400, 300, 240, 160, nullptr, nullptr, window_class.hInstance, nullptr);
	if (window == nullptr) {
		return 1;
	}
	SetForegroundWindow(window);
	MSG message;
	while (GetMessageW(&message, nullptr, 0, 0) > 0) {
		TranslateMessage(&message);
		DispatchMessageW(&message);
	}
	return 0;
}
