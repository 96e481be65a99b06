#pragma once
// OpenAL Soft's texts (device and HRTF names, vendor, version) are UTF-8; a library or a
// device that gives other bytes is read as Latin-1 instead, one character per byte.

namespace belvarund {

// Whether the NUL-terminated text is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(const char *p_text);

} // namespace belvarund
