#pragma once
// A script value as the engine holds it: an engine Variant owned by the test.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gdextension/engine_interface.h"

namespace host {

using VariantType = GDExtensionVariantType;
using Bytes = std::vector<uint8_t>;

struct Vector3 {
	float x = 0.0f, y = 0.0f, z = 0.0f;
};
// Bit for bit, so negative zero and NaN payloads count.
bool same_bits(const Vector3 &a, const Vector3 &b);

class Object;

// Owns one engine Variant (24 bytes, the host's own layout: type tag at offset 0, the
// value's native representation at offset 8). Copies share payloads as the engine does.
class Value {
public:
	Value(); // nil
	Value(bool b);
	template <typename T, typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value, int>::type = 0>
	Value(T i) : Value(static_cast<int64_t>(i), int_tag{}) {}
	Value(double d);
	Value(float f); // widened exactly
	Value(const char *utf8);
	Value(const std::string &utf8);
	Value(const Vector3 &v);
	Value(const Bytes &bytes); // PACKED_BYTE_ARRAY
	Value(const Object &object); // OBJECT; takes a reference like the engine's Variant

	static Value bool_byte(uint8_t raw); // BOOL whose byte is exactly `raw` (e.g. 2)
	static Value string_name(const std::string &utf8);
	static Value array(const std::vector<Value> &items);
	static Value dictionary(const std::vector<std::pair<Value, Value>> &entries); // ordered
	static Value default_of(VariantType type); // the type's empty value (nil for types the host lacks)
	// Adopts a constructed engine Variant (its 24 bytes are moved in; the source is left nil).
	static Value adopt(void *engine_variant);
	static Value copy_of(const void *engine_variant); // a copy of an engine Variant

	Value(const Value &other);
	Value(Value &&other) noexcept;
	Value &operator=(const Value &other);
	Value &operator=(Value &&other) noexcept;
	~Value();

	VariantType type() const;
	bool is_nil() const { return type() == GDEXTENSION_VARIANT_TYPE_NIL; }

	// Typed reads; each converts with the engine's lenient conversion when the type differs.
	bool as_bool() const;
	uint8_t raw_bool_byte() const; // the stored byte of a BOOL
	int64_t as_int() const;
	double as_float() const;
	std::string as_string() const; // UTF-8; STRING and STRING_NAME as stored, other types stringified
	Vector3 as_vector3() const;
	Bytes as_bytes() const;
	std::vector<Value> as_array() const;
	std::vector<std::pair<Value, Value>> as_dictionary() const;

	// Container helpers (Dictionary: entries; Array and PackedByteArray: elements; String: characters).
	size_t size() const;
	bool has(const Value &key) const; // Dictionary
	Value get(const Value &key) const; // Dictionary; nil when absent
	std::vector<std::string> keys() const; // Dictionary keys as text, in order

	Value convert(VariantType to) const; // the engine's conversion to `to`
	std::string to_text() const; // the engine's stringify

	// Exact structural equality: same type, same bits (floats bitwise), containers element-wise.
	bool operator==(const Value &other) const;
	bool operator!=(const Value &other) const { return !(*this == other); }

	// The engine Variant, for calls that take Variant pointers.
	void *variant() { return storage_; }
	const void *variant() const { return storage_; }
	// The value's native representation (what a pointer call reads or writes): the bool byte,
	// int64, double, 12-byte vector, or the String/StringName/Dictionary/Array/PackedByteArray slot.
	void *native() { return storage_ + 8; }
	const void *native() const { return storage_ + 8; }

private:
	struct int_tag {};
	Value(int64_t i, int_tag);
	alignas(8) unsigned char storage_[24];
};

// Reads an engine String / StringName slot (e.g. one that a record of the library points at).
std::string read_string(const void *string_slot);
std::string read_string_name(const void *string_name_slot);

void PrintTo(const Value &value, std::ostream *os); // gtest prints values as the engine would
void PrintTo(const Vector3 &value, std::ostream *os);

// Engine-side value statistics: live payloads of each reference-counted kind, for leak checks.
struct ValueStats {
	int64_t strings = 0;
	int64_t dictionaries = 0;
	int64_t arrays = 0;
	int64_t byte_arrays = 0;
	bool operator==(const ValueStats &o) const {
		return strings == o.strings && dictionaries == o.dictionaries && arrays == o.arrays && byte_arrays == o.byte_arrays;
	}
	bool operator!=(const ValueStats &o) const { return !(*this == o); }
};
ValueStats live_values();
void PrintTo(const ValueStats &stats, std::ostream *os);

} // namespace host
