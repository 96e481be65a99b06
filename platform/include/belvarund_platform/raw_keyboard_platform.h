#pragma once
// Stand-ins for the Windows calls of RawKeyboard on the Linux test vehicle. They answer as a
// system on which no window can be created: RawKeyboard's start fails, so the object stays
// idle, and nothing else is ever reached with a real window. The records have the field
// layout of the x86-64 Windows build, so that code sized for them compiles unchanged.
#include <cstdint>

#include "belvarund_platform/windows_types.h"

struct HMENU__;
using HMENU = HMENU__ *;
struct HRAWINPUT__;
using HRAWINPUT = HRAWINPUT__ *;
using HANDLE = void *;
using HICON = void *;
using HCURSOR = void *;
using HBRUSH = void *;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using ATOM = std::uint16_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
#define CALLBACK
using WNDPROC = LRESULT(CALLBACK *)(HWND, UINT, WPARAM, LPARAM);

inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr UINT WM_INPUT = 0x00FF;
inline constexpr UINT RID_INPUT = 0x10000003;
inline constexpr DWORD RIM_TYPEKEYBOARD = 1;
inline constexpr DWORD RIDEV_REMOVE = 0x1;
inline constexpr DWORD RIDEV_INPUTSINK = 0x100;

struct WNDCLASSEXW {
	UINT cbSize;
	UINT style;
	WNDPROC lpfnWndProc;
	int cbClsExtra;
	int cbWndExtra;
	HINSTANCE hInstance;
	HICON hIcon;
	HCURSOR hCursor;
	HBRUSH hbrBackground;
	const WCHAR *lpszMenuName;
	const WCHAR *lpszClassName;
	HICON hIconSm;
};

struct RAWINPUTDEVICE {
	USHORT usUsagePage;
	USHORT usUsage;
	DWORD dwFlags;
	HWND hwndTarget;
};

struct RAWINPUTHEADER {
	DWORD dwType;
	DWORD dwSize;
	HANDLE hDevice;
	WPARAM wParam;
};

struct RAWKEYBOARD {
	USHORT MakeCode;
	USHORT Flags;
	USHORT Reserved;
	USHORT VKey;
	UINT Message;
	ULONG ExtraInformation;
};

struct RAWMOUSE { // only its size matters here: it is the largest member of the record
	USHORT usFlags;
	ULONG ulButtons;
	ULONG ulRawButtons;
	LONG lLastX;
	LONG lLastY;
	ULONG ulExtraInformation;
};

struct RAWINPUT {
	RAWINPUTHEADER header;
	union {
		RAWMOUSE mouse;
		RAWKEYBOARD keyboard;
	} data;
};

// Module and window class: there is no window station, so no class and no window.
inline HMODULE GetModuleHandleW(const WCHAR *) { return nullptr; }
inline ATOM RegisterClassExW(const WNDCLASSEXW *) { return 0; }
inline BOOL UnregisterClassW(const WCHAR *, HINSTANCE) { return 0; }
inline HWND CreateWindowExW(DWORD, const WCHAR *, const WCHAR *, DWORD, int, int, int, int, HWND, HMENU,
		HINSTANCE, void *) {
	return nullptr;
}
inline BOOL DestroyWindow(HWND) { return 0; }
inline LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }
inline LONG_PTR SetWindowLongPtrW(HWND, int, LONG_PTR) { return 0; }
inline LONG_PTR GetWindowLongPtrW(HWND, int) { return 0; }
inline LRESULT SendMessageW(HWND, UINT, WPARAM, LPARAM) { return 0; }
inline HWND GetFocus() { return nullptr; }

// Raw Input: registration fails, the process has none, and no event can be read.
inline BOOL RegisterRawInputDevices(const RAWINPUTDEVICE *, UINT, UINT) { return 0; }
inline UINT GetRegisteredRawInputDevices(RAWINPUTDEVICE *, UINT *count, UINT) {
	*count = 0;
	return 0;
}
inline UINT GetRawInputData(HRAWINPUT, UINT, void *, UINT *, UINT) { return ~0u; }

// Keyboard state: every key is up.
inline SHORT GetAsyncKeyState(int) { return 0; }

// Foreground: no window is the foreground window.
inline HWND GetForegroundWindow() { return nullptr; }
inline DWORD GetWindowThreadProcessId(HWND, DWORD *) { return 0; }
inline DWORD GetCurrentProcessId() { return 1; }
inline DWORD GetCurrentThreadId() { return 1; }
