// String, StringName and the container index operators.
#include <cstring>

#include "engine_values.hpp"
#include "host_state.hpp"
#include "interface_table.hpp"

namespace host {
using namespace engine;

namespace {
// Implements the text and container half of the interface table. Incoming text in any encoding is
// decoded to UTF-32 and stored through string_new or string_name_new; outgoing text is encoded and
// copied by write_units. The index functions return pointers straight into a container's storage,
// or null when the index is out of range, so such a pointer must not be used after the container
// has changed size. Nothing here locks or keeps state of its own.
std::u32string from_utf32(const char32_t *text, int64_t count) {
	std::u32string out;
	if (!text)
		return out;
	if (count < 0) { // up to the terminator
		for (const char32_t *p = text; *p; p++)
			out.push_back(*p);
		return out;
	}
	// An explicit count is taken as it is: zeros inside the text are kept, and 0 gives an empty
	// string.
	return std::u32string(text, text + count);
}

// A length of -1 means the text runs to its terminator. In all the functions of this group d is
// uninitialized storage, so a string is constructed there and nothing old is released.
void new_latin1(GDExtensionUninitializedStringPtr d, const char *s) { string_new(d, from_latin1(s, -1)); }
void new_utf8(GDExtensionUninitializedStringPtr d, const char *s) { string_new(d, from_utf8(s, -1)); }
// The last argument selects little-endian units; only new_utf16_len2 lets the caller choose.
void new_utf16(GDExtensionUninitializedStringPtr d, const char16_t *s) { string_new(d, from_utf16(s, -1, true)); }
void new_utf32(GDExtensionUninitializedStringPtr d, const char32_t *s) { string_new(d, from_utf32(s, -1)); }
void new_latin1_len(GDExtensionUninitializedStringPtr d, const char *s, GDExtensionInt n) { string_new(d, from_latin1(s, n)); }
void new_utf8_len(GDExtensionUninitializedStringPtr d, const char *s, GDExtensionInt n) { string_new(d, from_utf8(s, n)); }
// Does the same as new_utf8_len but reports a status, which is always 0 here, even if the decoder
// met malformed text.
GDExtensionInt new_utf8_len2(GDExtensionUninitializedStringPtr d, const char *s, GDExtensionInt n) {
	string_new(d, from_utf8(s, n));
	return 0;
}
void new_utf16_len(GDExtensionUninitializedStringPtr d, const char16_t *s, GDExtensionInt n) {
	string_new(d, from_utf16(s, n, true));
}
GDExtensionInt new_utf16_len2(GDExtensionUninitializedStringPtr d, const char16_t *s, GDExtensionInt n, GDExtensionBool le) {
	string_new(d, from_utf16(s, n, le != 0));
	return 0;
}
void new_utf32_len(GDExtensionUninitializedStringPtr d, const char32_t *s, GDExtensionInt n) { string_new(d, from_utf32(s, n)); }

// The to_*_chars contract: the full length is returned, at most `max` units are written, never a NUL.
template <typename Unit, typename Text>
GDExtensionInt write_units(const Text &units, Unit *out, GDExtensionInt max) {
	// A null buffer or a limit of 0 turns the call into a pure measurement, so callers can ask for
	// the length, allocate, and call again. For six units and a limit of 4, four are written and 6
	// is returned. Callers wanting a terminator must add it themselves.
	if (out && max > 0) {
		size_t n = units.size() < static_cast<size_t>(max) ? units.size() : static_cast<size_t>(max);
		for (size_t i = 0; i < n; i++)
			out[i] = static_cast<Unit>(units[i]);
	}
	return static_cast<GDExtensionInt>(units.size());
}
GDExtensionInt to_latin1_chars(GDExtensionConstStringPtr s, char *out, GDExtensionInt max) {
	std::string latin1;
	// Each code point gives exactly one byte, so the length equals that of the string. U+00E9
	// becomes byte E9, while U+20AC does not fit and becomes '?'.
	for (char32_t c : string_text(s))
		latin1.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
	return write_units(latin1, out, max);
}
GDExtensionInt to_utf8_chars(GDExtensionConstStringPtr s, char *out, GDExtensionInt max) {
	return write_units(to_utf8(string_text(s)), out, max);
}
GDExtensionInt to_utf16_chars(GDExtensionConstStringPtr s, char16_t *out, GDExtensionInt max) {
	// Lengths count 16-bit units, not characters: U+1F600 takes a surrogate pair and counts as 2.
	return write_units(to_utf16(string_text(s)), out, max);
}
GDExtensionInt to_utf32_chars(GDExtensionConstStringPtr s, char32_t *out, GDExtensionInt max) {
	return write_units(string_text(s), out, max);
}

char32_t *string_index(GDExtensionStringPtr s, GDExtensionInt i) {
	// The comparison is > and not >=, so a string of length 3 accepts indices 0 to 3 and refuses
	// 4.
	if (i < 0 || static_cast<size_t>(i) > string_text(s).size())
		return nullptr;
	// Element 0 can be addressed even in an empty string, because std::u32string keeps a
	// terminator at its end.
	return &string_writable(s)[0] + i; // index == length is the terminator slot
}
const char32_t *string_index_const(GDExtensionConstStringPtr s, GDExtensionInt i) {
	// Shared by all empty strings, so index 0 still points to a readable zero without asking for
	// writable storage.
	static const char32_t terminator = 0;
	const std::u32string &t = string_text(s);
	if (i < 0 || static_cast<size_t>(i) > t.size())
		return nullptr;
	return t.empty() ? &terminator : t.c_str() + i;
}

void plus_eq_string(GDExtensionStringPtr s, GDExtensionConstStringPtr b) {
	// The copy is made before the target is opened for writing, so appending "ab" to itself gives
	// "abab". An empty tail leaves the target untouched.
	std::u32string tail = string_text(b); // b may be s itself
	if (!tail.empty())
		string_writable(s) += tail;
}
void plus_eq_cstr(GDExtensionStringPtr s, const char *b) {
	// The bytes are read as Latin-1, so UTF-8 text passed here would become one character per
	// byte.
	std::u32string tail = from_latin1(b, -1);
	if (!tail.empty())
		string_writable(s) += tail;
}
// Adds the character unconditionally; a zero becomes part of the text and counts in its length.
void plus_eq_char(GDExtensionStringPtr s, char32_t c) { string_writable(s).push_back(c); }
void plus_eq_c32str(GDExtensionStringPtr s, const char32_t *b) {
	std::u32string tail = from_utf32(b, -1);
	if (!tail.empty())
		string_writable(s) += tail;
}
GDExtensionInt string_resize(GDExtensionStringPtr s, GDExtensionInt size) {
	// A negative size returns a non-zero code and leaves the string as it was.
	if (size < 0)
		return 31;
	// The size counts the terminator, as the engine's does.
	std::u32string &t = string_writable(s);
	// Size 4 gives three characters, and both 0 and 1 give an empty string. Growth is filled with
	// zero characters, which the caller can then overwrite through string_index.
	t.resize(size > 0 ? static_cast<size_t>(size - 1) : 0);
	return 0;
}

// The flag in the third argument is ignored; the name is built from the decoded text either way.
void name_latin1(GDExtensionUninitializedStringNamePtr d, const char *s, GDExtensionBool) {
	string_name_new(d, from_latin1(s, -1));
}
void name_utf8(GDExtensionUninitializedStringNamePtr d, const char *s) { string_name_new(d, from_utf8(s, -1)); }
void name_utf8_len(GDExtensionUninitializedStringNamePtr d, const char *s, GDExtensionInt n) {
	string_name_new(d, from_utf8(s, n));
}

uint8_t *bytes_index(GDExtensionTypePtr p, GDExtensionInt i) {
	// Unlike strings, byte arrays have no terminator slot, so an index equal to the size is
	// refused. The range is tested on the read-only view, so a bad index never asks for writable
	// storage.
	if (i < 0 || static_cast<size_t>(i) >= bytes_const(p).size())
		return nullptr;
	return bytes_writable(p).data() + i;
}
const uint8_t *bytes_index_const(GDExtensionConstTypePtr p, GDExtensionInt i) {
	const auto &b = bytes_const(p);
	if (i < 0 || static_cast<size_t>(i) >= b.size())
		return nullptr;
	return b.data() + i;
}

GDExtensionVariantPtr array_index(GDExtensionTypePtr p, GDExtensionInt i) {
	if (i < 0 || static_cast<size_t>(i) >= array_const(p).items.size())
		return nullptr;
	// The element itself is returned, not a copy, so writes through the pointer change the array.
	return &array(p).items[static_cast<size_t>(i)];
}
GDExtensionVariantPtr array_index_const(GDExtensionConstTypePtr p, GDExtensionInt i) {
	// The interface hands out a writable element pointer even for a const array, so both lookups
	// can share one body.
	return array_index(const_cast<GDExtensionTypePtr>(p), i);
}
void array_ref(GDExtensionTypePtr self, GDExtensionConstTypePtr from) {
	// Destroying the slot first would lose the contents that are about to be copied when both
	// arguments are the same slot.
	if (self == from)
		return;
	// self must hold a live array, since its old value is released before the new one is put in
	// its place.
	array_destroy(self);
	array_copy(self, from);
}
// Accepts the request and does nothing, so the call places no restriction on what the array may
// hold. dictionary_set_typed does the same for keys and values.
void array_set_typed(GDExtensionTypePtr, GDExtensionVariantType, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr) {}

GDExtensionVariantPtr dictionary_index(GDExtensionTypePtr p, GDExtensionConstVariantPtr key) {
	return &dict_index(p, *static_cast<const Var *>(key));
}
GDExtensionVariantPtr dictionary_index_const(GDExtensionConstTypePtr p, GDExtensionConstVariantPtr key) {
	// The const form searches without going through dict_index. A missing key is reported and
	// gives null, so the caller has to check the result.
	Var *v = dict_find(p, *static_cast<const Var *>(key));
	if (!v)
		engine_error("Dictionary has no such key (const index).", "dictionary_operator_index_const");
	return v;
}
void dictionary_set_typed(GDExtensionTypePtr, GDExtensionVariantType, GDExtensionConstStringNamePtr,
		GDExtensionConstVariantPtr, GDExtensionVariantType, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr) {}
} // namespace

// Fills the caller's table by interface name; a name that is already present is overwritten. As fn
// hides the signatures, each function must match the interface type of its key exactly.
void add_string_functions(FunctionTable &t) {
	t["string_new_with_latin1_chars"] = fn(&new_latin1);
	t["string_new_with_utf8_chars"] = fn(&new_utf8);
	t["string_new_with_utf16_chars"] = fn(&new_utf16);
	t["string_new_with_utf32_chars"] = fn(&new_utf32);
	t["string_new_with_latin1_chars_and_len"] = fn(&new_latin1_len);
	t["string_new_with_utf8_chars_and_len"] = fn(&new_utf8_len);
	t["string_new_with_utf8_chars_and_len2"] = fn(&new_utf8_len2);
	t["string_new_with_utf16_chars_and_len"] = fn(&new_utf16_len);
	t["string_new_with_utf16_chars_and_len2"] = fn(&new_utf16_len2);
	t["string_new_with_utf32_chars_and_len"] = fn(&new_utf32_len);
	t["string_to_latin1_chars"] = fn(&to_latin1_chars);
	t["string_to_utf8_chars"] = fn(&to_utf8_chars);
	t["string_to_utf16_chars"] = fn(&to_utf16_chars);
	t["string_to_utf32_chars"] = fn(&to_utf32_chars);
	t["string_operator_index"] = fn(&string_index);
	t["string_operator_index_const"] = fn(&string_index_const);
	t["string_operator_plus_eq_string"] = fn(&plus_eq_string);
	t["string_operator_plus_eq_cstr"] = fn(&plus_eq_cstr);
	t["string_operator_plus_eq_char"] = fn(&plus_eq_char);
	t["string_operator_plus_eq_c32str"] = fn(&plus_eq_c32str);
	t["string_resize"] = fn(&string_resize);
	t["string_name_new_with_latin1_chars"] = fn(&name_latin1);
	t["string_name_new_with_utf8_chars"] = fn(&name_utf8);
	t["string_name_new_with_utf8_chars_and_len"] = fn(&name_utf8_len);
	t["packed_byte_array_operator_index"] = fn(&bytes_index);
	t["packed_byte_array_operator_index_const"] = fn(&bytes_index_const);
	t["array_operator_index"] = fn(&array_index);
	t["array_operator_index_const"] = fn(&array_index_const);
	t["array_ref"] = fn(&array_ref);
	t["array_set_typed"] = fn(&array_set_typed);
	t["dictionary_operator_index"] = fn(&dictionary_index);
	t["dictionary_operator_index_const"] = fn(&dictionary_index_const);
	t["dictionary_set_typed"] = fn(&dictionary_set_typed);
}

} // namespace host
