/*
 * Defines the engine function pointers shared by the binding layer and fills value_types, the
 * table the value wrappers work through. The pointers start out null and must be set before
 * load_value_type_bindings runs, since that function calls through them. It fetches constructors
 * and destructors by type and index, and builtin methods and utility functions by name and
 * signature hash. report_error is usable earlier, because it falls back to standard output.
 */
#include "engine.hpp"

#include <cstdio>

namespace godot {
namespace internal {
GDExtensionInterfaceGetProcAddress gdextension_interface_get_proc_address = nullptr;
GDExtensionClassLibraryPtr library = nullptr;
GDExtensionInterfacePrintError gdextension_interface_print_error = nullptr;
GDExtensionInterfaceGetGodotVersion gdextension_interface_get_godot_version = nullptr;

#define BELVARUND_DEFINE_ENGINE_FUNCTION(m_name, m_type) m_type gdextension_interface_##m_name = nullptr;
// Expands the shared function list into one null pointer definition per entry, so a function added
// to the list is defined here without further edits.
BELVARUND_ENGINE_FUNCTIONS(BELVARUND_DEFINE_ENGINE_FUNCTION)
#undef BELVARUND_DEFINE_ENGINE_FUNCTION

ValueTypeBindings value_types = {};

namespace {
// A temporary name for one lookup; the engine copies what it keeps.
class LookupName {
	// Has to be exactly one pointer wide, the size of the engine's StringName, which is built in
	// place here.
	void *slot = nullptr;

public:
	// The false says the text is not static, so the engine does not rely on the characters staying
	// alive.
	explicit LookupName(const char *p_name) { gdextension_interface_string_name_new_with_latin1_chars(&slot, p_name, false); }
	~LookupName() {
		// The destructor is itself one of the loaded bindings, so it can still be null when a name
		// is looked up early.
		if (value_types.string_name_destroy != nullptr) {
			value_types.string_name_destroy(&slot);
		}
	}
	const void *get() const { return &slot; }
};

GDExtensionPtrBuiltInMethod builtin(GDExtensionVariantType p_type, const char *p_name, GDExtensionInt p_hash) {
	// The name lives until the return, long enough for the lookup. The engine gives null if the
	// name or the hash does not match, which the container methods test for.
	LookupName name(p_name);
	return gdextension_interface_variant_get_ptr_builtin_method(p_type, name.get(), p_hash);
}

GDExtensionPtrUtilityFunction utility(const char *p_name, GDExtensionInt p_hash) {
	LookupName name(p_name);
	return gdextension_interface_variant_get_ptr_utility_function(name.get(), p_hash);
}

// Hashes of the engine's builtin methods and utility functions (they encode the signature).
constexpr GDExtensionInt HASH_SIZE = 3173160232;
// Must match the engine's signature for the method. A changed value does not stop loading, but
// leaves that one binding null.
constexpr GDExtensionInt HASH_RESIZE = 848867239;
constexpr GDExtensionInt HASH_DICTIONARY_HAS = 3680194679;
constexpr GDExtensionInt HASH_DICTIONARY_GET = 2205440559;
constexpr GDExtensionInt HASH_DICTIONARY_KEYS = 4144163970;
constexpr GDExtensionInt HASH_ARRAY_APPEND = 3316032543;
// Serves both print and push_error, which share a signature.
constexpr GDExtensionInt HASH_VARARG_PRINT = 2648703342;

// Types that get conversion functions to and from Variant. For a type left out, the entries in
// from_type and to_type are not filled by the loader.
constexpr GDExtensionVariantType CONVERTED_TYPES[] = {
	GDEXTENSION_VARIANT_TYPE_BOOL,
	GDEXTENSION_VARIANT_TYPE_INT,
	GDEXTENSION_VARIANT_TYPE_FLOAT,
	GDEXTENSION_VARIANT_TYPE_STRING,
	GDEXTENSION_VARIANT_TYPE_VECTOR3,
	GDEXTENSION_VARIANT_TYPE_STRING_NAME,
	GDEXTENSION_VARIANT_TYPE_DICTIONARY,
	GDEXTENSION_VARIANT_TYPE_ARRAY,
	GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY,
};
} // namespace

void load_value_type_bindings() {
	ValueTypeBindings &v = value_types;
	for (GDExtensionVariantType type : CONVERTED_TYPES) {
		// The tables are indexed by the engine's type code, not by position in CONVERTED_TYPES.
		v.from_type[type] = gdextension_interface_get_variant_from_type_constructor(type);
		v.to_type[type] = gdextension_interface_get_variant_to_type_constructor(type);
	}
	auto constructor = gdextension_interface_variant_get_ptr_constructor;
	auto destructor = gdextension_interface_variant_get_ptr_destructor;

	// The second argument selects the constructor overload: 0 builds an empty value, 1 copies the
	// same type, and 2 converts, here from a String.
	v.string_name_new = constructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME, 0);
	v.string_name_copy = constructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME, 1);
	v.string_name_from_string = constructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME, 2);
	// Loaded ahead of the first builtin lookup below, so the temporary names made there can be
	// released.
	v.string_name_destroy = destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME);

	v.string_new = constructor(GDEXTENSION_VARIANT_TYPE_STRING, 0);
	v.string_copy = constructor(GDEXTENSION_VARIANT_TYPE_STRING, 1);
	// Index 2 means a different source for each type: for String it is a StringName, the reverse
	// of the case above.
	v.string_from_string_name = constructor(GDEXTENSION_VARIANT_TYPE_STRING, 2);
	v.string_destroy = destructor(GDEXTENSION_VARIANT_TYPE_STRING);

	v.dictionary_new = constructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY, 0);
	v.dictionary_copy = constructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY, 1);
	v.dictionary_destroy = destructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY);
	// "size" has the same signature for all three containers, hence one hash; the type code tells
	// the methods apart.
	v.dictionary_size = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", HASH_SIZE);
	v.dictionary_has = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "has", HASH_DICTIONARY_HAS);
	v.dictionary_get = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "get", HASH_DICTIONARY_GET);
	v.dictionary_keys = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "keys", HASH_DICTIONARY_KEYS);

	v.array_new = constructor(GDEXTENSION_VARIANT_TYPE_ARRAY, 0);
	v.array_copy = constructor(GDEXTENSION_VARIANT_TYPE_ARRAY, 1);
	v.array_destroy = destructor(GDEXTENSION_VARIANT_TYPE_ARRAY);
	v.array_size = builtin(GDEXTENSION_VARIANT_TYPE_ARRAY, "size", HASH_SIZE);
	v.array_append = builtin(GDEXTENSION_VARIANT_TYPE_ARRAY, "append", HASH_ARRAY_APPEND);

	v.packed_byte_array_new = constructor(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, 0);
	v.packed_byte_array_copy = constructor(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, 1);
	v.packed_byte_array_destroy = destructor(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	v.packed_byte_array_size = builtin(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "size", HASH_SIZE);
	v.packed_byte_array_resize = builtin(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "resize", HASH_RESIZE);

	v.print = utility("print", HASH_VARARG_PRINT);
	v.push_error = utility("push_error", HASH_VARARG_PRINT);
}

void report_error(const char *p_description, const char *p_function, const char *p_file, int p_line) {
	// Null until the engine's function has been fetched. The fallback prints only the description
	// and drops function, file and line.
	if (gdextension_interface_print_error != nullptr) {
		gdextension_interface_print_error(p_description, p_function, p_file, p_line, false);
	} else {
		std::printf("ERROR: %s\n", p_description);
	}
}
} // namespace internal
} // namespace godot
