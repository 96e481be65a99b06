#pragma once
#include <cstdint>
#include <vector>

#include "gdextension/engine_interface.h"
#include "godot/property_info.hpp"
#include "godot/string_name.hpp"

namespace godot {
class ClassDB;

// Base of every object the library hands to the engine: the engine object it is attached to
// and a property list of its own. The only virtuals are _is_extension_class and the destructor.
class Wrapped {
	friend class ClassDB;

	// Construction slots, per thread: the creation callback of an extension class fills them,
	// the base part consumes them, so concurrent creations of different classes cannot mix.
	static thread_local const StringName *_constructing_extension_class_name;
	static thread_local const GDExtensionInstanceBindingCallbacks *_constructing_class_binding_callbacks;

protected:
	GDExtensionObjectPtr _owner = nullptr;
	std::vector<PropertyInfo> _property_list_owned; // the classes add no properties: stays empty

	// Asks the engine for an object of p_engine_class and attaches this instance to it.
	explicit Wrapped(const StringName &p_engine_class);

public:
	Wrapped(const Wrapped &) = delete;
	Wrapped &operator=(const Wrapped &) = delete;

	virtual bool _is_extension_class() const { return false; }
	virtual ~Wrapped();

	GDExtensionObjectPtr _get_owner() const { return _owner; }

	static void _set_construct_info(const StringName *p_class_name, const GDExtensionInstanceBindingCallbacks *p_callbacks);
	static void _clear_construct_info();
	void _notify_postinitialize();

	// Instance binding of our own objects: nothing to create or free, never keeps an object alive.
	static const GDExtensionInstanceBindingCallbacks _gde_binding_callbacks;

	// The class callbacks the engine receives for every extension class.
	static GDExtensionBool set_bind(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionConstVariantPtr p_value);
	static GDExtensionBool get_bind(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionVariantPtr r_ret);
	static const GDExtensionPropertyInfo *get_property_list_bind(GDExtensionClassInstancePtr p_instance, uint32_t *r_count);
	static void free_property_list_bind(GDExtensionClassInstancePtr p_instance, const GDExtensionPropertyInfo *p_list, uint32_t p_count);
	static GDExtensionBool property_can_revert_bind(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name);
	static GDExtensionBool property_get_revert_bind(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionVariantPtr r_ret);
	static GDExtensionBool validate_property_bind(GDExtensionClassInstancePtr p_instance, GDExtensionPropertyInfo *p_property);
	static void notification_bind(GDExtensionClassInstancePtr p_instance, int32_t p_what, GDExtensionBool p_reversed);
	static void to_string_bind(GDExtensionClassInstancePtr p_instance, GDExtensionBool *r_is_valid, GDExtensionStringPtr r_out);
	static void free(void *p_class_userdata, GDExtensionClassInstancePtr p_instance);
	static GDExtensionClassInstancePtr recreate_instance_bind(void *p_class_userdata, GDExtensionObjectPtr p_object);
};
} // namespace godot

// Inside an extension class: its registered name, its parent, and what registration needs.
// The class declares `static void _bind_methods();` itself.
#define GDCLASS(m_class, m_inherits)                                                           \
private:                                                                                       \
	friend class ::godot::ClassDB;                                                             \
                                                                                               \
public:                                                                                        \
	using self_type = m_class;                                                                 \
	using parent_type = m_inherits;                                                            \
	static const ::godot::StringName &get_class_static() {                                     \
		static const ::godot::StringName class_name(#m_class);                                 \
		return class_name;                                                                     \
	}                                                                                          \
	static const ::godot::StringName &get_parent_class_static() {                              \
		return m_inherits::get_class_static();                                                 \
	}                                                                                          \
	bool _is_extension_class() const override { return true; }                                \
                                                                                               \
private:                                                                                       \
	static bool &_methods_bound_flag() {                                                       \
		static bool bound = false;                                                             \
		return bound;                                                                          \
	}                                                                                          \
	static void _bind_methods_once() {                                                         \
		if (_methods_bound_flag()) {                                                           \
			return;                                                                            \
		}                                                                                      \
		m_class::_bind_methods();                                                              \
		_methods_bound_flag() = true;                                                          \
	}                                                                                          \
	static void _forget_methods_bound() { _methods_bound_flag() = false; }                     \
                                                                                               \
private:
