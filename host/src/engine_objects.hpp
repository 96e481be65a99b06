#pragma once
// The host's engine objects: RefCounted-style reference counting, instance ids, the extension
// instance attached by the library and its one instance binding.
#include <atomic>
#include <cstdint>
#include <string>

#include "gdextension/engine_interface.h"

namespace host {

struct EngineObject {
	uint64_t id = 0;
	std::string engine_class; // "RefCounted" or "Object"
	bool refcounted = true;
	std::atomic<int64_t> refcount{1};
	std::atomic<bool> initial_reference_pending{true};

	// Set by object_set_instance: the extension class and the library's instance.
	std::string extension_class;
	void *instance = nullptr;
	GDExtensionClassCreationInfo4 class_info{}; // a copy, so the object outlives its class record

	// Set by object_set_instance_binding (the engine keeps only free and reference).
	bool has_binding = false;
	void *binding_token = nullptr;
	void *binding = nullptr;
	GDExtensionInstanceBindingFreeCallback binding_free = nullptr;
	GDExtensionInstanceBindingReferenceCallback binding_reference = nullptr;

	std::string class_name() const { return extension_class.empty() ? engine_class : extension_class; }
};

EngineObject *object_new(const std::string &engine_class); // not yet referenced
void object_init_reference(EngineObject *object); // the first reference takes the pending one
void object_reference(EngineObject *object);
void object_release(EngineObject *object); // frees the object when the last reference goes
void object_destroy_now(EngineObject *object); // object_destroy: predelete, free_instance, bindings
uint64_t object_id(const EngineObject *object);
std::u32string object_text(EngineObject *object); // Object.to_string as the engine gives it
void object_notify(EngineObject *object, int32_t what, bool reversed);

} // namespace host
