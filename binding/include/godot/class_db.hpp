#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gdextension/engine_interface.h"
#include "godot/memory.hpp"
#include "godot/method_bind.hpp"
#include "godot/string_name.hpp"
#include "godot/variant.hpp"
#include "godot/wrapped.hpp"

namespace godot {
// The values equal the engine's own level constants, so a level can be cast between the two enums
// without a lookup table.
enum ModuleInitializationLevel {
	MODULE_INITIALIZATION_LEVEL_CORE = GDEXTENSION_INITIALIZATION_CORE,
	MODULE_INITIALIZATION_LEVEL_SERVERS = GDEXTENSION_INITIALIZATION_SERVERS,
	MODULE_INITIALIZATION_LEVEL_SCENE = GDEXTENSION_INITIALIZATION_SCENE,
	MODULE_INITIALIZATION_LEVEL_EDITOR = GDEXTENSION_INITIALIZATION_EDITOR,
	MODULE_INITIALIZATION_LEVEL_MAX = GDEXTENSION_MAX_INITIALIZATION_LEVEL
};

// A method's name and its argument names in parameter order; lives for one declaration.
struct MethodDefinition {
	StringName name;
	std::vector<StringName> args;

	MethodDefinition() = default;
	explicit MethodDefinition(const char *p_name) : name(p_name) {}

	template <class... Names>
	static MethodDefinition make(const char *p_name, const Names &...p_args) {
		// The fold below runs left to right, so args keeps parameter order: make("move", "x", "y")
		// gives args[0] = x and args[1] = y.
		MethodDefinition definition(p_name);
		definition.args.reserve(sizeof...(Names));
		(definition.args.push_back(StringName(p_args)), ...);
		return definition;
	}
};

// D_METHOD("name", "arg1", "arg2", ...)
template <class... Names>
MethodDefinition D_METHOD(const char *p_name, const Names &...p_args) {
	return MethodDefinition::make(p_name, p_args...);
}

class ClassDB {
public:
	// The binding layer's record of one registered class; it owns the class's MethodBinds.
	struct ClassInfo {
		StringName name;
		StringName parent_name;
		GDExtensionInitializationLevel level = GDEXTENSION_INITIALIZATION_SCENE;
		ClassInfo *parent_ptr = nullptr; // only when the parent is one of the library's own classes
		std::map<std::string, MethodBind *> method_map;
		std::set<std::string> virtual_methods;
		// Comes from T::_forget_methods_bound by way of _add_class. A plain function pointer lets
		// this untemplated record reach code that belongs to T.
		void (*forget_methods_bound)() = nullptr;
	};

	// The usual case: a class that can be instantiated, is not virtual and is exposed. Only the
	// runtime flag is left to the caller.
	template <class T>
	static void register_class(bool p_runtime = false) {
		_register_class<T, false>(false, true, p_runtime);
	}

	template <class T, bool is_abstract>
	static void _register_class(bool p_virtual = false, bool p_exposed = true, bool p_runtime = false);

	template <class M>
	static MethodBind *bind_method(const MethodDefinition &p_definition, M p_method) {
		MethodBind *bind = create_method_bind(p_method);
		if (bind == nullptr) {
			return nullptr; // the engine had no memory: this one method stays undeclared
		}
		// bind_methodfi has no class parameter, so the bind must carry its class before the call.
		// The class is read from the pointer's type: for a method inherited from a base and
		// written &Derived::f, that type names the base.
		bind->set_instance_class(MemberClass<M>::type::get_class_static());
		return bind_methodfi(GDEXTENSION_METHOD_FLAGS_DEFAULT, bind, p_definition, nullptr, 0);
	}

	template <class F>
	static MethodBind *bind_static_method(const StringName &p_class, const MethodDefinition &p_definition, F p_function) {
		MethodBind *bind = create_static_method_bind(p_function);
		if (bind == nullptr) {
			return nullptr;
		}
		// A plain function pointer says nothing about a class, which is why the caller has to name
		// it here.
		bind->set_instance_class(p_class);
		// The hint flags are 0 instead of the default because the static bit comes from the bind
		// itself, set in MethodBindTRS's constructor.
		return bind_methodfi(0, bind, p_definition, nullptr, 0);
	}

	// Takes ownership of p_bind: stores it under its name and declares it, or deletes it and answers null.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition,
			const Variant **p_defaults, int p_default_count);
	static void bind_method_godot(const StringName &p_class_name, MethodBind *p_method);

	// Unregisters the classes of a level, last-registered first, and deletes their MethodBinds.
	static void deinitialize(GDExtensionInitializationLevel p_level);
	static void set_current_level(GDExtensionInitializationLevel p_level) { current_level = p_level; }
	static GDExtensionInitializationLevel get_current_level() { return current_level; }

	// p_class_userdata is the pointer stored in _register_class: the address of the class's
	// StringName.
	static GDExtensionClassCallVirtual get_virtual_func(void *p_class_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash);

	// What a registration leaves behind, for inspection.
	static const ClassInfo *get_class_info(const StringName &p_class);
	static std::vector<std::string> get_registration_order() { return class_register_order; }

	template <class T>
	static GDExtensionObjectPtr _create_instance_func(void *p_class_userdata, GDExtensionBool p_notify_postinitialize);

private:
	static GDExtensionInitializationLevel current_level;
	static std::map<std::string, ClassInfo> classes;
	// Kept beside the map because the map sorts by name and would lose the order that
	// last-registered-first teardown depends on.
	static std::vector<std::string> class_register_order;
	static std::map<std::string, const GDExtensionInstanceBindingCallbacks *> instance_binding_callbacks;

	static void _add_class(const StringName &p_name, const StringName &p_parent,
			const GDExtensionInstanceBindingCallbacks *p_callbacks, void (*p_forget_methods_bound)());
	static void _register_with_engine(const StringName &p_name, const StringName &p_parent,
			const GDExtensionClassCreationInfo4 &p_info);
	static GDExtensionObjectPtr _finish_instance(Wrapped *p_instance, void *p_memory, GDExtensionBool p_notify);
};

template <class T>
GDExtensionObjectPtr ClassDB::_create_instance_func(void *, GDExtensionBool p_notify_postinitialize) {
	// Has to come before the constructor runs, since T() takes no arguments and cannot be told its
	// class name and callbacks directly.
	Wrapped::_set_construct_info(&T::get_class_static(), &Wrapped::_gde_binding_callbacks);
	void *memory = Memory::alloc_static(sizeof(T));
	if (memory == nullptr) {
		// No constructor will run on this path, so the info set above is withdrawn and cannot leak
		// into the next construction.
		Wrapped::_clear_construct_info();
		return nullptr;
	}
	T *instance = new (memory) T();
	// Both pointers are passed because the conversion to Wrapped * may shift the address when T
	// has several bases, while memory still marks the start of the block.
	return _finish_instance(instance, memory, p_notify_postinitialize);
}

template <class T, bool is_abstract>
void ClassDB::_register_class(bool p_virtual, bool p_exposed, bool p_runtime) {
	const StringName &name = T::get_class_static();
	if (get_class_info(name) != nullptr) {
		return; // an earlier initialization of the level registered it and still holds it
	}
	const StringName &parent = T::get_parent_class_static();
	_add_class(name, parent, &Wrapped::_gde_binding_callbacks, &T::_forget_methods_bound);

	GDExtensionClassCreationInfo4 info = {};
	info.is_virtual = p_virtual;
	info.is_abstract = is_abstract;
	info.is_exposed = p_exposed;
	info.is_runtime = p_runtime;
	info.icon_path = nullptr;
	info.set_func = &Wrapped::set_bind;
	info.get_func = &Wrapped::get_bind;
	info.get_property_list_func = &Wrapped::get_property_list_bind;
	info.free_property_list_func = &Wrapped::free_property_list_bind;
	info.property_can_revert_func = &Wrapped::property_can_revert_bind;
	info.property_get_revert_func = &Wrapped::property_get_revert_bind;
	info.validate_property_func = &Wrapped::validate_property_bind;
	info.notification_func = &Wrapped::notification_bind;
	info.to_string_func = &Wrapped::to_string_bind;
	info.reference_func = nullptr;
	info.unreference_func = nullptr;
	if constexpr (!is_abstract) {
		info.create_instance_func = &ClassDB::_create_instance_func<T>;
	}
	info.free_instance_func = &Wrapped::free;
	info.recreate_instance_func = &Wrapped::recreate_instance_bind;
	info.get_virtual_func = &ClassDB::get_virtual_func;
	info.get_virtual_call_data_func = nullptr;
	info.call_virtual_with_data_func = nullptr;
	info.class_userdata = const_cast<StringName *>(&name);
	_register_with_engine(name, parent, info);

	T::_bind_methods_once();
}
} // namespace godot

// Found unqualified from any namespace, as well as godot::D_METHOD.
using godot::D_METHOD;
