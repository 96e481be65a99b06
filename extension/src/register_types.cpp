// The library's entry and the registration of its five classes at the SCENE level.
#include "godot/class_db.hpp"
#include "godot/godot.hpp"

#include "belvarund_audio.h"
#include "openal_backend.h"
#include "raw_keyboard.h"
#include "screen_reader.h"
#include "steam_audio_backend.h"
#include "steam_thread.h"

#if defined(_WIN32)
// The engine finds the entry function by name in the loaded library, so it must be exported.
#define BELVARUND_ENTRY __declspec(dllexport)
#else
// Keeps the symbol visible even when the build hides symbols by default.
#define BELVARUND_ENTRY __attribute__((visibility("default")))
#endif

namespace belvarund {
// Called once for each level that is brought up; the test keeps the classes from being registered
// more than once.
void initialize_module(godot::ModuleInitializationLevel p_level) {
	if (p_level != godot::MODULE_INITIALIZATION_LEVEL_SCENE) {
		return;
	}
	godot::ClassDB::register_class<BelvarundAudioNative>();
	godot::ClassDB::register_class<OpenALBackend>();
	godot::ClassDB::register_class<SteamAudioBackend>();
	godot::ClassDB::register_class<ScreenReader>();
	godot::ClassDB::register_class<RawKeyboard>();
}

// The binding layer unregisters the classes itself when the level is deinitialized. Device
// threads that the Steam backend let run on must have left the library before it is unloaded.
void uninitialize_module(godot::ModuleInitializationLevel p_level) {
	if (p_level == godot::MODULE_INITIALIZATION_LEVEL_SCENE) {
		join_let_go_threads();
	}
}
} // namespace belvarund

// C linkage keeps the name unmangled, so it can be looked up as written. The result tells the
// engine whether the library loaded.
extern "C" BELVARUND_ENTRY GDExtensionBool belvarund_audio_library_init(GDExtensionInterfaceGetProcAddress p_get_proc_address,
		GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	godot::GDExtensionBinding::InitObject init_object(p_get_proc_address, p_library, r_initialization);
	// Both callbacks and the minimum level must be set before init, which passes them to the
	// engine.
	init_object.register_initializer(belvarund::initialize_module);
	init_object.register_terminator(belvarund::uninitialize_module);
	init_object.set_minimum_library_initialization_level(godot::MODULE_INITIALIZATION_LEVEL_SCENE);
	return init_object.init();
}
