#pragma once
#include "godot/uninitialized.hpp"
#include <cstdint>
#include <string>

namespace godot {
class StringName;

// The engine's String: one pointer-sized slot, its payload owned by the engine.
class String {
public:
	String();
	explicit String(internal::Uninitialized) {} // the caller constructs the slot through the engine
	String(const char *p_latin1); // each byte one Latin-1 character
	String(const char16_t *p_utf16); // NUL-terminated UTF-16
	String(const String &p_other);
	String(String &&p_other) noexcept;
	~String();
	String &operator=(const String &p_other);
	String &operator=(String &&p_other) noexcept;

	static String utf8(const char *p_text, int64_t p_bytes = -1);
	static String utf16(const char16_t *p_text, int64_t p_units);
	static String num_int64(int64_t p_value); // decimal

	int64_t length() const;
	bool is_empty() const { return length() == 0; }
	std::string utf8() const;
	std::u16string utf16() const; // without the terminator; embedded NULs kept
	std::string latin1() const;

	String operator+(const String &p_other) const;
	String operator+(const char *p_latin1) const;
	String &operator+=(const String &p_other);
	String &operator+=(const char *p_latin1);
	bool operator==(const String &p_other) const;
	bool operator!=(const String &p_other) const { return !(*this == p_other); }

	void *_native_ptr() { return &opaque; }
	const void *_native_ptr() const { return &opaque; }

private:
	void *opaque = nullptr;
};
String operator+(const char *p_latin1, const String &p_string);
} // namespace godot
