/*
 * Implements String and StringName as owners of one engine slot each. Constructors have the engine
 * build a value in the slot, destructors release it, and moves exchange slots so that both sides
 * stay valid. Text leaves the engine in two calls, one to measure and one to copy. Both classes
 * need value_types and the interface functions loaded before the first object is made, even an
 * empty one.
 */
#include "godot/string.hpp"

#include <cstring>
#include <utility>

#include "engine.hpp"
#include "godot/string_name.hpp"

namespace godot {
namespace {
using internal::value_types;

// Exchanging the pointers hands the values over without an engine call, and each slot still has
// exactly one owner.
void swap_slots(void *&p_a, void *&p_b) {
	std::swap(p_a, p_b);
}

std::u32string utf32_of(const String &p_string) {
	// A null buffer asks for the length alone; the second call then fills a buffer of that size.
	// The other text getters work the same way.
	const GDExtensionInt length = internal::gdextension_interface_string_to_utf32_chars(p_string._native_ptr(), nullptr, 0);
	std::u32string text(static_cast<size_t>(length), U'\0');
	if (length > 0) {
		internal::gdextension_interface_string_to_utf32_chars(p_string._native_ptr(), text.data(), length);
	}
	return text;
}
} // namespace

String::String() {
	value_types.string_new(&opaque, nullptr);
}

String::String(const char *p_latin1) {
	internal::gdextension_interface_string_new_with_latin1_chars(&opaque, p_latin1 != nullptr ? p_latin1 : "");
}

String::String(const char16_t *p_utf16) {
	GDExtensionInt units = 0;
	if (p_utf16 != nullptr) {
		// Counts 16-bit units and not characters, so a surrogate pair adds 2. A null pointer
		// leaves the count at 0 and gives an empty string.
		while (p_utf16[units] != 0) {
			units++;
		}
	}
	internal::gdextension_interface_string_new_with_utf16_chars_and_len2(&opaque, p_utf16 != nullptr ? p_utf16 : u"", units, true);
}

String::String(const String &p_other) {
	const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
	value_types.string_copy(&opaque, args);
}

String::String(String &&p_other) noexcept {
	// The slot must hold a valid empty string before the swap, because p_other receives it and
	// will destroy it later.
	value_types.string_new(&opaque, nullptr);
	swap_slots(opaque, p_other.opaque);
}

String::~String() {
	value_types.string_destroy(&opaque);
}

String &String::operator=(const String &p_other) {
	// Without this test, self-assignment would destroy the value and then copy from the dead slot.
	if (this != &p_other) {
		value_types.string_destroy(&opaque);
		const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
		value_types.string_copy(&opaque, args);
	}
	return *this;
}

String &String::operator=(String &&p_other) noexcept {
	// The old value moves into p_other and is released with it. Moving a string onto itself
	// changes nothing.
	swap_slots(opaque, p_other.opaque);
	return *this;
}

String String::utf8(const char *p_text, int64_t p_bytes) {
	if (p_text == nullptr) {
		return String();
	}
	// A negative byte count means the text ends at its first zero byte.
	if (p_bytes < 0) {
		p_bytes = static_cast<int64_t>(std::strlen(p_text));
	}
	// Leaves the slot unbuilt, since the engine function constructs in it; an empty string made
	// here first would never be released.
	String result{ internal::Uninitialized() };
	internal::gdextension_interface_string_new_with_utf8_chars_and_len2(&result.opaque, p_text, p_bytes);
	return result;
}

String String::utf16(const char16_t *p_text, int64_t p_units) {
	if (p_text == nullptr) {
		return String();
	}
	String result{ internal::Uninitialized() };
	internal::gdextension_interface_string_new_with_utf16_chars_and_len2(&result.opaque, p_text, p_units, true);
	return result;
}

String String::num_int64(int64_t p_value) {
	// The longest result, -9223372036854775808, takes 20 characters plus the terminator, so 24
	// bytes are enough.
	char digits[24];
	char *end = digits + sizeof(digits);
	char *cursor = end;
	*--cursor = '\0';
	// Work on the magnitude as unsigned so the most negative value needs no special case.
	uint64_t magnitude = p_value < 0 ? 0 - static_cast<uint64_t>(p_value) : static_cast<uint64_t>(p_value);
	// Digits are written from the back: -42 stores '2', then '4', then the sign in front. The body
	// runs once even for 0, which gives "0".
	do {
		*--cursor = static_cast<char>('0' + magnitude % 10);
		magnitude /= 10;
	} while (magnitude != 0);
	if (p_value < 0) {
		*--cursor = '-';
	}
	return String(cursor);
}

int64_t String::length() const {
	// Counts UTF-32 units, so a character outside the 16-bit range counts once here but as two
	// units in utf16().
	return internal::gdextension_interface_string_to_utf32_chars(&opaque, nullptr, 0);
}

std::string String::utf8() const {
	const GDExtensionInt bytes = internal::gdextension_interface_string_to_utf8_chars(&opaque, nullptr, 0);
	std::string text(static_cast<size_t>(bytes), '\0');
	if (bytes > 0) {
		internal::gdextension_interface_string_to_utf8_chars(&opaque, text.data(), bytes);
	}
	return text;
}

std::u16string String::utf16() const {
	const GDExtensionInt units = internal::gdextension_interface_string_to_utf16_chars(&opaque, nullptr, 0);
	std::u16string text(static_cast<size_t>(units), u'\0');
	if (units > 0) {
		internal::gdextension_interface_string_to_utf16_chars(&opaque, text.data(), units);
	}
	return text;
}

std::string String::latin1() const {
	const GDExtensionInt bytes = internal::gdextension_interface_string_to_latin1_chars(&opaque, nullptr, 0);
	std::string text(static_cast<size_t>(bytes), '\0');
	if (bytes > 0) {
		internal::gdextension_interface_string_to_latin1_chars(&opaque, text.data(), bytes);
	}
	return text;
}

String String::operator+(const String &p_other) const {
	String result(*this);
	result += p_other;
	return result;
}

String String::operator+(const char *p_latin1) const {
	String result(*this);
	result += p_latin1;
	return result;
}

String &String::operator+=(const String &p_other) {
	// Appending a string to itself reads from a separate copy, so the source does not change while
	// the target grows: "ab" becomes "abab".
	if (&p_other == this) {
		const String copy(p_other);
		internal::gdextension_interface_string_operator_plus_eq_string(&opaque, copy._native_ptr());
	} else {
		internal::gdextension_interface_string_operator_plus_eq_string(&opaque, p_other._native_ptr());
	}
	return *this;
}

String &String::operator+=(const char *p_latin1) {
	internal::gdextension_interface_string_operator_plus_eq_cstr(&opaque, p_latin1 != nullptr ? p_latin1 : "");
	return *this;
}

bool String::operator==(const String &p_other) const {
	// The lengths are compared first, so strings of different length are told apart without
	// copying their text.
	return length() == p_other.length() && utf32_of(*this) == utf32_of(p_other);
}

String operator+(const char *p_latin1, const String &p_string) {
	return String(p_latin1) + p_string;
}

StringName::StringName() {
	value_types.string_name_new(&opaque, nullptr);
}

StringName::StringName(const char *p_latin1) {
	// The false says that the characters are not static, so the engine does not rely on the
	// caller's buffer staying alive.
	internal::gdextension_interface_string_name_new_with_latin1_chars(&opaque, p_latin1 != nullptr ? p_latin1 : "", false);
}

StringName::StringName(const String &p_string) {
	const GDExtensionConstTypePtr args[1] = { p_string._native_ptr() };
	value_types.string_name_from_string(&opaque, args);
}

StringName::StringName(const StringName &p_other) {
	const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
	value_types.string_name_copy(&opaque, args);
}

StringName::StringName(StringName &&p_other) noexcept {
	// As with String, the source is left holding a valid empty name.
	value_types.string_name_new(&opaque, nullptr);
	swap_slots(opaque, p_other.opaque);
}

StringName::~StringName() {
	value_types.string_name_destroy(&opaque);
}

StringName &StringName::operator=(const StringName &p_other) {
	if (this != &p_other) {
		value_types.string_name_destroy(&opaque);
		const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
		value_types.string_name_copy(&opaque, args);
	}
	return *this;
}

StringName &StringName::operator=(StringName &&p_other) noexcept {
	swap_slots(opaque, p_other.opaque);
	return *this;
}

bool StringName::operator==(const StringName &p_other) const {
	// Compares the text of both names by converting each to a String, which costs far more than
	// comparing two pointers.
	return to_string() == p_other.to_string();
}

String StringName::to_string() const {
	String text{ internal::Uninitialized() };
	const GDExtensionConstTypePtr args[1] = { &opaque };
	// Builds the String directly in the unconstructed slot of text.
	value_types.string_from_string_name(text._native_ptr(), args);
	return text;
}
} // namespace godot
