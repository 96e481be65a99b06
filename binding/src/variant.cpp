/*
 * Wraps the engine's Variant as 24 bytes of storage that the engine builds, copies and destroys.
 * Typed constructors go through value_types.from_type and the conversion operators through
 * value_types.to_type, both indexed by variant type, so those tables must be loaded first.
 * Narrower C++ numbers pass through int64_t or double, the widths the engine's conversions use.
 * Each object owns its content, and moves swap the bytes.
 */
#include "godot/variant.hpp"

#include <cstring>
#include <utility>

#include "engine.hpp"
#include "godot/array.hpp"
#include "godot/dictionary.hpp"
#include "godot/packed_byte_array.hpp"
#include "godot/string.hpp"
#include "godot/string_name.hpp"
#include "godot/type_info.hpp"

namespace godot {
namespace {
using internal::value_types;

// Taking arrays by reference makes the compiler check the size of 24. Ownership travels with the
// bytes, so no engine copy or destroy is needed.
void swap_slots(uint8_t (&p_a)[24], uint8_t (&p_b)[24]) {
	uint8_t held[24];
	std::memcpy(held, p_a, sizeof(held));
	std::memcpy(p_a, p_b, sizeof(held));
	std::memcpy(p_b, held, sizeof(held));
}
} // namespace

Variant::Variant() {
	internal::gdextension_interface_variant_new_nil(opaque);
}

Variant::Variant(const Variant &p_other) {
	internal::gdextension_interface_variant_new_copy(opaque, p_other.opaque);
}

Variant::Variant(Variant &&p_other) noexcept {
	// Gives p_other a valid nil to hold after the swap, so its destructor has something to
	// destroy.
	internal::gdextension_interface_variant_new_nil(opaque);
	swap_slots(opaque, p_other.opaque);
}

Variant::~Variant() {
	internal::gdextension_interface_variant_destroy(opaque);
}

Variant &Variant::operator=(const Variant &p_other) {
	// Copying onto itself would otherwise read storage that was destroyed just before.
	if (this != &p_other) {
		internal::gdextension_interface_variant_destroy(opaque);
		internal::gdextension_interface_variant_new_copy(opaque, p_other.opaque);
	}
	return *this;
}

Variant &Variant::operator=(Variant &&p_other) noexcept {
	if (this != &p_other) {
		swap_slots(opaque, p_other.opaque);
	}
	return *this;
}

Variant::Variant(bool p_value) {
	// The engine's boolean is its own integer type, so a C++ bool is turned into 1 or 0 and not
	// passed by address.
	GDExtensionBool value = p_value ? 1 : 0;
	value_types.from_type[BOOL](opaque, &value);
}

Variant::Variant(int32_t p_value) : Variant(static_cast<int64_t>(p_value)) {}

Variant::Variant(int64_t p_value) {
	value_types.from_type[INT](opaque, &p_value);
}

// Keeps the 64 bits and not the value: 9223372036854775807 is stored unchanged, while
// 18446744073709551615 is stored as -1.
Variant::Variant(uint64_t p_value) : Variant(static_cast<int64_t>(p_value)) {}

Variant::Variant(float p_value) : Variant(internal::widen_float(p_value)) {}

Variant::Variant(double p_value) {
	value_types.from_type[FLOAT](opaque, &p_value);
}

// Without this overload a character pointer would convert to bool and "abc" would be stored as
// true. A null pointer gives an empty string, as String's constructor handles it.
Variant::Variant(const char *p_latin1) : Variant(String(p_latin1)) {}

Variant::Variant(const String &p_value) {
	value_types.from_type[STRING](opaque, const_cast<void *>(p_value._native_ptr()));
}

Variant::Variant(const StringName &p_value) {
	value_types.from_type[STRING_NAME](opaque, const_cast<void *>(p_value._native_ptr()));
}

Variant::Variant(const Vector3 &p_value) {
	// The local copy supplies the non-const address that the conversion asks for.
	Vector3 value = p_value;
	value_types.from_type[VECTOR3](opaque, &value);
}

Variant::Variant(const Dictionary &p_value) {
	value_types.from_type[DICTIONARY](opaque, const_cast<void *>(p_value._native_ptr()));
}

Variant::Variant(const Array &p_value) {
	value_types.from_type[ARRAY](opaque, const_cast<void *>(p_value._native_ptr()));
}

Variant::Variant(const PackedByteArray &p_value) {
	value_types.from_type[PACKED_BYTE_ARRAY](opaque, const_cast<void *>(p_value._native_ptr()));
}

// The engine's conversions take a non-const source; they only read it.
#define BELVARUND_VARIANT_SOURCE const_cast<uint8_t *>(opaque)

Variant::operator bool() const {
	// Received in the engine's boolean type first, then reduced to a C++ bool by comparing with
	// zero.
	GDExtensionBool value = 0;
	value_types.to_type[BOOL](&value, BELVARUND_VARIANT_SOURCE);
	return value != 0;
}

Variant::operator int64_t() const {
	int64_t value = 0;
	value_types.to_type[INT](&value, BELVARUND_VARIANT_SOURCE);
	return value;
}

Variant::operator int32_t() const {
	// Reads the full 64-bit integer first, because to_type writes eight bytes and a 32-bit target
	// would be overrun.
	return internal::low_int32(static_cast<int64_t>(*this));
}

Variant::operator double() const {
	double value = 0.0;
	value_types.to_type[FLOAT](&value, BELVARUND_VARIANT_SOURCE);
	return value;
}

Variant::operator float() const {
	return internal::to_nearest_float(static_cast<double>(*this));
}

Variant::operator String() const {
	// The engine constructs the result in this slot, so it must not hold a live String. The
	// Dictionary, Array and PackedByteArray conversions follow the same rule.
	String value{ internal::Uninitialized() };
	value_types.to_type[STRING](value._native_ptr(), BELVARUND_VARIANT_SOURCE);
	return value;
}

Variant::operator Vector3() const {
	// A plain value that owns nothing, so it may be initialized here and simply overwritten.
	Vector3 value(0.0f, 0.0f, 0.0f);
	value_types.to_type[VECTOR3](&value, BELVARUND_VARIANT_SOURCE);
	return value;
}

Variant::operator Dictionary() const {
	Dictionary value{ internal::Uninitialized() };
	value_types.to_type[DICTIONARY](value._native_ptr(), BELVARUND_VARIANT_SOURCE);
	return value;
}

Variant::operator Array() const {
	Array value{ internal::Uninitialized() };
	value_types.to_type[ARRAY](value._native_ptr(), BELVARUND_VARIANT_SOURCE);
	return value;
}

Variant::operator PackedByteArray() const {
	PackedByteArray value{ internal::Uninitialized() };
	value_types.to_type[PACKED_BYTE_ARRAY](value._native_ptr(), BELVARUND_VARIANT_SOURCE);
	return value;
}

#undef BELVARUND_VARIANT_SOURCE

Variant::Type Variant::get_type() const {
	// The cast relies on Type having the engine's numbering, as do the table indexes used above.
	return static_cast<Type>(internal::gdextension_interface_variant_get_type(opaque));
}
} // namespace godot
