#pragma once
#include <cstdint>
#include <type_traits>

#include "gdextension/engine_interface.h"
#include "godot/vector3.hpp"

namespace godot {
class String;
class StringName;
class Dictionary;
class Array;
class PackedByteArray;

// The engine's Variant: 24 bytes in single-precision builds, on both pointer widths.
class Variant {
public:
	enum Type {
		NIL = GDEXTENSION_VARIANT_TYPE_NIL,
		BOOL = GDEXTENSION_VARIANT_TYPE_BOOL,
		INT = GDEXTENSION_VARIANT_TYPE_INT,
		FLOAT = GDEXTENSION_VARIANT_TYPE_FLOAT,
		STRING = GDEXTENSION_VARIANT_TYPE_STRING,
		VECTOR3 = GDEXTENSION_VARIANT_TYPE_VECTOR3,
		STRING_NAME = GDEXTENSION_VARIANT_TYPE_STRING_NAME,
		OBJECT = GDEXTENSION_VARIANT_TYPE_OBJECT,
		DICTIONARY = GDEXTENSION_VARIANT_TYPE_DICTIONARY,
		ARRAY = GDEXTENSION_VARIANT_TYPE_ARRAY,
		PACKED_BYTE_ARRAY = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY,
		VARIANT_MAX = GDEXTENSION_VARIANT_TYPE_VARIANT_MAX
	};

	Variant(); // nil
	Variant(const Variant &p_other);
	Variant(Variant &&p_other) noexcept;
	~Variant();
	Variant &operator=(const Variant &p_other);
	Variant &operator=(Variant &&p_other) noexcept;

	Variant(bool p_value);
	Variant(int32_t p_value); // sign-extended to the engine's 64-bit integer
	Variant(int64_t p_value);
	Variant(uint64_t p_value);
	// Any other integer type (unsigned, long, size_t on 32-bit, ...) as the engine's 64-bit integer.
	template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
	Variant(T p_value) : Variant(static_cast<int64_t>(p_value)) {}
	Variant(float p_value); // widened exactly
	Variant(double p_value);
	Variant(const char *p_latin1);
	Variant(const String &p_value);
	Variant(const StringName &p_value);
	Variant(const Vector3 &p_value);
	Variant(const Dictionary &p_value);
	Variant(const Array &p_value);
	Variant(const PackedByteArray &p_value);

	// Conversions go through the engine's own lenient conversion for the target type.
	operator bool() const;
	operator int64_t() const;
	operator int32_t() const; // low 32 bits of the engine integer
	operator double() const;
	operator float() const; // nearest float
	operator String() const;
	operator Vector3() const;
	operator Dictionary() const;
	operator Array() const;
	operator PackedByteArray() const;

	Type get_type() const;

	void *_native_ptr() { return opaque; }
	const void *_native_ptr() const { return opaque; }

private:
	alignas(8) uint8_t opaque[24] = {};
};
static_assert(sizeof(Variant) == 24, "engine Variant is 24 bytes in single-precision builds");
} // namespace godot
