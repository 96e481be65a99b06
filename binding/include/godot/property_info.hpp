#pragma once
#include <cstdint>

#include "gdextension/engine_interface.h"
#include "godot/string.hpp"
#include "godot/string_name.hpp"

namespace godot {
enum PropertyHint : uint32_t {
	PROPERTY_HINT_NONE = 0,
	PROPERTY_HINT_RESOURCE_TYPE = 17,
};

enum PropertyUsageFlags : uint32_t {
	PROPERTY_USAGE_NONE = 0,
	PROPERTY_USAGE_STORAGE = 2,
	PROPERTY_USAGE_EDITOR = 4,
	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR,
};

// A property record as the binding layer holds it; the engine's record points into one of these.
struct PropertyInfo {
	GDExtensionVariantType type = GDEXTENSION_VARIANT_TYPE_NIL;
	StringName name;
	StringName class_name;
	uint32_t hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	PropertyInfo() = default;
	explicit PropertyInfo(GDExtensionVariantType p_type) : type(p_type) {}

	// The engine's view; valid while this record lives and is not changed.
	GDExtensionPropertyInfo to_engine() {
		return { type, name._native_ptr(), class_name._native_ptr(), hint, hint_string._native_ptr(), usage };
	}
};
} // namespace godot
