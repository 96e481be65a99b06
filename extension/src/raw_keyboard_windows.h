#pragma once
// The Windows calls of RawKeyboard: the real API on Windows, and on other systems stand-ins
// that answer as a machine on which no window can be made.
#ifdef _WIN32
#include <windows.h>
namespace belvarund {
inline const WCHAR *const raw_keyboard_class_name = L"BelvarundRawKeyboard";
inline const WCHAR *const raw_keyboard_window_name = L"";
}
#else
#include "belvarund_platform/raw_keyboard_platform.h"
namespace belvarund {
inline const WCHAR *const raw_keyboard_class_name = u"BelvarundRawKeyboard";
inline const WCHAR *const raw_keyboard_window_name = u"";
}
#endif
