#include "godot/class_db.hpp"

#include <cstdio>
#include <memory>

#include "engine.hpp"

namespace godot {
GDExtensionInitializationLevel ClassDB::current_level = GDEXTENSION_INITIALIZATION_CORE;
std::map<std::string, ClassDB::ClassInfo> ClassDB::classes;
// Kept beside the map because the map sorts by name and cannot tell which class came first.
std::vector<std::string> ClassDB::class_register_order;
std::map<std::string, const GDExtensionInstanceBindingCallbacks *> ClassDB::instance_binding_callbacks;

namespace {
std::string text_of(const StringName &p_name) {
	return p_name.to_string().utf8();
}

// Deletes a MethodBind the class's record has not taken, on every way out of its declaration.
struct MethodBindDeleter {
	void operator()(MethodBind *p_bind) const { memdelete(p_bind); }
};
using OwnedMethodBind = std::unique_ptr<MethodBind, MethodBindDeleter>;

void report_declaration_error(const char *p_format, const std::string &p_class, const std::string &p_method) {
	char message[512];
	// The formats use one or two %s. printf ignores surplus arguments, so the method name can be
	// passed even when only the class is printed. Longer messages are cut to fit the buffer.
	std::snprintf(message, sizeof(message), p_format, p_class.c_str(), p_method.c_str());
	internal::report_error(message, "bind_methodfi", __FILE__, __LINE__);
}
} // namespace

void ClassDB::_add_class(const StringName &p_name, const StringName &p_parent,
		const GDExtensionInstanceBindingCallbacks *p_callbacks, void (*p_forget_methods_bound)()) {
	const std::string key = text_of(p_name);
	instance_binding_callbacks[key] = p_callbacks;

	ClassInfo info;
	info.name = p_name;
	info.parent_name = p_parent;
	// Decides which deinitialize call will remove the class.
	info.level = current_level;
	auto parent = classes.find(text_of(p_parent));
	// Stays null when the parent is not in this record, as with a class of the engine itself. The
	// pointer remains good while other classes are added, since std::map does not move its nodes.
	info.parent_ptr = parent != classes.end() ? &parent->second : nullptr;
	info.forget_methods_bound = p_forget_methods_bound;
	// A name enters the order list once, even if it is added again, so teardown meets it once.
	if (classes.count(key) == 0) {
		class_register_order.push_back(key);
	}
	classes[key] = info;
}

void ClassDB::_register_with_engine(const StringName &p_name, const StringName &p_parent, const GDExtensionClassCreationInfo4 &p_info) {
	internal::gdextension_interface_classdb_register_extension_class4(internal::library, p_name._native_ptr(), p_parent._native_ptr(), &p_info);
}

GDExtensionObjectPtr ClassDB::_finish_instance(Wrapped *p_instance, void *p_memory, GDExtensionBool p_notify) {
	// A null owner means no engine object is attached. The destructor is called by hand because
	// the block goes back through free_static, and p_instance must not be touched afterwards.
	if (p_instance->_owner == nullptr) {
		p_instance->~Wrapped();
		Memory::free_static(p_memory);
		return nullptr;
	}
	if (p_notify) {
		p_instance->_notify_postinitialize();
	}
	return p_instance->_owner;
}

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition,
		const Variant **p_defaults, int p_default_count) {
	OwnedMethodBind owned(p_bind); // also when a record cannot grow
	const std::string class_name = text_of(p_bind->get_instance_class());
	const std::string method_name = text_of(p_definition.name);
	auto type = classes.find(class_name);
	const char *refusal = nullptr;
	if (type == classes.end()) {
		refusal = "Class '%s' doesn't exist.";
	} else if (type->second.method_map.count(method_name) != 0) {
		refusal = "Binding duplicate method: %s::%s().";
	} else if (type->second.virtual_methods.count(method_name) != 0) {
		refusal = "Method '%s::%s()' already bound as virtual.";
	} else if (p_definition.args.size() > static_cast<size_t>(p_bind->get_argument_count())) {
		refusal = "Method '%s::%s()' definition has more arguments than the actual method.";
	}
	if (refusal != nullptr) {
		report_declaration_error(refusal, class_name, method_name);
		return nullptr;
	}

	p_bind->set_name(p_definition.name);
	p_bind->set_argument_names(p_definition.args);
	std::vector<Variant> defaults;
	for (int i = 0; i < p_default_count; i++) {
		defaults.push_back(*p_defaults[i]);
	}
	p_bind->set_default_arguments(defaults);
	p_bind->set_hint_flags(p_flags);
	MethodBind *&slot = type->second.method_map[method_name];
	slot = owned.release(); // the record owns it now and deletes it with the class
	bind_method_godot(type->second.name, p_bind);
	return p_bind;
}

void ClassDB::bind_method_godot(const StringName &p_class_name, MethodBind *p_method) {
	const int count = p_method->get_argument_count();
	const std::vector<StringName> &names = p_method->get_argument_names();
	// Sized once and never grown, because the engine records below hold addresses of the name and
	// hint slots inside these elements. A reallocation would leave them dangling.
	std::vector<PropertyInfo> arguments(count);
	std::vector<GDExtensionPropertyInfo> argument_records(count);
	std::vector<GDExtensionClassMethodArgumentMetadata> argument_metadata(count);
	for (int i = 0; i < count; i++) {
		arguments[i] = p_method->gen_argument_type_info(i);
		if (static_cast<size_t>(i) < names.size()) {
			arguments[i].name = names[i];
		}
		// Taken after the name is filled in, as the record is a view of the finished PropertyInfo.
		argument_records[i] = arguments[i].to_engine();
		argument_metadata[i] = p_method->get_argument_metadata(i);
	}
	// Index -1 stands for the return value, here and in get_argument_metadata.
	PropertyInfo result = p_method->gen_argument_type_info(-1);
	GDExtensionPropertyInfo result_record = result.to_engine();

	std::vector<GDExtensionVariantPtr> defaults;
	for (const Variant &value : p_method->get_default_arguments()) {
		// value is a reference, so the collected address is that of the element itself and not of
		// a loop copy.
		defaults.push_back(const_cast<Variant &>(value)._native_ptr());
	}

	GDExtensionClassMethodInfo info = {};
	info.name = const_cast<StringName &>(p_method->get_name())._native_ptr();
	// The engine hands this pointer back on each call, so the MethodBind has to outlive the
	// registration.
	info.method_userdata = p_method;
	info.call_func = &MethodBind::bind_call;
	info.ptrcall_func = &MethodBind::bind_ptrcall;
	info.method_flags = p_method->get_method_flags();
	info.has_return_value = p_method->has_return();
	info.return_value_info = &result_record;
	info.return_value_metadata = p_method->get_argument_metadata(-1);
	info.argument_count = static_cast<uint32_t>(count);
	info.arguments_info = argument_records.data();
	info.arguments_metadata = argument_metadata.data();
	info.default_argument_count = static_cast<uint32_t>(defaults.size());
	info.default_arguments = defaults.data();
	// The vectors and records in info are locals, so they serve this call only.
	internal::gdextension_interface_classdb_register_extension_class_method(internal::library, p_class_name._native_ptr(), &info);
}

void ClassDB::deinitialize(GDExtensionInitializationLevel p_level) {
	for (size_t i = class_register_order.size(); i-- > 0;) {
		const std::string &key = class_register_order[i]; // erased last
		auto type = classes.find(key);
		if (type == classes.end() || type->second.level != p_level) {
			continue;
		}
		internal::gdextension_interface_classdb_unregister_extension_class(internal::library, type->second.name._native_ptr());
		for (auto &entry : type->second.method_map) {
			memdelete(entry.second);
		}
		// A later registration in this loading binds the methods again.
		if (type->second.forget_methods_bound != nullptr) {
			type->second.forget_methods_bound();
		}
		instance_binding_callbacks.erase(key);
		classes.erase(type);
		class_register_order.erase(class_register_order.begin() + static_cast<std::ptrdiff_t>(i));
	}
}

// The library's classes override none of the engine's virtual methods.
GDExtensionClassCallVirtual ClassDB::get_virtual_func(void *, GDExtensionConstStringNamePtr, uint32_t) {
	return nullptr;
}

// Returns null for an unknown class. The pointer leads into the map and is good until deinitialize
// removes that class.
const ClassDB::ClassInfo *ClassDB::get_class_info(const StringName &p_class) {
	auto type = classes.find(text_of(p_class));
	return type != classes.end() ? &type->second : nullptr;
}
} // namespace godot
