#include "godot/utility_functions.hpp"

#include "engine.hpp"

namespace godot {
namespace {
// Both are vararg utility functions: Variant arguments, a nil Variant for the result.
void call_vararg(GDExtensionPtrUtilityFunction p_function, const Variant &p_value) {
	if (p_function == nullptr) {
		return;
	}
	Variant result;
	const GDExtensionConstTypePtr args[1] = { p_value._native_ptr() };
	p_function(result._native_ptr(), args, 1);
}
} // namespace

void UtilityFunctions::print(const Variant &p_value) {
	call_vararg(internal::value_types.print, p_value);
}

void UtilityFunctions::push_error(const Variant &p_value) {
	call_vararg(internal::value_types.push_error, p_value);
}
} // namespace godot
