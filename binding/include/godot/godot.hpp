/*
 * Declares the path from the library's entry function to its level callbacks. The entry wraps the
 * engine's three arguments in an InitObject, sets callbacks and the lowest level on it, and
 * finishes with init(). From then on the static level functions are the engine-facing side.
 */
#pragma once
#include "gdextension/engine_interface.h"
#include "godot/class_db.hpp"

namespace godot {
// Start-up of the binding layer: version check, interface loading, level callbacks.
class GDExtensionBinding {
public:
	using Callback = void (*)(ModuleInitializationLevel p_level);

	// What the entry hands over; stays with the binding layer after the entry returns.
	struct InitData {
		// Core is the lowest level, so it applies unless the entry asks for a later one.
		GDExtensionInitializationLevel minimum_initialization_level = GDEXTENSION_INITIALIZATION_CORE;
		Callback init_callback = nullptr;
		Callback terminate_callback = nullptr;
	};

	class InitObject {
		GDExtensionInterfaceGetProcAddress get_proc_address;
		GDExtensionClassLibraryPtr library;
		GDExtensionInitialization *initialization;
		// The setters can be const because they write through this pointer and leave the
		// InitObject itself unchanged.
		InitData *init_data;

	public:
		InitObject(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
				GDExtensionInitialization *r_initialization);

		void register_initializer(Callback p_init) const;
		void register_terminator(Callback p_terminate) const;
		void set_minimum_library_initialization_level(ModuleInitializationLevel p_level) const;
		GDExtensionBool init() const;
	};

	static GDExtensionBool init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
			InitData *p_init_data, GDExtensionInitialization *r_initialization);
	// Static, so that it can be handed over as a plain function pointer with a userdata argument.
	static void initialize_level(void *p_userdata, GDExtensionInitializationLevel p_level);
	static void deinitialize_level(void *p_userdata, GDExtensionInitializationLevel p_level);

	static bool is_interface_loaded();
};
} // namespace godot
