/*
 * Gives the binding layer its one set of engine entry points. A single macro list drives both the
 * extern declarations here and the look-ups in godot.cpp, so the two cannot drift apart.
 * GDExtensionBinding::init fills the interface pointers first and then has
 * load_value_type_bindings fill value_types. String, Variant and the other wrappers call straight
 * through these globals without testing most of them, so they can be used only after that has
 * succeeded.
 */
#pragma once
// The engine's interface functions and the value-type operations, as looked up at start-up.
#include "gdextension/engine_interface.h"

// Interface functions the binding layer needs, looked up by name after the version check.
#define BELVARUND_ENGINE_FUNCTIONS(X)                                                            \
	X(mem_alloc, GDExtensionInterfaceMemAlloc)                                                   \
	X(mem_free, GDExtensionInterfaceMemFree)                                                     \
	X(variant_new_copy, GDExtensionInterfaceVariantNewCopy)                                      \
	X(variant_new_nil, GDExtensionInterfaceVariantNewNil)                                        \
	X(variant_destroy, GDExtensionInterfaceVariantDestroy)                                       \
	X(variant_get_type, GDExtensionInterfaceVariantGetType)                                      \
	X(get_variant_from_type_constructor, GDExtensionInterfaceGetVariantFromTypeConstructor)      \
	X(get_variant_to_type_constructor, GDExtensionInterfaceGetVariantToTypeConstructor)          \
	X(variant_get_ptr_constructor, GDExtensionInterfaceVariantGetPtrConstructor)                 \
	X(variant_get_ptr_destructor, GDExtensionInterfaceVariantGetPtrDestructor)                   \
	X(variant_get_ptr_builtin_method, GDExtensionInterfaceVariantGetPtrBuiltinMethod)            \
	X(variant_get_ptr_utility_function, GDExtensionInterfaceVariantGetPtrUtilityFunction)        \
	X(string_new_with_latin1_chars, GDExtensionInterfaceStringNewWithLatin1Chars)                \
	X(string_new_with_utf8_chars_and_len2, GDExtensionInterfaceStringNewWithUtf8CharsAndLen2)    \
	X(string_new_with_utf16_chars_and_len2, GDExtensionInterfaceStringNewWithUtf16CharsAndLen2)  \
	X(string_to_latin1_chars, GDExtensionInterfaceStringToLatin1Chars)                           \
	X(string_to_utf8_chars, GDExtensionInterfaceStringToUtf8Chars)                               \
	X(string_to_utf16_chars, GDExtensionInterfaceStringToUtf16Chars)                             \
	X(string_to_utf32_chars, GDExtensionInterfaceStringToUtf32Chars)                             \
	X(string_operator_plus_eq_string, GDExtensionInterfaceStringOperatorPlusEqString)            \
	X(string_operator_plus_eq_cstr, GDExtensionInterfaceStringOperatorPlusEqCstr)                \
	X(string_name_new_with_latin1_chars, GDExtensionInterfaceStringNameNewWithLatin1Chars)       \
	X(packed_byte_array_operator_index, GDExtensionInterfacePackedByteArrayOperatorIndex)        \
	X(packed_byte_array_operator_index_const, GDExtensionInterfacePackedByteArrayOperatorIndexConst) \
	X(array_operator_index_const, GDExtensionInterfaceArrayOperatorIndexConst)                   \
	X(dictionary_operator_index, GDExtensionInterfaceDictionaryOperatorIndex)                    \
	X(classdb_construct_object2, GDExtensionInterfaceClassdbConstructObject2)                    \
	X(classdb_get_method_bind, GDExtensionInterfaceClassdbGetMethodBind)                         \
	X(classdb_register_extension_class4, GDExtensionInterfaceClassdbRegisterExtensionClass4)     \
	X(classdb_register_extension_class_method, GDExtensionInterfaceClassdbRegisterExtensionClassMethod) \
	X(classdb_unregister_extension_class, GDExtensionInterfaceClassdbUnregisterExtensionClass)   \
	X(object_set_instance, GDExtensionInterfaceObjectSetInstance)                                \
	X(object_set_instance_binding, GDExtensionInterfaceObjectSetInstanceBinding)                 \
	X(object_method_bind_ptrcall, GDExtensionInterfaceObjectMethodBindPtrcall)

namespace godot {
namespace internal {
// Stored by init, together with library, after every listed function has been found; an init that
// stops earlier leaves both as they were.
extern GDExtensionInterfaceGetProcAddress gdextension_interface_get_proc_address;
extern GDExtensionClassLibraryPtr library;
// The printer and the version function stand outside the list because init needs them before it
// walks the list: one to report failures, the other to turn an old engine away.
extern GDExtensionInterfacePrintError gdextension_interface_print_error;
extern GDExtensionInterfaceGetGodotVersion gdextension_interface_get_godot_version;

// X(mem_alloc, GDExtensionInterfaceMemAlloc) becomes "extern GDExtensionInterfaceMemAlloc
// gdextension_interface_mem_alloc;". The loader turns the same first argument into the look-up
// string "mem_alloc", so an entry must be spelled exactly as the engine spells it.
#define BELVARUND_DECLARE_ENGINE_FUNCTION(m_name, m_type) extern m_type gdextension_interface_##m_name;
BELVARUND_ENGINE_FUNCTIONS(BELVARUND_DECLARE_ENGINE_FUNCTION)
#undef BELVARUND_DECLARE_ENGINE_FUNCTION

// Value-type operations: constructors by index, destructors, builtin methods by hash.
struct ValueTypeBindings {
	// Indexed by variant type. Each entry builds a Variant in raw storage from a typed value, so a
	// Variant already living there has to be destroyed first.
	GDExtensionVariantFromTypeConstructorFunc from_type[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];
	// The opposite direction: reads a Variant and builds the typed value in the destination. For
	// types that own memory the destination must be an unconstructed slot, or its old content
	// leaks.
	GDExtensionTypeFromVariantConstructorFunc to_type[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];

	// Constructors write into a slot that holds no live value and take an array of argument
	// pointers; the ones without arguments are called with a null array.
	GDExtensionPtrConstructor string_new;
	GDExtensionPtrConstructor string_copy;
	GDExtensionPtrConstructor string_from_string_name;
	// Leaves the slot dead. It may then be abandoned or filled again by a constructor, but not
	// read or destroyed a second time.
	GDExtensionPtrDestructor string_destroy;

	GDExtensionPtrConstructor string_name_new;
	GDExtensionPtrConstructor string_name_copy;
	// Pairs with string_from_string_name above; StringName uses the two to convert in either
	// direction.
	GDExtensionPtrConstructor string_name_from_string;
	GDExtensionPtrDestructor string_name_destroy;

	GDExtensionPtrConstructor dictionary_new;
	GDExtensionPtrConstructor dictionary_copy;
	GDExtensionPtrDestructor dictionary_destroy;
	// Builtin methods differ from the constructors in that they work on a live base value and
	// write their result to a separate return slot.
	GDExtensionPtrBuiltInMethod dictionary_size;
	GDExtensionPtrBuiltInMethod dictionary_has;
	GDExtensionPtrBuiltInMethod dictionary_get;
	GDExtensionPtrBuiltInMethod dictionary_keys;

	GDExtensionPtrConstructor array_new;
	GDExtensionPtrConstructor array_copy;
	GDExtensionPtrDestructor array_destroy;
	GDExtensionPtrBuiltInMethod array_size;
	GDExtensionPtrBuiltInMethod array_append;

	GDExtensionPtrConstructor packed_byte_array_new;
	GDExtensionPtrConstructor packed_byte_array_copy;
	GDExtensionPtrDestructor packed_byte_array_destroy;
	GDExtensionPtrBuiltInMethod packed_byte_array_size;
	GDExtensionPtrBuiltInMethod packed_byte_array_resize;

	// Callers test these two for null before use, so a failed look-up costs the message and not
	// the process.
	GDExtensionPtrUtilityFunction print;
	GDExtensionPtrUtilityFunction push_error;
};
// One table shared by the whole layer, written by load_value_type_bindings and read by the
// wrappers.
extern ValueTypeBindings value_types;

// Looks every value-type operation up; called once the interface functions are loaded.
void load_value_type_bindings();

// The engine's error printer with this layer's location.
void report_error(const char *p_description, const char *p_function, const char *p_file, int p_line);
} // namespace internal
} // namespace godot

// A macro and not a function, so that __func__, __FILE__ and __LINE__ name the place that reports.
// The leading :: lets it be used from any namespace.
#define BELVARUND_REPORT_ERROR(m_text) ::godot::internal::report_error((m_text), __func__, __FILE__, __LINE__)
