#pragma once
// The Windows calls of ScreenReader: the real API on Windows, and on other systems the
// stand-ins that answer as a Windows machine without a screen reader would.
#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#define BELVARUND_WIDE(text) L##text
#else
#include "belvarund_platform/screen_reader_platform.h"
#define BELVARUND_WIDE(text) u##text
#endif

namespace belvarund {
// Our UTF-16 strings as the wide strings the API takes (both are 16-bit units on Windows).
inline const WCHAR *as_wide(const char16_t *text) {
	return reinterpret_cast<const WCHAR *>(text);
}
inline WCHAR *as_wide(char16_t *text) {
	return reinterpret_cast<WCHAR *>(text);
}
} // namespace belvarund
