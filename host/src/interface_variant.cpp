// Variant operations and the typed getters: conversions, constructors, destructors, operators.
#include <array>
#include <cstring>
#include <utility>

#include "engine_objects.hpp"
#include "engine_values.hpp"
#include "host_state.hpp"
#include "interface_table.hpp"

namespace host {
using namespace engine;

// Defined in another source file and declared here by hand, so the parameter types must match
// those definitions exactly or the link fails.
GDExtensionPtrBuiltInMethod builtin_method(uint32_t type, const std::string &name, int64_t hash);
GDExtensionPtrUtilityFunction utility_function(const std::string &name, int64_t hash);

namespace {
constexpr uint32_t kTypes[] = {GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_INT,
		GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_VECTOR3,
		GDEXTENSION_VARIANT_TYPE_STRING_NAME, GDEXTENSION_VARIANT_TYPE_OBJECT, GDEXTENSION_VARIANT_TYPE_DICTIONARY,
		GDEXTENSION_VARIANT_TYPE_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Maps an enum value to its position in kTypes by linear search, for example 4 for STRING and 5
// for VECTOR3. Types not in the list give -1, which callers must test before indexing a table.
int type_index(uint32_t type) {
	for (size_t i = 0; i < kTypeCount; i++)
		if (kTypes[i] == type)
			return static_cast<int>(i);
	return -1;
}

std::string type_text(uint32_t type) { return std::to_string(type); }

// ---- Variant basics ---------------------------------------------------------------------------
void variant_new_copy(GDExtensionUninitializedVariantPtr dst, GDExtensionConstVariantPtr src) { var_copy(dst, src); }
void variant_new_nil(GDExtensionUninitializedVariantPtr dst) { var_nil(dst); }
void variant_destroy(GDExtensionVariantPtr v) { var_destroy(v); }
GDExtensionVariantType variant_get_type(GDExtensionConstVariantPtr v) { return GDExtensionVariantType(var_type(v)); }
GDExtensionBool variant_booleanize(GDExtensionConstVariantPtr v) { return booleanize(v) ? 1 : 0; }
void variant_stringify(GDExtensionConstVariantPtr v, GDExtensionStringPtr r) { string_new(r, stringify(v)); }

// Gives 0 for a Variant that holds no object, NIL included.
GDObjectInstanceID variant_get_object_instance_id(GDExtensionConstVariantPtr v) {
	if (var_type(v) != GDEXTENSION_VARIANT_TYPE_OBJECT)
		return 0;
	uint64_t id;
	// The id sits eight bytes into the native payload; memcpy reads it without assuming alignment.
	std::memcpy(&id, static_cast<const unsigned char *>(var_native(v)) + 8, sizeof id);
	return id;
}

// ---- operators --------------------------------------------------------------------------------
bool number(uint32_t t) { return t == GDEXTENSION_VARIANT_TYPE_INT || t == GDEXTENSION_VARIANT_TYPE_FLOAT || t == GDEXTENSION_VARIANT_TYPE_BOOL; }
bool text(uint32_t t) { return t == GDEXTENSION_VARIANT_TYPE_STRING || t == GDEXTENSION_VARIANT_TYPE_STRING_NAME; }
// Both operands must be of the same family: INT with FLOAT or STRING with STRING_NAME can be
// ordered, INT with STRING cannot. order() relies on this having been checked.
bool ordered(uint32_t a, uint32_t b) { return (number(a) && number(b)) || (text(a) && text(b)); }

// Anything that is not STRING is read as a StringName, so callers check text() first. The result
// refers to existing text and is not a copy.
const std::u32string &text_of(const Var &v) {
	return v.type == GDEXTENSION_VARIANT_TYPE_STRING ? string_text(v.data) : string_name_text(v.data);
}

// -1, 0, 1; both operands ordered().
int order(const Var &a, const Var &b) {
	// Testing a alone is enough, because ordered() guarantees that b is text too. The comparison
	// goes by code point, so "Z" sorts before "a".
	if (text(a.type)) {
		const auto &x = text_of(a), &y = text_of(b);
		return x < y ? -1 : x == y ? 0 : 1;
	}
	// Two INTs are compared as integers because a double is exact only up to 2^53:
	// 9007199254740992 and 9007199254740993 would come out equal as doubles.
	if (a.type == GDEXTENSION_VARIANT_TYPE_INT && b.type == GDEXTENSION_VARIANT_TYPE_INT) {
		int64_t x = to_int(&a), y = to_int(&b);
		return x < y ? -1 : x == y ? 0 : 1;
	}
	double x = to_float(&a), y = to_float(&b);
	return x < y ? -1 : x > y ? 1 : 0;
}

// Decides for both variant_evaluate and the typed evaluator getter what compare() may be asked.
// Equality accepts any pair of types, ordering only pairs that pass ordered(). ADD lands in the
// default, so it has no typed evaluator and is handled by variant_evaluate itself.
bool comparison_supported(int op, uint32_t a, uint32_t b) {
	switch (op) {
		case GDEXTENSION_VARIANT_OP_EQUAL:
		case GDEXTENSION_VARIANT_OP_NOT_EQUAL: return true;
		case GDEXTENSION_VARIANT_OP_LESS:
		case GDEXTENSION_VARIANT_OP_LESS_EQUAL:
		case GDEXTENSION_VARIANT_OP_GREATER:
		case GDEXTENSION_VARIANT_OP_GREATER_EQUAL: return ordered(a, b);
		default: return false;
	}
}

// Call it only after comparison_supported() has agreed: the default branch answers every remaining
// operator as GREATER_EQUAL, and order() does not check its operands.
bool compare(int op, const Var &a, const Var &b) {
	switch (op) {
		case GDEXTENSION_VARIANT_OP_EQUAL: return var_equal(&a, &b);
		case GDEXTENSION_VARIANT_OP_NOT_EQUAL: return !var_equal(&a, &b);
		case GDEXTENSION_VARIANT_OP_LESS: return order(a, b) < 0;
		case GDEXTENSION_VARIANT_OP_LESS_EQUAL: return order(a, b) <= 0;
		case GDEXTENSION_VARIANT_OP_GREATER: return order(a, b) > 0;
		default: return order(a, b) >= 0;
	}
}

// A Variant view of a native value, without taking references; never destroyed.
Var borrow(uint32_t type, const void *native) {
	Var v;
	// Puts the whole Var in a defined state first, since the copy below fills only the first n
	// bytes of the payload.
	var_nil(&v);
	v.type = type;
	// Size of the native form of each type: three 4-byte floats for VECTOR3, two pointers for
	// PACKED_BYTE_ARRAY, and a single pointer for STRING, STRING_NAME, OBJECT, DICTIONARY and
	// ARRAY.
	size_t n = type == GDEXTENSION_VARIANT_TYPE_VECTOR3 ? 12
			: type == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY ? 2 * sizeof(void *)
			: type == GDEXTENSION_VARIANT_TYPE_BOOL ? 1
			: type == GDEXTENSION_VARIANT_TYPE_NIL ? 0
			: type == GDEXTENSION_VARIANT_TYPE_INT || type == GDEXTENSION_VARIANT_TYPE_FLOAT ? 8
			: sizeof(void *);
	if (native && n)
		std::memcpy(v.data, native, n);
	// The view shares whatever the copied pointers refer to, so it must not be used after the
	// native value is gone.
	return v;
}

// A typed evaluator receives only the operand and result pointers, so operator and both types have
// to be fixed at compile time, one instance per combination. The result is a native bool of one
// byte.
template <int OP, size_t I, size_t J>
void evaluate_typed(GDExtensionConstTypePtr l, GDExtensionConstTypePtr r, GDExtensionTypePtr result) {
	Var a = borrow(kTypes[I], l), b = borrow(kTypes[J], r);
	*static_cast<uint8_t *>(result) = compare(OP, a, b) ? 1 : 0;
}

// Flattens the left and right positions into one index K. With 11 types, K = 26 gives 26 / 11 = 2
// (INT) on the left and 26 % 11 = 4 (STRING) on the right.
template <int OP, size_t... K>
constexpr std::array<GDExtensionPtrOperatorEvaluator, sizeof...(K)> evaluator_row(std::index_sequence<K...>) {
	return {{&evaluate_typed<OP, K / kTypeCount, K % kTypeCount>...}};
}

template <int OP>
GDExtensionPtrOperatorEvaluator evaluator_for(int i, int j) {
	// Built at compile time with 121 entries for each operator. It also has entries for pairs that
	// cannot be ordered, so the caller must filter those out beforehand.
	static constexpr auto row = evaluator_row<OP>(std::make_index_sequence<kTypeCount * kTypeCount>{});
	// The inverse of the split in evaluator_row: INT (2) with FLOAT (3) is entry 2 * 11 + 3 = 25.
	// Both formulas must change together.
	return row[static_cast<size_t>(i) * kTypeCount + static_cast<size_t>(j)];
}

GDExtensionPtrOperatorEvaluator variant_get_ptr_operator_evaluator(GDExtensionVariantOperator op,
		GDExtensionVariantType a, GDExtensionVariantType b) {
	int i = type_index(a), j = type_index(b);
	if (i < 0 || j < 0 || !comparison_supported(op, a, b))
		return nullptr; // no such combination
	// The operator is known only at run time but evaluator_for needs it as a constant, hence one
	// case for each. The default can only be GREATER_EQUAL, as comparison_supported() has refused
	// the rest.
	switch (op) {
		case GDEXTENSION_VARIANT_OP_EQUAL: return evaluator_for<GDEXTENSION_VARIANT_OP_EQUAL>(i, j);
		case GDEXTENSION_VARIANT_OP_NOT_EQUAL: return evaluator_for<GDEXTENSION_VARIANT_OP_NOT_EQUAL>(i, j);
		case GDEXTENSION_VARIANT_OP_LESS: return evaluator_for<GDEXTENSION_VARIANT_OP_LESS>(i, j);
		case GDEXTENSION_VARIANT_OP_LESS_EQUAL: return evaluator_for<GDEXTENSION_VARIANT_OP_LESS_EQUAL>(i, j);
		case GDEXTENSION_VARIANT_OP_GREATER: return evaluator_for<GDEXTENSION_VARIANT_OP_GREATER>(i, j);
		default: return evaluator_for<GDEXTENSION_VARIANT_OP_GREATER_EQUAL>(i, j);
	}
}

void variant_evaluate(GDExtensionVariantOperator op, GDExtensionConstVariantPtr pa, GDExtensionConstVariantPtr pb,
		GDExtensionUninitializedVariantPtr r_return, GDExtensionBool *r_valid) {
	const Var &a = *static_cast<const Var *>(pa);
	const Var &b = *static_cast<const Var *>(pb);
	// The result starts as NIL so that it is a valid Variant even when the operation is refused.
	// As a and b are references that are read after this, r_return must be storage separate from
	// both operands.
	var_nil(r_return);
	bool valid = true;
	if (comparison_supported(op, a.type, b.type)) {
		uint8_t result = compare(op, a, b) ? 1 : 0;
		var_from_native(r_return, GDEXTENSION_VARIANT_TYPE_BOOL, &result);
	} else if (op == GDEXTENSION_VARIANT_OP_ADD && text(a.type) && text(b.type)) {
		// The String is built directly in the payload, so the type tag has to be set by hand
		// afterwards. Any mix of STRING and STRING_NAME yields a STRING.
		string_new(var_native(r_return), text_of(a) + text_of(b));
		static_cast<Var *>(r_return)->type = GDEXTENSION_VARIANT_TYPE_STRING;
	} else if (op == GDEXTENSION_VARIANT_OP_ADD && a.type == GDEXTENSION_VARIANT_TYPE_INT && b.type == GDEXTENSION_VARIANT_TYPE_INT) {
		// Adding as unsigned makes overflow wrap around, where signed overflow would be undefined:
		// the largest int64 plus 1 becomes the smallest.
		int64_t sum = static_cast<int64_t>(static_cast<uint64_t>(to_int(&a)) + static_cast<uint64_t>(to_int(&b)));
		var_from_native(r_return, GDEXTENSION_VARIANT_TYPE_INT, &sum);
	} else if (op == GDEXTENSION_VARIANT_OP_ADD && number(a.type) && number(b.type)) {
		// Reached when the operands are numbers but not both INT, so 1 + 2.5 gives the FLOAT 3.5.
		double sum = to_float(&a) + to_float(&b);
		var_from_native(r_return, GDEXTENSION_VARIANT_TYPE_FLOAT, &sum);
	} else {
		// r_return stays NIL here; a caller that passes a null r_valid has no other sign of the
		// refusal.
		valid = false;
	}
	if (r_valid)
		*r_valid = valid ? 1 : 0;
}

// ---- typed getters ----------------------------------------------------------------------------
template <size_t I>
void from_type(GDExtensionUninitializedVariantPtr dst, GDExtensionTypePtr native) {
	// The function pointer handed to the library has no type parameter, so the instance recovers
	// the enum value from its position I.
	var_from_native(dst, kTypes[I], native);
}
template <size_t I>
void to_type(GDExtensionUninitializedTypePtr dst, GDExtensionVariantPtr var) {
	native_from_var(dst, kTypes[I], var);
}
template <size_t I>
void *internal_pointer(GDExtensionVariantPtr var) {
	return var_native(var);
}
template <size_t I>
void destructor(GDExtensionTypePtr p) {
	native_destroy(kTypes[I], p);
}
template <size_t I>
void default_constructor(GDExtensionUninitializedTypePtr dst, const GDExtensionConstTypePtr *) {
	// Constructor 0 takes no arguments, so the argument array is ignored and may be null.
	native_default(kTypes[I], dst);
}
template <size_t I>
void copy_constructor(GDExtensionUninitializedTypePtr dst, const GDExtensionConstTypePtr *args) {
	// args[0] must point to a native value of the same type as dst.
	native_copy(kTypes[I], dst, args[0]);
}

// Collects Make<I>::value for each position of kTypes, so a type_index() result indexes the array
// directly. NIL keeps its entry 0 to hold the positions aligned, although the getters that use
// checked_index() refuse it.
template <template <size_t> class Make, size_t... I>
constexpr auto table_of(std::index_sequence<I...>) {
	return std::array<decltype(Make<0>::value), kTypeCount>{{Make<I>::value...}};
}
// These structs exist because a function template cannot be passed as a template argument, while a
// class template with a static member can.
template <size_t I> struct FromType { static constexpr GDExtensionVariantFromTypeConstructorFunc value = &from_type<I>; };
template <size_t I> struct ToType { static constexpr GDExtensionTypeFromVariantConstructorFunc value = &to_type<I>; };
template <size_t I> struct Internal { static constexpr GDExtensionVariantGetInternalPtrFunc value = &internal_pointer<I>; };
template <size_t I> struct Destructor { static constexpr GDExtensionPtrDestructor value = &destructor<I>; };
template <size_t I> struct Default { static constexpr GDExtensionPtrConstructor value = &default_constructor<I>; };
template <size_t I> struct Copy { static constexpr GDExtensionPtrConstructor value = &copy_constructor<I>; };
constexpr auto kSeq = std::make_index_sequence<kTypeCount>{};

// Refuses NIL as well as unlisted types, even though NIL has a position. It reports the error
// under the getter's name, and the -1 makes that getter return null.
int checked_index(GDExtensionVariantType type, const char *function) {
	int i = type_index(type);
	if (type == GDEXTENSION_VARIANT_TYPE_NIL || i < 0) {
		engine_error("Variant type " + type_text(type) + " has no such function in this engine", function);
		return -1;
	}
	return i;
}

GDExtensionVariantFromTypeConstructorFunc get_variant_from_type_constructor(GDExtensionVariantType type) {
	static constexpr auto t = table_of<FromType>(kSeq);
	int i = checked_index(type, "get_variant_from_type_constructor");
	return i < 0 ? nullptr : t[i];
}

GDExtensionTypeFromVariantConstructorFunc get_variant_to_type_constructor(GDExtensionVariantType type) {
	static constexpr auto t = table_of<ToType>(kSeq);
	int i = checked_index(type, "get_variant_to_type_constructor");
	return i < 0 ? nullptr : t[i];
}

GDExtensionVariantGetInternalPtrFunc variant_get_ptr_internal_getter(GDExtensionVariantType type) {
	static constexpr auto t = table_of<Internal>(kSeq);
	int i = checked_index(type, "variant_get_ptr_internal_getter");
	return i < 0 ? nullptr : t[i];
}

GDExtensionPtrDestructor variant_get_ptr_destructor(GDExtensionVariantType type) {
	static constexpr auto t = table_of<Destructor>(kSeq);
	int i = type_index(type);
	// Uses type_index() rather than checked_index(), because a missing destructor is an ordinary
	// answer and should not be reported as an error.
	if (i < 0 || !has_destructor(type))
		return nullptr; // trivial types have none
	return t[i];
}

void string_from_string_name(GDExtensionUninitializedTypePtr dst, const GDExtensionConstTypePtr *args) {
	string_new(dst, string_name_text(args[0]));
}
void string_name_from_string(GDExtensionUninitializedTypePtr dst, const GDExtensionConstTypePtr *args) {
	string_name_new(dst, string_text(args[0]));
}
void array_from_bytes(GDExtensionUninitializedTypePtr dst, const GDExtensionConstTypePtr *args) {
	// The conversion code works on Variants, so the native bytes are wrapped in a borrowed view.
	// It is not destroyed, which leaves the caller's reference untouched.
	Var v = borrow(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, args[0]);
	native_from_var(dst, GDEXTENSION_VARIANT_TYPE_ARRAY, &v);
}
void bytes_from_array(GDExtensionUninitializedTypePtr dst, const GDExtensionConstTypePtr *args) {
	Var v = borrow(GDEXTENSION_VARIANT_TYPE_ARRAY, args[0]);
	native_from_var(dst, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, &v);
}

// Index 0 is the default constructor and 1 the copy; higher numbers are conversions and differ by
// type. Array from bytes is 3 whereas the others are 2, so Array with index 2 ends in the error
// below.
GDExtensionPtrConstructor variant_get_ptr_constructor(GDExtensionVariantType type, int32_t index) {
	static constexpr auto defaults = table_of<Default>(kSeq);
	static constexpr auto copies = table_of<Copy>(kSeq);
	int i = type_index(type);
	if (i >= 0 && type != GDEXTENSION_VARIANT_TYPE_NIL) {
		if (index == 0)
			return defaults[i];
		if (index == 1)
			return copies[i];
		if (type == GDEXTENSION_VARIANT_TYPE_STRING && index == 2)
			return &string_from_string_name;
		if (type == GDEXTENSION_VARIANT_TYPE_STRING_NAME && index == 2)
			return &string_name_from_string;
		if (type == GDEXTENSION_VARIANT_TYPE_ARRAY && index == 3)
			return &array_from_bytes;
		if (type == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY && index == 2)
			return &bytes_from_array;
	}
	// NIL, unlisted types and unknown indexes all end here: the error is reported and the caller
	// gets null.
	engine_error("Constructor " + std::to_string(index) + " of Variant type " + type_text(type) +
					" is not available in this engine",
			"variant_get_ptr_constructor");
	return nullptr;
}

// Only turns the StringName into UTF-8; the lookup by type, name and hash is builtin_method()'s,
// and its result is passed on unchanged.
GDExtensionPtrBuiltInMethod variant_get_ptr_builtin_method(GDExtensionVariantType type,
		GDExtensionConstStringNamePtr method, GDExtensionInt hash) {
	return builtin_method(type, string_name_utf8(method), hash);
}

GDExtensionPtrUtilityFunction variant_get_ptr_utility_function(GDExtensionConstStringNamePtr function,
		GDExtensionInt hash) {
	return utility_function(string_name_utf8(function), hash);
}
} // namespace

// fn() erases each signature, so the compiler checks neither the key's spelling nor that the
// function matches the type the library casts it back to. A key that is already present is
// overwritten.
void add_variant_functions(FunctionTable &t) {
	t["variant_new_copy"] = fn(&variant_new_copy);
	t["variant_new_nil"] = fn(&variant_new_nil);
	t["variant_destroy"] = fn(&variant_destroy);
	t["variant_get_type"] = fn(&variant_get_type);
	t["variant_booleanize"] = fn(&variant_booleanize);
	t["variant_stringify"] = fn(&variant_stringify);
	t["variant_evaluate"] = fn(&variant_evaluate);
	t["variant_get_object_instance_id"] = fn(&variant_get_object_instance_id);
	t["get_variant_from_type_constructor"] = fn(&get_variant_from_type_constructor);
	t["get_variant_to_type_constructor"] = fn(&get_variant_to_type_constructor);
	t["variant_get_ptr_internal_getter"] = fn(&variant_get_ptr_internal_getter);
	t["variant_get_ptr_constructor"] = fn(&variant_get_ptr_constructor);
	t["variant_get_ptr_destructor"] = fn(&variant_get_ptr_destructor);
	t["variant_get_ptr_builtin_method"] = fn(&variant_get_ptr_builtin_method);
	t["variant_get_ptr_utility_function"] = fn(&variant_get_ptr_utility_function);
	t["variant_get_ptr_operator_evaluator"] = fn(&variant_get_ptr_operator_evaluator);
}

} // namespace host
