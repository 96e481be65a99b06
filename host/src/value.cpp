/*
 * Holds one engine variant in place inside each Value and gives C++ code constructors, readers and
 * comparisons over it. Constructors write a type tag and a matching payload into storage_, and the
 * destructor hands both to var_destroy. Copies go through var_copy, while moves and adopt take the
 * raw bytes and set the source to nil, so a payload keeps a single owner. Readers either look at
 * the payload directly or go through convert, which leaves the engine's lenient rules to
 * native_from_var. At the end, live_values reads the engine side's counts of live payloads.
 */
#include "host/value.hpp"

#include <cstring>
#include <ostream>

#include "engine_values.hpp"
#include "host/engine_host.hpp"

namespace host {
using namespace engine;

// A bitwise test differs from == on floats: 0.0 and -0.0 do not match, while a NaN matches the
// same NaN.
bool same_bits(const Vector3 &a, const Vector3 &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Value::Value() { var_nil(storage_); }

Value::Value(bool b) {
	uint8_t byte = b ? 1 : 0;
	var_from_native(storage_, GDEXTENSION_VARIANT_TYPE_BOOL, &byte);
}

Value::Value(int64_t i, int_tag) { var_from_native(storage_, GDEXTENSION_VARIANT_TYPE_INT, &i); }

Value::Value(double d) { var_from_native(storage_, GDEXTENSION_VARIANT_TYPE_FLOAT, &d); }

Value::Value(float f) : Value(static_cast<double>(f)) {}

// A null pointer gives an empty String value, not nil.
Value::Value(const char *utf8) : Value(std::string(utf8 ? utf8 : "")) {}

Value::Value(const std::string &utf8) {
	var_nil(storage_);
	// Tag and payload are set by hand here and must agree, because readers such as stringify
	// choose how to interpret the payload from the tag alone.
	reinterpret_cast<Var *>(storage_)->type = GDEXTENSION_VARIANT_TYPE_STRING;
	string_new(native(), from_utf8(utf8.data(), static_cast<int64_t>(utf8.size())));
}

Value::Value(const Vector3 &v) {
	float f[3] = {v.x, v.y, v.z};
	var_from_native(storage_, GDEXTENSION_VARIANT_TYPE_VECTOR3, f);
}

Value::Value(const Bytes &bytes) {
	var_nil(storage_);
	reinterpret_cast<Var *>(storage_)->type = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
	bytes_new(native());
	if (!bytes.empty())
		bytes_writable(native()) = bytes;
}

Value::Value(const Object &object) { var_from_object(storage_, static_cast<EngineObject *>(object.engine_object())); }

// Keeps a bool byte other than 0 or 1. With raw 2, as_bool() is true and raw_bool_byte() is 2, yet
// the value does not equal Value(true), since operator== compares the byte itself.
Value Value::bool_byte(uint8_t raw) {
	Value v(false);
	*static_cast<uint8_t *>(v.native()) = raw;
	return v;
}

Value Value::string_name(const std::string &utf8) {
	Value v;
	reinterpret_cast<Var *>(v.storage_)->type = GDEXTENSION_VARIANT_TYPE_STRING_NAME;
	string_name_new(v.native(), from_utf8(utf8.data(), static_cast<int64_t>(utf8.size())));
	return v;
}

Value Value::array(const std::vector<Value> &items) {
	Value v = default_of(GDEXTENSION_VARIANT_TYPE_ARRAY);
	for (const Value &item : items) {
		Var copy;
		// Each element gets a copy made by var_copy, which then belongs to the array; the caller's
		// items stay as they were.
		var_copy(&copy, item.variant());
		engine::array(v.native()).items.push_back(copy);
	}
	return v;
}

Value Value::dictionary(const std::vector<std::pair<Value, Value>> &entries) {
	Value v = default_of(GDEXTENSION_VARIANT_TYPE_DICTIONARY);
	for (const auto &e : entries)
		var_assign(&dict_index(v.native(), *static_cast<const Var *>(e.first.variant())), e.second.variant());
	return v;
}

Value Value::default_of(VariantType type) {
	Value v;
	// Nil, Object and unsupported types all come back as nil, so a caller must check type() before
	// using the payload as the type it asked for.
	if (type == GDEXTENSION_VARIANT_TYPE_NIL || type == GDEXTENSION_VARIANT_TYPE_OBJECT || !type_supported(type))
		return v;
	reinterpret_cast<Var *>(v.storage_)->type = type;
	native_default(type, v.native());
	return v;
}

Value Value::adopt(void *engine_variant) {
	Value v;
	// The bytes are taken over without a copy, which loses nothing because v is still nil. Setting
	// the source to nil afterwards keeps the payload from being destroyed twice.
	std::memcpy(v.storage_, engine_variant, sizeof v.storage_);
	var_nil(engine_variant);
	return v;
}

Value Value::copy_of(const void *engine_variant) {
	Value v;
	if (engine_variant)
		var_copy(v.storage_, engine_variant);
	return v;
}

Value::Value(const Value &other) { var_copy(storage_, other.storage_); }

Value::Value(Value &&other) noexcept {
	// A bytewise move is valid only while no payload holds a pointer into its own storage; a new
	// payload kind must keep to that.
	std::memcpy(storage_, other.storage_, sizeof storage_);
	var_nil(other.storage_);
}

Value &Value::operator=(const Value &other) {
	var_assign(storage_, other.storage_);
	return *this;
}

Value &Value::operator=(Value &&other) noexcept {
	// Without this check a self-move would destroy the payload and then copy its dead bytes back.
	if (this != &other) {
		var_destroy(storage_);
		std::memcpy(storage_, other.storage_, sizeof storage_);
		var_nil(other.storage_);
	}
	return *this;
}

Value::~Value() { var_destroy(storage_); }

VariantType Value::type() const { return VariantType(var_type(storage_)); }

bool Value::as_bool() const { return booleanize(storage_); }

uint8_t Value::raw_bool_byte() const {
	return type() == GDEXTENSION_VARIANT_TYPE_BOOL ? *static_cast<const uint8_t *>(native()) : (as_bool() ? 1 : 0);
}

int64_t Value::as_int() const { return to_int(storage_); }

double Value::as_float() const { return to_float(storage_); }

std::string Value::as_string() const {
	if (type() == GDEXTENSION_VARIANT_TYPE_STRING)
		return to_utf8(string_text(native()));
	if (type() == GDEXTENSION_VARIANT_TYPE_STRING_NAME)
		return string_name_utf8(native());
	// Other types give their display text: the integer 5 becomes "5" and nil becomes "<null>".
	return to_text();
}

Vector3 Value::as_vector3() const {
	Vector3 v;
	// No conversion is tried; any other type leaves v as Vector3's default construction made it.
	if (type() == GDEXTENSION_VARIANT_TYPE_VECTOR3)
		std::memcpy(&v, native(), sizeof v);
	return v;
}

Bytes Value::as_bytes() const {
	// An Array converts element by element, keeping the low eight bits, so [1, 256] gives bytes 1
	// and 0. Types other than Array and PackedByteArray give no bytes.
	Value b = convert(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	return bytes_const(b.native());
}

std::vector<Value> Value::as_array() const {
	std::vector<Value> out;
	// A PackedByteArray arrives as an array of integers, and any other non-array type as an empty
	// one, so an empty result does not prove the value was an array.
	Value a = convert(GDEXTENSION_VARIANT_TYPE_ARRAY);
	for (const Var &item : array_const(a.native()).items) {
		Var copy;
		var_copy(&copy, &item);
		out.push_back(adopt(&copy));
	}
	return out;
}

std::vector<std::pair<Value, Value>> Value::as_dictionary() const {
	std::vector<std::pair<Value, Value>> out;
	if (type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY)
		return out;
	for (const auto &e : dict_const(native()).entries) {
		Var k, v;
		var_copy(&k, &e.first);
		var_copy(&v, &e.second);
		out.emplace_back(adopt(&k), adopt(&v));
	}
	return out;
}

size_t Value::size() const {
	switch (type()) {
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return dict_const(native()).entries.size();
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return array_const(native()).items.size();
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return bytes_const(native()).size();
		// Counts code points, not UTF-8 bytes: "é" has size 1 while as_string() returns two bytes.
		// A StringName falls to the default and gives 0.
		case GDEXTENSION_VARIANT_TYPE_STRING: return string_text(native()).size();
		default: return 0;
	}
}

bool Value::has(const Value &key) const {
	return type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && dict_find(native(), *static_cast<const Var *>(key.variant()));
}

// A missing key, a stored nil and a value that is no dictionary all return nil; has() tells the
// first two apart. The result is a copy of the entry.
Value Value::get(const Value &key) const {
	if (type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY)
		return Value();
	const Var *found = dict_find(native(), *static_cast<const Var *>(key.variant()));
	if (!found)
		return Value();
	Var copy;
	var_copy(&copy, found);
	return adopt(&copy);
}

std::vector<std::string> Value::keys() const {
	std::vector<std::string> out;
	// Keys are flattened to text, so the integer key 1 and the String key "1" both read "1".
	for (const auto &e : as_dictionary())
		out.push_back(e.first.as_string());
	return out;
}

Value Value::convert(VariantType to) const {
	if (to == type())
		return *this;
	Value v;
	if (to == GDEXTENSION_VARIANT_TYPE_NIL || !type_supported(to))
		return v;
	Var converted;
	// native_from_var writes just the payload, so the tag is set here by hand to make a whole
	// variant that adopt can take over.
	var_nil(&converted);
	converted.type = to;
	native_from_var(converted.data, to, storage_);
	if (to == GDEXTENSION_VARIANT_TYPE_OBJECT) { // the conversion gives a bare pointer; the Value holds a reference
		EngineObject *o;
		std::memcpy(&o, converted.data, sizeof o);
		// The raw variant is neither adopted nor destroyed on this path: it never took a
		// reference, so giving one back would upset the object's count.
		var_from_object(v.storage_, o);
		return v;
	}
	return adopt(&converted);
}

std::string Value::to_text() const { return to_utf8(stringify(storage_)); }

// Strict equality: the integer 1 and the float 1.0 differ, and so do 0.0 and -0.0.
bool Value::operator==(const Value &other) const { return var_identical(storage_, other.storage_); }

std::string read_string(const void *slot) { return slot ? to_utf8(string_text(slot)) : std::string(); }
std::string read_string_name(const void *slot) { return slot ? string_name_utf8(slot) : std::string(); }

void PrintTo(const Value &value, std::ostream *os) {
	*os << value.to_text() << " (type " << static_cast<int>(value.type()) << ")";
}

void PrintTo(const Vector3 &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

ValueStats live_values() {
	// The counters are loaded one after another, so the figures are a single snapshot only while
	// no other thread creates or destroys values.
	ValueStats s;
	s.strings = live_strings.load();
	s.dictionaries = live_dictionaries.load();
	s.arrays = live_arrays.load();
	s.byte_arrays = live_byte_arrays.load();
	return s;
}

void PrintTo(const ValueStats &s, std::ostream *os) {
	*os << "{strings " << s.strings << ", dictionaries " << s.dictionaries << ", arrays " << s.arrays
		<< ", byte arrays " << s.byte_arrays << "}";
}

} // namespace host
