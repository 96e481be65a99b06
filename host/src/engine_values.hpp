#pragma once
// The host's engine value types in their raw slots: Variant (24 bytes), String and StringName
// (one pointer), Dictionary and Array (one pointer), PackedByteArray (two pointers).
// Strings and byte arrays share their payload and un-share it before a write; Dictionary and
// Array payloads are shared by reference, as the engine's are.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "gdextension/engine_interface.h"

namespace host {
struct EngineObject;
}

namespace host::engine {

struct alignas(8) Var {
	uint32_t type;
	uint32_t pad;
	unsigned char data[16];
};
static_assert(sizeof(Var) == 24, "the engine Variant is 24 bytes");

struct StringPayload {
	std::atomic<int64_t> refs{1};
	std::u32string text;
};
struct NameEntry {
	std::u32string text;
	std::string utf8;
};
struct DictPayload {
	std::atomic<int64_t> refs{1};
	std::deque<std::pair<Var, Var>> entries; // deque: value pointers stay valid as entries are added
};
struct ArrayPayload {
	std::atomic<int64_t> refs{1};
	std::vector<Var> items;
};
struct BytesPayload {
	std::atomic<int64_t> refs{1};
	std::vector<uint8_t> bytes;
};

// Live payload counts (process-wide).
extern std::atomic<int64_t> live_strings, live_dictionaries, live_arrays, live_byte_arrays;

// Text encodings.
std::u32string from_utf8(const char *text, int64_t bytes); // bytes < 0: up to the NUL
std::u32string from_latin1(const char *text, int64_t bytes);
std::u32string from_utf16(const char16_t *text, int64_t units, bool little_endian_default);
std::string to_utf8(const std::u32string &text);
std::u16string to_utf16(const std::u32string &text);

// String slot.
void string_new(void *slot, std::u32string text);
void string_copy(void *slot, const void *src);
void string_destroy(void *slot);
const std::u32string &string_text(const void *slot);
std::u32string &string_writable(void *slot); // un-shares first
void string_assign(void *slot, std::u32string text); // slot holds a live String

// StringName slot: interned entries live for the whole process.
const NameEntry *intern(const std::u32string &text);
void string_name_new(void *slot, const std::u32string &text);
const std::u32string &string_name_text(const void *slot);
std::string string_name_utf8(const void *slot);

// Dictionary / Array / PackedByteArray slots.
void dict_new(void *slot);
void dict_copy(void *slot, const void *src);
void dict_destroy(void *slot);
// A Dictionary or Array slot always holds a payload in the engine, which dereferences it; the host
// refuses a null one (an unconstructed or destroyed value) and ends the test.
DictPayload &dict(void *slot);
const DictPayload &dict_const(const void *slot);
Var *dict_find(const void *slot, const Var &key);
Var &dict_index(void *slot, const Var &key); // inserts a nil entry when absent

void array_new(void *slot);
void array_copy(void *slot, const void *src);
void array_destroy(void *slot);
ArrayPayload &array(void *slot);
const ArrayPayload &array_const(const void *slot);

void bytes_new(void *slot);
void bytes_copy(void *slot, const void *src);
void bytes_destroy(void *slot);
const std::vector<uint8_t> &bytes_const(const void *slot);
std::vector<uint8_t> &bytes_writable(void *slot); // un-shares first

// Native values of a builtin type, at raw storage.
bool type_supported(uint32_t type);
void native_default(uint32_t type, void *dst); // uninit -> empty value
void native_copy(uint32_t type, void *dst, const void *src); // uninit dst
void native_destroy(uint32_t type, void *p);
bool has_destructor(uint32_t type);
size_t native_size(uint32_t type); // bytes of the native representation

// Variants.
void var_nil(void *v);
void var_copy(void *dst, const void *src); // uninit dst
void var_destroy(void *v);
void var_assign(void *dst, const void *src); // dst holds a live Variant
void var_from_native(void *dst, uint32_t type, const void *native); // uninit dst
void native_from_var(void *dst, uint32_t type, const void *var); // uninit dst, lenient conversion
inline uint32_t var_type(const void *v) { return static_cast<const Var *>(v)->type; }
inline void *var_native(void *v) { return static_cast<Var *>(v)->data; }
inline const void *var_native(const void *v) { return static_cast<const Var *>(v)->data; }
void var_from_object(void *dst, EngineObject *object); // takes a reference for RefCounted
EngineObject *var_object(const void *var); // the object of an OBJECT Variant

// Scalar helpers and conversions.
int64_t to_int(const void *var);
double to_float(const void *var);
bool booleanize(const void *var);
std::u32string stringify(const void *var);
int64_t string_to_int(const std::u32string &text); // the engine's String::to_int
double string_to_float(const std::u32string &text); // the engine's String::to_float
int64_t double_to_int(double d);

// Ends the test program: the library asked for something the engine would not survive (a null
// container slot), or for a conversion the host cannot make exactly as the engine makes it.
[[noreturn]] void refuse(const std::string &what);

// Equality as the engine's EQUAL operator (numbers across int/float, String with StringName).
bool var_equal(const void *a, const void *b);
// Exact: same type and bits (floats bitwise), containers element by element.
bool var_identical(const void *a, const void *b);

} // namespace host::engine
