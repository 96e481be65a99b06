#pragma once
// What the engine keeps of the library's registrations and what it captured of its output.
#include <cstdint>
#include <string>
#include <vector>

#include "gdextension/engine_interface.h"
#include "host/value.hpp"

namespace host {

struct EngineVersion {
	uint32_t major = 4, minor = 4, patch = 1;
};

// A deep copy of one GDExtensionPropertyInfo.
struct PropertyRecord {
	uint32_t type = 0;
	std::string name;
	std::string class_name;
	uint32_t hint = 0;
	std::string hint_string;
	uint32_t usage = 0;
};

struct ArgumentRecord {
	PropertyRecord info;
	uint32_t metadata = 0;
};

// A deep copy of one GDExtensionClassMethodInfo, as classdb_register_extension_class_method received it.
struct MethodDeclaration {
	std::string class_name;
	std::string name;
	int order = 0; // position within its class, from 0
	uint32_t flags = 0;
	bool has_return = false;
	PropertyRecord return_info; // copied whenever the record had one, also without has_return
	uint32_t return_metadata = 0;
	std::vector<ArgumentRecord> arguments;
	uint32_t default_count = 0;
	std::vector<Value> defaults;
	// What the engine calls on the two roads.
	void *userdata = nullptr;
	GDExtensionClassMethodCall call_func = nullptr;
	GDExtensionClassMethodPtrCall ptrcall_func = nullptr;

	bool is_static() const { return (flags & GDEXTENSION_METHOD_FLAG_STATIC) != 0; }
	bool is_const() const { return (flags & GDEXTENSION_METHOD_FLAG_CONST) != 0; }
	VariantType result_type() const { return has_return ? VariantType(return_info.type) : GDEXTENSION_VARIANT_TYPE_NIL; }
};

struct ClassRegistration {
	int order = 0; // position among all registrations this host saw, from 0
	std::string name;
	std::string parent;
	int level = -1; // initialization level running when it registered (-1: none)
	GDExtensionClassCreationInfo4 info{}; // the record's fields as given (pointers not followed)
	std::string icon_path; // the String behind info.icon_path, when given
	std::vector<MethodDeclaration> methods; // in declaration order
	bool unregistered = false;
};

// print_error / print_warning (and their _with_message forms), and the engine's own complaints.
struct ErrorRecord {
	std::string description;
	std::string message;
	std::string function;
	std::string file;
	int32_t line = 0;
	bool editor_notify = false;
};

struct NotificationRecord {
	uint64_t object_id = 0;
	std::string class_name;
	int32_t what = 0;
	bool reversed = false;
};

struct FreeRecord {
	uint64_t object_id = 0;
	std::string class_name;
	void *instance = nullptr;
};

// Engine memory (mem_alloc / mem_realloc / mem_free), process-wide.
struct MemoryStats {
	uint64_t alloc_calls = 0;
	uint64_t realloc_calls = 0;
	uint64_t free_calls = 0;
	uint64_t bytes_allocated = 0; // total ever requested through mem_alloc and mem_realloc
	int64_t live_blocks = 0;
	int64_t live_bytes = 0;
};
MemoryStats memory_stats();

} // namespace host
