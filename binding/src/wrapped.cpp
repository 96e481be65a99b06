/*
 * Ties a C++ extension object to the engine object it extends. Construction info is parked in
 * thread-local fields; the constructor takes it, asks the engine for the owner object and
 * registers itself on it as instance and binding. The static callbacks then receive that instance
 * pointer and supply default answers for properties, notifications and text. Object methods are
 * reached through method binds looked up on first use. The free callback runs the destructor and
 * releases the memory.
 */
#include "godot/wrapped.hpp"

#include "engine.hpp"
#include "engine_methods.hpp"
#include "godot/memory.hpp"
#include "godot/string.hpp"

namespace godot {
namespace internal {
namespace {
GDExtensionMethodBindPtr object_method(const char *p_name, GDExtensionInt p_hash) {
	// The two names need only live until the lookup returns. The hash selects the method's
	// signature, and callers must expect null when the engine has no match.
	const StringName class_name("Object");
	const StringName method_name(p_name);
	return gdextension_interface_classdb_get_method_bind(class_name._native_ptr(), method_name._native_ptr(), p_hash);
}
} // namespace

GDExtensionMethodBindPtr object_notification_method() {
	// A function-local static is looked up once, on the first call, and its initialisation is
	// thread-safe. A null result is kept too, so a failed lookup is not tried again.
	static const GDExtensionMethodBindPtr method = object_method("notification", 4023243586);
	return method;
}

GDExtensionMethodBindPtr object_get_class_method() {
	static const GDExtensionMethodBindPtr method = object_method("get_class", 201670096);
	return method;
}

GDExtensionMethodBindPtr object_get_instance_id_method() {
	static const GDExtensionMethodBindPtr method = object_method("get_instance_id", 3905245786);
	return method;
}
} // namespace internal

// Thread-local, so objects being built on different threads cannot take each other's class name or
// callbacks. Both are borrowed pointers and must stay valid until the constructor has used them.
thread_local const StringName *Wrapped::_constructing_extension_class_name = nullptr;
thread_local const GDExtensionInstanceBindingCallbacks *Wrapped::_constructing_class_binding_callbacks = nullptr;

namespace {
void *binding_create(void *, void *) {
	return nullptr;
}
void binding_free(void *, void *, void *) {}
GDExtensionBool binding_reference(void *, void *, GDExtensionBool) {
	return true;
}

Wrapped *as_wrapped(GDExtensionClassInstancePtr p_instance) {
	// Correct only for the pointer the constructor registered: it was a Wrapped pointer when it
	// became void, so it must come back as the same type.
	return static_cast<Wrapped *>(p_instance);
}
} // namespace

const GDExtensionInstanceBindingCallbacks Wrapped::_gde_binding_callbacks = { &binding_create, &binding_free, &binding_reference };

Wrapped::Wrapped(const StringName &p_engine_class) {
	const StringName *class_name = _constructing_extension_class_name;
	const GDExtensionInstanceBindingCallbacks *callbacks = _constructing_class_binding_callbacks;
	// Cleared before the engine call, so that a Wrapped built on this thread during that call does
	// not pick up this object's info. The local copies above carry it on.
	_clear_construct_info();
	_owner = internal::gdextension_interface_classdb_construct_object2(p_engine_class._native_ptr());
	if (_owner == nullptr) {
		return; // the creation callback sees no owner and answers no object
	}
	if (class_name != nullptr) {
		internal::gdextension_interface_object_set_instance(_owner, class_name->_native_ptr(), this);
	}
	if (callbacks != nullptr) {
		internal::gdextension_interface_object_set_instance_binding(_owner, internal::library, this, callbacks);
	}
}

Wrapped::~Wrapped() {
	_property_list_owned.clear();
}

void Wrapped::_set_construct_info(const StringName *p_class_name, const GDExtensionInstanceBindingCallbacks *p_callbacks) {
	_constructing_extension_class_name = p_class_name;
	_constructing_class_binding_callbacks = p_callbacks;
}

void Wrapped::_clear_construct_info() {
	_constructing_extension_class_name = nullptr;
	_constructing_class_binding_callbacks = nullptr;
}

// classdb_construct_object2 leaves the post-initialise notification to its caller, so this has to
// be called once construction is complete.
void Wrapped::_notify_postinitialize() {
	const GDExtensionMethodBindPtr notification = internal::object_notification_method();
	if (notification == nullptr || _owner == nullptr) {
		return;
	}
	// ptrcall reads integers as 64 bits and booleans as one byte, so the locals have those widths.
	const int64_t what = 0; // NOTIFICATION_POSTINITIALIZE
	const uint8_t reversed = 0;
	const GDExtensionConstTypePtr args[2] = { &what, &reversed };
	internal::gdextension_interface_object_method_bind_ptrcall(notification, _owner, args, nullptr);
}

GDExtensionBool Wrapped::set_bind(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr) {
	return false;
}

GDExtensionBool Wrapped::get_bind(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionVariantPtr) {
	return false;
}

const GDExtensionPropertyInfo *Wrapped::get_property_list_bind(GDExtensionClassInstancePtr p_instance, uint32_t *r_count) {
	if (p_instance == nullptr) {
		if (r_count != nullptr) {
			*r_count = 0;
		}
		return nullptr;
	}
	std::vector<PropertyInfo> &owned = as_wrapped(p_instance)->_property_list_owned;
	const size_t count = owned.size();
	// A zero-byte request may give null, which is no failure; only null with a count above zero is
	// answered as one. The caller receives the array and hands it back to free_property_list_bind.
	auto *records = static_cast<GDExtensionPropertyInfo *>(internal::gdextension_interface_mem_alloc(sizeof(GDExtensionPropertyInfo) * count));
	if (records == nullptr && count > 0) {
		if (r_count != nullptr) {
			*r_count = 0;
		}
		return nullptr;
	}
	for (size_t i = 0; i < count; i++) {
		records[i] = owned[i].to_engine();
	}
	if (r_count != nullptr) {
		*r_count = static_cast<uint32_t>(count);
	}
	return records;
}

void Wrapped::free_property_list_bind(GDExtensionClassInstancePtr p_instance, const GDExtensionPropertyInfo *p_list, uint32_t) {
	if (p_instance == nullptr) {
		return;
	}
	as_wrapped(p_instance)->_property_list_owned.clear();
	if (p_list != nullptr) {
		internal::gdextension_interface_mem_free(const_cast<GDExtensionPropertyInfo *>(p_list));
	}
}

GDExtensionBool Wrapped::property_can_revert_bind(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr) {
	return false;
}

GDExtensionBool Wrapped::property_get_revert_bind(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionVariantPtr) {
	return false;
}

GDExtensionBool Wrapped::validate_property_bind(GDExtensionClassInstancePtr p_instance, GDExtensionPropertyInfo *p_property) {
	if (p_instance == nullptr || p_property == nullptr) {
		return false;
	}
	// These point at the engine's own strings, so the assignments at the end change the property
	// in place.
	StringName *name = static_cast<StringName *>(p_property->name);
	StringName *class_name = static_cast<StringName *>(p_property->class_name);
	String *hint_string = static_cast<String *>(p_property->hint_string);

	PropertyInfo info(p_property->type);
	info.name = *name;
	info.class_name = *class_name;
	info.hint = p_property->hint;
	info.hint_string = *hint_string;
	info.usage = p_property->usage;
	if (info.hint == PROPERTY_HINT_RESOURCE_TYPE) {
		info.hint_string = info.class_name.to_string();
	}

	p_property->type = info.type;
	*name = info.name;
	*class_name = info.class_name;
	p_property->hint = info.hint;
	*hint_string = info.hint_string;
	p_property->usage = info.usage;
	return true;
}

void Wrapped::notification_bind(GDExtensionClassInstancePtr, int32_t, GDExtensionBool) {}

void Wrapped::to_string_bind(GDExtensionClassInstancePtr p_instance, GDExtensionBool *r_is_valid, GDExtensionStringPtr r_out) {
	if (p_instance == nullptr || r_out == nullptr) {
		return;
	}
	GDExtensionObjectPtr owner = as_wrapped(p_instance)->_owner;
	String class_name;
	int64_t instance_id = 0;
	// Example: class OpenALBackend with id 42 gives "<OpenALBackend#42>". If a lookup fails, its
	// default remains, and with both missing the text is "<#0>".
	const GDExtensionMethodBindPtr get_class = internal::object_get_class_method();
	const GDExtensionMethodBindPtr get_instance_id = internal::object_get_instance_id_method();
	if (get_class != nullptr) {
		internal::gdextension_interface_object_method_bind_ptrcall(get_class, owner, nullptr, class_name._native_ptr());
	}
	if (get_instance_id != nullptr) {
		internal::gdextension_interface_object_method_bind_ptrcall(get_instance_id, owner, nullptr, &instance_id);
	}
	*static_cast<String *>(r_out) = "<" + class_name + "#" + String::num_int64(instance_id) + ">";
	if (r_is_valid != nullptr) {
		*r_is_valid = true;
	}
}

void Wrapped::free(void *, GDExtensionClassInstancePtr p_instance) {
	if (p_instance == nullptr) {
		return;
	}
	Wrapped *instance = as_wrapped(p_instance);
	// The destructor has to run first, because free_static only gives the memory back.
	instance->~Wrapped();
	Memory::free_static(instance);
}

GDExtensionClassInstancePtr Wrapped::recreate_instance_bind(void *, GDExtensionObjectPtr) {
	return nullptr;
}
} // namespace godot
