/*
 * Builds a flat list of method declarations that can be compared row by row with what the engine
 * was told. all_methods() joins a few literal rows, the result of backend_methods() once for each
 * backend class, and the rows of the last two classes. The rows of one class therefore stay
 * together, and the classes follow the order in class_order(). Position carries meaning
 * throughout: a row moved within its class changes the expected binding order. Integer and float
 * metadata is not stored in the rows but derived from the type by metadata_of().
 */
#pragma once
// Every script method of the five classes as the engine must see it declared, in binding order.
#include <string>
#include <vector>

#include "gdextension/engine_interface.h"

namespace glue_table {

constexpr GDExtensionVariantType NONE = GDEXTENSION_VARIANT_TYPE_NIL;
constexpr GDExtensionVariantType BOOL = GDEXTENSION_VARIANT_TYPE_BOOL;
constexpr GDExtensionVariantType INT = GDEXTENSION_VARIANT_TYPE_INT;
constexpr GDExtensionVariantType FLOAT = GDEXTENSION_VARIANT_TYPE_FLOAT;
constexpr GDExtensionVariantType STRING = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr GDExtensionVariantType VECTOR3 = GDEXTENSION_VARIANT_TYPE_VECTOR3;
constexpr GDExtensionVariantType DICTIONARY = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
constexpr GDExtensionVariantType ARRAY = GDEXTENSION_VARIANT_TYPE_ARRAY;
constexpr GDExtensionVariantType BYTES = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;

// Method flags the engine receives.
constexpr unsigned NORMAL = 1;
// The const bit, 4, together with NORMAL's 1, so a const method is listed as 5 and not as 4.
constexpr unsigned CONST = 5;
// The static bit stands alone: a static method is listed as 32, without NORMAL's 1.
constexpr unsigned STATIC = 32;

// Holds a bare pointer to the name, not a copy. The rows here pass string literals, which live as
// long as the program.
struct Argument {
	const char *name;
	GDExtensionVariantType type;
};

// The rows fill this by position, so a field added or moved in the middle shifts the values in
// each row below. A result of NONE stands for a method that returns nothing.
struct Method {
	const char *class_name;
	const char *name;
	unsigned flags;
	GDExtensionVariantType result;
	std::vector<Argument> arguments;
};

// INT is declared as a 32-bit integer, FLOAT as a 32-bit float; nothing else carries metadata.
inline unsigned metadata_of(GDExtensionVariantType type) {
	// The answer depends on the type alone, so this table cannot express a 64-bit integer or a
	// double. A method that needs one would need a metadata field of its own.
	if (type == INT) {
		return GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32;
	}
	if (type == FLOAT) {
		return GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_FLOAT;
	}
	return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
}

inline const std::vector<std::string> &class_order() {
	// Built on the first call and kept until the program ends, so callers may hold on to the
	// reference.
	static const std::vector<std::string> order = {
		"BelvarundAudioNative", "OpenALBackend", "SteamAudioBackend", "ScreenReader", "RawKeyboard"
	};
	return order;
}

// The backend method set with one class's name; SteamAudioBackend adds its five among them.
inline std::vector<Method> backend_methods(const char *cls, bool steam) {
	// These two arguments recur with the same name and type in several rows, so a rename here
	// changes all of those rows together.
	const Argument pcm = { "pcm", BYTES };
	const Argument source = { "source_handle", INT };
	std::vector<Method> methods = {
		{ cls, "initialise", NORMAL, BOOL, { { "want_hrtf", BOOL } } },
		{ cls, "shutdown", NORMAL, NONE, {} },
	};
	// The place of these three rows matters as much as their content: is_initialised, the next
	// row, is at index 5 with steam and at index 2 without.
	if (steam) {
		methods.push_back({ cls, "keep_the_device", NORMAL, BOOL, {} });
		methods.push_back({ cls, "lose_the_device_for_a_probe", NORMAL, NONE, {} });
		methods.push_back({ cls, "slow_reopens_for_a_probe", NORMAL, NONE, { { "milliseconds", INT } } });
	}
	methods.push_back({ cls, "is_initialised", CONST, BOOL, {} });
	methods.push_back({ cls, "get_status", CONST, DICTIONARY, {} });
	if (steam) {
		methods.push_back({ cls, "get_levels", NORMAL, DICTIONARY, {} });
	}
	// These 17 rows are shared by both backends and form one unbroken run, which is why the extra
	// steam rows are added around them and not inside.
	const std::vector<Method> rest = {
		{ cls, "create_buffer", NORMAL, INT, { pcm, { "mix_rate", INT }, { "stereo", BOOL }, { "bits_per_sample", INT } } },
		{ cls, "destroy_buffer", NORMAL, NONE, { { "buffer_id", INT } } },
		{ cls, "play", NORMAL, INT,
				{ { "buffer_id", INT }, { "position", VECTOR3 }, { "gain_db", FLOAT }, { "pitch", FLOAT }, { "looping", BOOL } } },
		{ cls, "set_source_position", NORMAL, NONE, { source, { "position", VECTOR3 } } },
		{ cls, "set_source_gain_db", NORMAL, NONE, { source, { "gain_db", FLOAT } } },
		{ cls, "set_source_pitch", NORMAL, NONE, { source, { "pitch", FLOAT } } },
		{ cls, "stop", NORMAL, NONE, { source } },
		{ cls, "is_playing", CONST, BOOL, { source } },
		{ cls, "reap_finished", NORMAL, INT, {} },
		{ cls, "active_source_count", CONST, INT, {} },
		{ cls, "set_listener", NORMAL, NONE, { { "position", VECTOR3 }, { "forward", VECTOR3 }, { "up", VECTOR3 } } },
		{ cls, "set_distance_law_enabled", NORMAL, NONE, { { "enabled", BOOL } } },
		{ cls, "is_distance_law_enabled", CONST, BOOL, {} },
		{ cls, "set_master_gain_db", NORMAL, NONE, { { "db", FLOAT } } },
		{ cls, "master_gain_db", CONST, FLOAT, {} },
		{ cls, "get_source_gain_db", CONST, FLOAT, { source } },
		{ cls, "attenuation_db_at", STATIC, FLOAT, { { "distance", FLOAT } } },
	};
	methods.insert(methods.end(), rest.begin(), rest.end());
	if (steam) {
		// Falls between attenuation_db_at and get_available_hrtfs, which is the reason the shared
		// rows are split into rest and tail.
		methods.push_back({ cls, "voice_eq", STATIC, BYTES,
				{ { "data", BYTES }, { "rate", INT }, { "stereo", BOOL }, { "highpass_hz", FLOAT }, { "peak_hz", FLOAT },
						{ "peak_db", FLOAT } } });
	}
	const std::vector<Method> tail = {
		{ cls, "get_available_hrtfs", CONST, ARRAY, {} },
		{ cls, "is_efx_available", CONST, BOOL, {} },
		{ cls, "get_last_error", CONST, STRING, {} },
		{ cls, "had_error", CONST, BOOL, {} },
		{ cls, "clear_error", NORMAL, NONE, {} },
	};
	methods.insert(methods.end(), tail.begin(), tail.end());
	// Without steam this gives 2 + 2 + 17 + 5 = 26 rows; with steam five more, 31.
	return methods;
}

inline std::vector<Method> all_methods() {
	std::vector<Method> methods = {
		{ "BelvarundAudioNative", "hello", CONST, STRING, {} },
		{ "BelvarundAudioNative", "echo_vector", CONST, VECTOR3, { { "value", VECTOR3 } } },
		{ "BelvarundAudioNative", "build_info", CONST, DICTIONARY, {} },
		{ "BelvarundAudioNative", "compatibility_facts", CONST, DICTIONARY, {} },
	};
	// The loop keeps the temporary vector alive until it ends, and push_back copies each row out
	// of it.
	for (const Method &m : backend_methods("OpenALBackend", false)) {
		methods.push_back(m);
	}
	for (const Method &m : backend_methods("SteamAudioBackend", true)) {
		methods.push_back(m);
	}
	// Rows must be matched by class and name together: is_running is NORMAL in ScreenReader but
	// CONST in RawKeyboard, and get_last_error also occurs in both backends.
	const std::vector<Method> others = {
		{ "ScreenReader", "is_available", CONST, BOOL, {} },
		{ "ScreenReader", "try_path", NORMAL, BOOL, { { "absolute_path", STRING } } },
		{ "ScreenReader", "is_running", NORMAL, BOOL, {} },
		{ "ScreenReader", "which", NORMAL, STRING, {} },
		{ "ScreenReader", "a_reader_is_on", NORMAL, BOOL, {} },
		{ "ScreenReader", "speak", NORMAL, BOOL, { { "text", STRING }, { "interrupt", BOOL } } },
		{ "ScreenReader", "cancel", NORMAL, NONE, {} },
		{ "ScreenReader", "get_last_error", CONST, STRING, {} },
		{ "RawKeyboard", "start", NORMAL, BOOL, {} },
		{ "RawKeyboard", "is_running", CONST, BOOL, {} },
		{ "RawKeyboard", "is_down", NORMAL, BOOL, { { "virtual_key", INT } } },
		{ "RawKeyboard", "presses_seen", CONST, INT, {} },
		{ "RawKeyboard", "count_typed_keys", NORMAL, NONE, { { "on", BOOL } } },
	};
	methods.insert(methods.end(), others.begin(), others.end());
	// 4 + 26 + 31 + 13 rows, 74 in all.
	return methods;
}

} // namespace glue_table
