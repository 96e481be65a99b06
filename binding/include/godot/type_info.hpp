/*
 * Translates between C++ method signatures and the engine's calling conventions, at compile time
 * and by parameter type. ArgumentList answers the questions asked at registration by looking up
 * GetTypeInfo for the parameter at a position. At call time PtrToArg reads arguments from raw
 * slots and writes the result back, while VariantCaster does the reading for calls that pass
 * Variants. The slot for an int32_t or a float is wider than the C++ type, so those two go through
 * the helpers in internal.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gdextension/engine_interface.h"
#include "godot/array.hpp"
#include "godot/dictionary.hpp"
#include "godot/packed_byte_array.hpp"
#include "godot/property_info.hpp"
#include "godot/string.hpp"
#include "godot/variant.hpp"
#include "godot/vector3.hpp"

namespace godot {
namespace internal {
// x87 code may keep a float in extended precision; a store through volatile pins it to 32 bits.
inline float to_nearest_float(double p_value) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
	volatile float narrowed = static_cast<float>(p_value);
	return narrowed;
#else
	return static_cast<float>(p_value);
#endif
}

// The widening itself is exact. Pinning first matters because excess precision still held in a
// register would otherwise travel into the double.
inline double widen_float(float p_value) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
	volatile float pinned = p_value;
	return static_cast<double>(pinned);
#else
	return static_cast<double>(p_value);
#endif
}

// The low 32 bits of the engine's integer, as a signed number.
inline int32_t low_int32(int64_t p_value) {
	// Goes through unsigned types so that the cut is a plain modulo 2^32 and not a signed
	// overflow: 4294967295 gives -1, and 5000000000 gives 705032704.
	return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p_value)));
}
} // namespace internal

// Declared type code and metadata of a parameter or result type.
template <class T>
struct GetTypeInfo;

// GetTypeInfo has no general definition, so a parameter type without a line below fails to compile
// instead of being registered with a wrong code.
#define BELVARUND_TYPE_INFO(m_type, m_variant_type, m_metadata)                                         \
	template <>                                                                                         \
	struct GetTypeInfo<m_type> {                                                                        \
		static constexpr GDExtensionVariantType VARIANT_TYPE = m_variant_type;                          \
		static constexpr GDExtensionClassMethodArgumentMetadata METADATA = m_metadata;                  \
	};

BELVARUND_TYPE_INFO(bool, GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE)
BELVARUND_TYPE_INFO(int32_t, GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32)
BELVARUND_TYPE_INFO(float, GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_FLOAT)
BELVARUND_TYPE_INFO(String, GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE)
BELVARUND_TYPE_INFO(Vector3, GDEXTENSION_VARIANT_TYPE_VECTOR3, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE)
BELVARUND_TYPE_INFO(Dictionary, GDEXTENSION_VARIANT_TYPE_DICTIONARY, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE)
BELVARUND_TYPE_INFO(Array, GDEXTENSION_VARIANT_TYPE_ARRAY, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE)
BELVARUND_TYPE_INFO(PackedByteArray, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE)
#undef BELVARUND_TYPE_INFO

// Pointer-call representation: what an argument pointer or the result pointer addresses.
template <class T>
struct PtrToArg;

template <>
struct PtrToArg<bool> {
	// The slot is one byte, and a nonzero value of it counts as true.
	static bool convert(const void *p_ptr) { return *static_cast<const uint8_t *>(p_ptr) != 0; }
	static void encode(bool p_value, void *r_ptr) { *static_cast<uint8_t *>(r_ptr) = p_value ? 1 : 0; }
};

template <>
struct PtrToArg<int32_t> {
	// The slot holds a 64-bit integer even for an int32_t parameter. memcpy reads it without
	// assuming alignment or breaking aliasing rules.
	static int32_t convert(const void *p_ptr) {
		int64_t value;
		std::memcpy(&value, p_ptr, sizeof(value));
		return internal::low_int32(value);
	}
	// Writes all eight bytes, sign-extended. For -1 every byte becomes 0xFF; storing only four
	// would leave the upper half of the slot stale.
	static void encode(int32_t p_value, void *r_ptr) {
		const int64_t value = p_value;
		std::memcpy(r_ptr, &value, sizeof(value));
	}
};

template <>
struct PtrToArg<float> {
	// Floats travel as 64-bit doubles, so the value is rounded to the nearest float on the way in.
	static float convert(const void *p_ptr) {
		double value;
		std::memcpy(&value, p_ptr, sizeof(value));
		return internal::to_nearest_float(value);
	}
	static void encode(float p_value, void *r_ptr) {
		const double value = internal::widen_float(p_value);
		std::memcpy(r_ptr, &value, sizeof(value));
	}
};

template <>
struct PtrToArg<Vector3> {
	// Here the slot has the same layout as the C++ struct, three packed floats, so the bytes are
	// copied without conversion.
	static Vector3 convert(const void *p_ptr) {
		Vector3 value;
		std::memcpy(&value, p_ptr, sizeof(value));
		return value;
	}
	static void encode(const Vector3 &p_value, void *r_ptr) { std::memcpy(r_ptr, &p_value, sizeof(p_value)); }
};

// Engine objects: arguments are copied with the engine's copy constructor, results assigned in place.
template <class T>
struct PtrToEngineObject {
	// Works because the wrapper class has the engine value as its only data, so a pointer to the
	// engine's slot can be read as a T. The method gets its own copy and the caller's slot stays
	// untouched.
	static T convert(const void *p_ptr) { return T(*static_cast<const T *>(p_ptr)); }
	// This is an assignment, not a construction: r_ptr must already hold a constructed T, whose
	// old value is released.
	static void encode(const T &p_value, void *r_ptr) { *static_cast<T *>(r_ptr) = p_value; }
};
template <>
struct PtrToArg<String> : PtrToEngineObject<String> {};
template <>
struct PtrToArg<PackedByteArray> : PtrToEngineObject<PackedByteArray> {};
template <>
struct PtrToArg<Dictionary> : PtrToEngineObject<Dictionary> {};
template <>
struct PtrToArg<Array> : PtrToEngineObject<Array> {};

// Variant-call conversion: the engine's own conversion to the declared type.
template <class T>
struct VariantCaster {
	// Picks the conversion operator of Variant for T. A Variant of another type is converted, not
	// rejected, and an int32_t keeps the low 32 bits.
	static T cast(const Variant &p_variant) { return static_cast<T>(p_variant); }
};

// Declaration side: per-position type code, metadata and property record of a parameter list.
template <class... P>
struct ArgumentList {
	static constexpr int COUNT = sizeof...(P);

	static GDExtensionVariantType type(int p_index) {
		// An empty parameter list needs its own branch, since C++ has no arrays of length zero.
		if constexpr (COUNT == 0) {
			(void)p_index;
			return GDEXTENSION_VARIANT_TYPE_NIL;
		} else {
			// decay_t drops const and references, so `const String &` finds the entry for String.
			static constexpr GDExtensionVariantType types[] = { GetTypeInfo<std::decay_t<P>>::VARIANT_TYPE... };
			// Positions outside the list give NIL. With <int32_t, const String &>, 0 gives INT, 1
			// gives STRING, and both -1 and 2 give NIL.
			return (p_index >= 0 && p_index < COUNT) ? types[p_index] : GDEXTENSION_VARIANT_TYPE_NIL;
		}
	}

	static GDExtensionClassMethodArgumentMetadata metadata(int p_index) {
		if constexpr (COUNT == 0) {
			(void)p_index;
			return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
		} else {
			static constexpr GDExtensionClassMethodArgumentMetadata metadata[] = { GetTypeInfo<std::decay_t<P>>::METADATA... };
			return (p_index >= 0 && p_index < COUNT) ? metadata[p_index] : GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
		}
	}
};
} // namespace godot
