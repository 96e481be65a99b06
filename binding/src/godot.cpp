#include "godot/godot.hpp"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "engine.hpp"

namespace godot {
namespace {
// Turns true as the last step of a successful init, so a failed attempt is repeated from the
// beginning.
bool interface_loaded = false;
// How many initializations of each level are not yet undone.
int open_initializations[GDEXTENSION_MAX_INITIALIZATION_LEVEL] = {};

// Records the engine was given as userdata; they live until the library is unloaded.
std::vector<std::unique_ptr<GDExtensionBinding::InitData>> retained_init_data;

// The lowest engine version accepted, 4.4.1, compared part by part in version_is_supported.
constexpr uint32_t REQUIRED_MAJOR = 4;
constexpr uint32_t REQUIRED_MINOR = 4;
constexpr uint32_t REQUIRED_PATCH = 1;

// A 4.0 engine passed a record that starts with its version instead of a lookup function.
bool is_legacy_interface(GDExtensionInterfaceGetProcAddress p_get_proc_address) {
	// Has to run before the pointer is first called, because in the old layout it leads to data
	// and not to code. The first two words are then major and minor.
	const uint32_t *words = reinterpret_cast<const uint32_t *>(p_get_proc_address);
	return words[0] == 4 && words[1] == 0;
}

// Before the interface is loaded the error printer has to be looked up on the spot.
void report_early_error(GDExtensionInterfaceGetProcAddress p_get_proc_address, const char *p_message) {
	GDExtensionInterfacePrintError print_error = internal::gdextension_interface_print_error;
	// The legacy test comes before the call for the same reason. Without a printer the message
	// goes to standard output.
	if (print_error == nullptr && p_get_proc_address != nullptr && !is_legacy_interface(p_get_proc_address)) {
		print_error = reinterpret_cast<GDExtensionInterfacePrintError>(p_get_proc_address("print_error"));
	}
	if (print_error != nullptr) {
		print_error(p_message, "init", __FILE__, __LINE__, false);
	} else {
		std::printf("ERROR: %s\n", p_message);
	}
}

bool version_is_supported(const GDExtensionGodotVersion &p_version) {
	// A lower part counts only when the higher ones are equal: 4.5.0 passes on its minor number
	// although its patch is below 1, 5.0.0 passes on its major number, and 4.4.0 fails on the
	// patch.
	if (p_version.major != REQUIRED_MAJOR) {
		return p_version.major > REQUIRED_MAJOR;
	}
	if (p_version.minor != REQUIRED_MINOR) {
		return p_version.minor > REQUIRED_MINOR;
	}
	return p_version.patch >= REQUIRED_PATCH;
}

bool load_interface_function(GDExtensionInterfaceGetProcAddress p_get_proc_address, const char *p_name, GDExtensionInterfaceFunctionPtr &r_function) {
	r_function = p_get_proc_address(p_name);
	if (r_function != nullptr) {
		return true;
	}
	// snprintf cuts a longer name off instead of writing past the buffer.
	char message[160];
	std::snprintf(message, sizeof(message), "Unable to load GDExtension interface function %s()", p_name);
	BELVARUND_REPORT_ERROR(message);
	return false;
}

bool load_interface(GDExtensionInterfaceGetProcAddress p_get_proc_address) {
	GDExtensionInterfaceFunctionPtr function = nullptr;
// Expanded once per list entry. The first missing function ends the load with false, and pointers
// assigned before it keep their values.
#define BELVARUND_LOAD_ENGINE_FUNCTION(m_name, m_type)                                 \
	if (!load_interface_function(p_get_proc_address, #m_name, function)) {             \
		return false;                                                                   \
	}                                                                                   \
	internal::gdextension_interface_##m_name = reinterpret_cast<m_type>(function);
	BELVARUND_ENGINE_FUNCTIONS(BELVARUND_LOAD_ENGINE_FUNCTION)
#undef BELVARUND_LOAD_ENGINE_FUNCTION
	return true;
}

bool is_valid_level(GDExtensionInitializationLevel p_level) {
	// Guards the index into open_initializations, which has exactly
	// GDEXTENSION_MAX_INITIALIZATION_LEVEL entries, so that value itself is refused.
	if (p_level >= 0 && p_level < GDEXTENSION_MAX_INITIALIZATION_LEVEL) {
		return true;
	}
	BELVARUND_REPORT_ERROR("Initialization level out of range.");
	return false;
}
} // namespace

GDExtensionBool GDExtensionBinding::init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
		InitData *p_init_data, GDExtensionInitialization *r_initialization) {
	// With either pointer missing there is no engine printer to ask for or no record to fill,
	// hence plain printf.
	if (p_get_proc_address == nullptr || r_initialization == nullptr) {
		std::printf("ERROR: The engine gave no interface to load.\n");
		return false;
	}
	// The initialization callback is mandatory; a terminate callback may be left out, and
	// deinitialize_level checks for that.
	if (p_init_data == nullptr || p_init_data->init_callback == nullptr) {
		report_early_error(p_get_proc_address, "Initialization callback must be defined.");
		return false;
	}
	// Shared by the first and the repeated path. The record keeps the raw p_init_data pointer, so
	// the InitData must outlive the engine's use of it.
	auto fill_record = [&]() {
		r_initialization->minimum_initialization_level = p_init_data->minimum_initialization_level;
		r_initialization->userdata = p_init_data;
		r_initialization->initialize = &GDExtensionBinding::initialize_level;
		r_initialization->deinitialize = &GDExtensionBinding::deinitialize_level;
	};
	// A repeated init gets its own callbacks into its own record while the functions already
	// loaded stay in use.
	if (interface_loaded) {
		fill_record();
		return true;
	}
	if (is_legacy_interface(p_get_proc_address)) {
		std::printf("ERROR: Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.\n");
		return false;
	}

	// Fetched first because the failure reports further down go through it.
	internal::gdextension_interface_print_error = reinterpret_cast<GDExtensionInterfacePrintError>(p_get_proc_address("print_error"));
	if (internal::gdextension_interface_print_error == nullptr) {
		std::printf("ERROR: Unable to load GDExtension interface function print_error().\n");
		return false;
	}
	GDExtensionInterfaceFunctionPtr function = nullptr;
	// The version is checked before the full list is loaded, so an older engine gets a clear
	// version message and not a complaint about the first function it lacks.
	if (!load_interface_function(p_get_proc_address, "get_godot_version", function)) {
		return false;
	}
	internal::gdextension_interface_get_godot_version = reinterpret_cast<GDExtensionInterfaceGetGodotVersion>(function);
	GDExtensionGodotVersion version = {};
	internal::gdextension_interface_get_godot_version(&version);
	if (!version_is_supported(version)) {
		char message[200];
		std::snprintf(message, sizeof(message),
				"Cannot load a GDExtension built for Godot %d.%d.%d using an older version of Godot (%d.%d.%d).",
				int(REQUIRED_MAJOR), int(REQUIRED_MINOR), int(REQUIRED_PATCH),
				int(version.major), int(version.minor), int(version.patch));
		BELVARUND_REPORT_ERROR(message);
		return false;
	}
	if (!load_interface(p_get_proc_address)) {
		return false;
	}

	internal::gdextension_interface_get_proc_address = p_get_proc_address;
	internal::library = p_library;
	fill_record();
	// Must follow load_interface, since the value-type look-ups are made through the functions it
	// loaded.
	internal::load_value_type_bindings();
	interface_loaded = true;
	return true;
}

bool GDExtensionBinding::is_interface_loaded() {
	return interface_loaded;
}

void GDExtensionBinding::initialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	if (!is_valid_level(p_level)) {
		return;
	}
	ClassDB::set_current_level(p_level);
	// Counted first: what was registered before a failure is unregistered with the level.
	open_initializations[p_level]++;
	const InitData *init_data = static_cast<const InitData *>(p_userdata);
	if (init_data == nullptr || init_data->init_callback == nullptr) {
		return;
	}
	// The class and method records grow with each registration; no exception may reach the engine.
	try {
		init_data->init_callback(static_cast<ModuleInitializationLevel>(p_level));
	} catch (const std::bad_alloc &) {
		char message[120];
		std::snprintf(message, sizeof(message), "Class registration at initialization level %d failed: out of memory.", int(p_level));
		BELVARUND_REPORT_ERROR(message);
	}
}

void GDExtensionBinding::deinitialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	if (!is_valid_level(p_level)) {
		return;
	}
	ClassDB::set_current_level(p_level);
	const InitData *init_data = static_cast<const InitData *>(p_userdata);
	if (init_data != nullptr && init_data->terminate_callback != nullptr) {
		init_data->terminate_callback(static_cast<ModuleInitializationLevel>(p_level));
	}
	// With two initializations of a level the count goes 2, 1, 0, and ClassDB drops the level on
	// the second call only. The test keeps an unmatched call from driving the count below zero.
	if (open_initializations[p_level] > 0) {
		open_initializations[p_level]--;
	}
	if (open_initializations[p_level] == 0) {
		ClassDB::deinitialize(p_level);
	}
}

GDExtensionBinding::InitObject::InitObject(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library,
		GDExtensionInitialization *r_initialization) :
		get_proc_address(p_get_proc_address),
		library(p_library),
		initialization(r_initialization),
		init_data(new (std::nothrow) InitData()) {}

void GDExtensionBinding::InitObject::register_initializer(Callback p_init) const {
	if (init_data != nullptr) {
		init_data->init_callback = p_init;
	}
}

void GDExtensionBinding::InitObject::register_terminator(Callback p_terminate) const {
	if (init_data != nullptr) {
		init_data->terminate_callback = p_terminate;
	}
}

void GDExtensionBinding::InitObject::set_minimum_library_initialization_level(ModuleInitializationLevel p_level) const {
	if (init_data != nullptr) {
		init_data->minimum_initialization_level = static_cast<GDExtensionInitializationLevel>(p_level);
	}
}

GDExtensionBool GDExtensionBinding::InitObject::init() const {
	// Room to keep the record is made first, so that the engine never holds one the library lost;
	// no exception may reach the engine.
	try {
		retained_init_data.reserve(retained_init_data.size() + 1);
	} catch (const std::bad_alloc &) {
		report_early_error(get_proc_address, "Out of memory: the initialization record cannot be kept.");
		delete init_data;
		return false;
	}
	const GDExtensionBool accepted = GDExtensionBinding::init(get_proc_address, library, init_data, initialization);
	if (!accepted) {
		delete init_data; // the engine never saw it
		return false;
	}
	retained_init_data.emplace_back(init_data); // within the room reserved above: cannot throw
	return true;
}
} // namespace godot
