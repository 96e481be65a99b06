#pragma once
// The basic Windows types that the Linux stand-ins share, with the x86-64 build's widths.
#include <cstdint>

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__ *;
using HMODULE = HINSTANCE__ *;
struct HWND__;
using HWND = HWND__ *;
using BOOL = std::int32_t;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using WCHAR = char16_t;
