#pragma once
// The interface functions by the names the library asks get_proc_address for.
#include <map>
#include <string>

#include "gdextension/engine_interface.h"

namespace host {

using FunctionTable = std::map<std::string, GDExtensionInterfaceFunctionPtr>;

template <typename F>
GDExtensionInterfaceFunctionPtr fn(F f) {
	return reinterpret_cast<GDExtensionInterfaceFunctionPtr>(f);
}

void add_core_functions(FunctionTable &table); // memory, diagnostics, version, library
void add_variant_functions(FunctionTable &table); // Variant and the typed getters
void add_string_functions(FunctionTable &table); // String, StringName, containers
void add_object_functions(FunctionTable &table); // objects and ClassDB

GDExtensionInterfaceFunctionPtr get_proc_address(const char *name);

} // namespace host
