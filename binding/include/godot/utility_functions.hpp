#pragma once
#include "godot/variant.hpp"

namespace godot {
// The engine's global utility functions that the library uses.
struct UtilityFunctions {
	static void print(const Variant &p_value); // engine output
	static void push_error(const Variant &p_value); // engine error output
};
} // namespace godot
