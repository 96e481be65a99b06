/*
 * Holds the type-independent part of a bound method: its argument types, its flags and the two
 * static entry points the engine can call. Both entry points recover the MethodBind from the
 * userdata pointer and forward to call, which works on Variants, or ptrcall, which works on typed
 * pointers.
 */
#include "godot/method_bind.hpp"

#include "engine.hpp"

namespace godot {
MethodBind::~MethodBind() = default;

void MethodBind::generate_argument_types(int p_count) {
	argument_types.resize(static_cast<size_t>(p_count) + 1);
	// Index -1 stands for the return value, so everything is shifted by one: two arguments fill
	// slots 0 to 2, with the return type in slot 0.
	for (int i = -1; i < p_count; i++) {
		argument_types[static_cast<size_t>(i + 1)] = gen_argument_type(i);
	}
}

GDExtensionVariantType MethodBind::get_argument_type(int p_arg) const {
	const size_t slot = static_cast<size_t>(p_arg + 1);
	// An index outside the table gives NIL.
	return (p_arg >= -1 && slot < argument_types.size()) ? argument_types[slot] : GDEXTENSION_VARIANT_TYPE_NIL;
}

uint32_t MethodBind::get_method_flags() const {
	uint32_t flags = hint_flags;
	if (_const) {
		flags |= GDEXTENSION_METHOD_FLAG_CONST;
	}
	if (_vararg) {
		flags |= GDEXTENSION_METHOD_FLAG_VARARG;
	}
	if (_static) {
		flags |= GDEXTENSION_METHOD_FLAG_STATIC;
	}
	return flags;
}

void MethodBind::bind_call(void *p_method_userdata, GDExtensionClassInstancePtr p_instance,
		const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_argument_count,
		GDExtensionVariantPtr r_return, GDExtensionCallError *r_error) {
	const MethodBind *method = static_cast<const MethodBind *>(p_method_userdata);
	// Stands in when the caller passes no error record, since call needs one to write to.
	GDExtensionCallError unused = {};
	Variant result = method->call(p_instance, p_args, p_argument_count, r_error != nullptr ? *r_error : unused);
	if (r_return != nullptr) {
		// The return slot gets its own copy, because result is destroyed when this function ends.
		internal::gdextension_interface_variant_new_copy(r_return, result._native_ptr());
	}
}

void MethodBind::bind_ptrcall(void *p_method_userdata, GDExtensionClassInstancePtr p_instance,
		const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	static_cast<const MethodBind *>(p_method_userdata)->ptrcall(p_instance, p_args, r_ret);
}
} // namespace godot
