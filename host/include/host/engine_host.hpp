#pragma once
// Our engine host: the engine side of the GDExtension interface, enough to load the built
// library, initialise it level by level, keep what it registers, make objects and call their
// methods on both roads the engine uses (Variant call and pointer call).
//
//   host::EngineHost engine;                       // reports 4.4.1
//   ASSERT_TRUE(engine.load());                    // the built library, through its entry
//   engine.initialize_all();                       // levels as the engine runs them
//   host::Object o = engine.create("OpenALBackend");
//   auto r = engine.call_both(o, "is_playing", {7});
//   EXPECT_EQ(r.variant.value, r.pointer.value);
//
// One EngineHost exists at a time (the interface functions carry no context). Each host loads
// a private copy of the library file by default, so every host meets a freshly loaded library,
// as a new engine process would.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gdextension/engine_interface.h"
#include "host/records.hpp"
#include "host/value.hpp"

namespace host {

struct EngineObject; // the host's engine object (opaque)

// A script's reference to an engine object (RefCounted rules: the object is freed when the
// last reference goes). Empty when default-constructed or when creation failed.
class Object {
public:
	Object() = default;
	Object(const Object &other);
	Object(Object &&other) noexcept;
	Object &operator=(const Object &other);
	Object &operator=(Object &&other) noexcept;
	~Object();

	explicit operator bool() const { return object_ != nullptr; }
	void reset(); // drops this reference

	GDExtensionObjectPtr engine_object() const; // what the library was handed
	GDExtensionClassInstancePtr instance() const; // what the library gave object_set_instance
	uint64_t id() const; // the engine instance id (RefCounted ids have the top bit set)
	std::string class_name() const; // extension class, else the engine class
	int reference_count() const;

	// Adopts a reference to an object (taking one); used by the host itself.
	static Object from_engine(GDExtensionObjectPtr object);

private:
	EngineObject *object_ = nullptr;
};

struct HostOptions {
	EngineVersion version; // what get_godot_version reports
	std::string version_string; // empty: "Godot Engine v<major>.<minor>.<patch>.stable.official"
	std::set<std::string> hidden_functions; // get_proc_address answers null for these
	bool private_copy = true; // load a copy of the file (fresh library state per host)
	bool echo_output = false; // also write captured print/error output to stdout/stderr
	bool editor = false; // an editor build: initialize_all also runs EDITOR, as only the editor does
	// An engine of the Godot 4.0 interface generation: the entry receives its interface record,
	// which begins with the version numbers, in place of the lookup function.
	bool godot_4_0_interface = false;
};

struct CallResult { // Variant road
	Value value;
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	bool ok() const { return error.error == GDEXTENSION_CALL_OK; }
};

struct PointerResult { // pointer road
	bool called = false; // false when the method is not declared
	Value value; // the result read back as the declared result type (nil for none)
	// The result Variant after the call: type tag at 0, payload from 8. A method with a result is
	// handed its payload, one without the Variant itself; scalar and nil payloads start as kResultFill.
	unsigned char raw[24] = {};
	const unsigned char *payload() const { return raw + 8; }
};
constexpr unsigned char kResultFill = 0xAB;
constexpr size_t kPayloadBytes = 16;

struct BothRoads {
	CallResult variant;
	PointerResult pointer;
	bool agree() const { return variant.ok() && pointer.called && variant.value == pointer.value; }
};

struct PtrCallOptions {
	Value initial_result; // non-nil: the result storage starts as this value (converted to the declared type)
	bool null_result = false; // pass a null result pointer, as a caller that discards the result may
};

struct PropertyList {
	const GDExtensionPropertyInfo *list = nullptr;
	uint32_t count = 0;
};

struct ObjectText {
	bool valid = false; // what to_string_func reported in r_is_valid
	std::string text;
};

class EngineHost {
public:
	EngineHost();
	explicit EngineHost(const HostOptions &options);
	~EngineHost(); // frees live objects, deinitializes what is initialized, unloads the library
	EngineHost(const EngineHost &) = delete;
	EngineHost &operator=(const EngineHost &) = delete;

	// --- loading and levels --------------------------------------------------------------
	// Loads the library file (default: the built one) and calls belvarund_audio_library_init.
	// Returns the entry's result; false also when the file or the symbol is missing (load_error()).
	bool load();
	bool load(const std::string &library_path);
	bool call_entry_again(); // a second entry call on the loaded library
	const std::string &load_error() const;
	bool loaded() const;
	void unload(); // deinitializes what is initialized, then closes the library

	// The record the entry filled; a test may call its callbacks itself, past the engine's checks.
	const GDExtensionInitialization &initialization() const;
	// One initialize callback, refused with the engine's error unless above the level reached.
	void initialize(GDExtensionInitializationLevel level);
	// One deinitialize callback, refused with the engine's error when above the level reached,
	// after which the level reached is the one below it.
	void deinitialize(GDExtensionInitializationLevel level);
	int level_initialized() const; // the level reached, -1 before CORE
	void initialize_all(); // as the engine starts: CORE, SERVERS, SCENE (EDITOR in an editor), from the level reached
	void deinitialize_all(); // as the engine quits: from the level reached down to CORE

	void set_version(const EngineVersion &version); // for later entry calls
	int version_queries() const; // how often get_godot_version was called
	std::vector<std::string> requested_functions() const; // names asked of get_proc_address, in order

	// --- what the library registered -------------------------------------------------------
	std::vector<ClassRegistration> registrations() const; // every registration seen, in order
	std::vector<std::string> class_names() const; // classes registered now, in order
	std::vector<std::string> unregistration_order() const;
	const ClassRegistration *find_class(const std::string &name) const; // registered now
	const MethodDeclaration *find_method(const std::string &class_name, const std::string &method) const;
	std::vector<MethodDeclaration> methods(const std::string &class_name) const;

	// --- objects -----------------------------------------------------------------------------
	Object create(const std::string &class_name, bool notify_postinitialize = true);
	size_t live_objects() const;
	Object object_from_id(uint64_t id) const; // empty when the id is dead
	std::vector<NotificationRecord> notifications() const; // delivered to extension instances
	std::vector<FreeRecord> frees() const; // free_instance_func calls, in order

	ObjectText to_string(const Object &object); // through the class's to_string_func
	std::string engine_to_string(const Object &object); // Object.to_string as the engine answers it
	PropertyList get_property_list(const Object &object);
	void free_property_list(const Object &object, const PropertyList &list);
	bool set_property(const Object &object, const std::string &name, const Value &value);
	bool get_property(const Object &object, const std::string &name, Value *out);

	// --- calls ---------------------------------------------------------------------------------
	// The method is looked up in the object's class (and its registered parents). Static methods
	// are called with a null instance. An undeclared method gives INVALID_METHOD / called=false.
	CallResult call(const Object &object, const std::string &method, const std::vector<Value> &args);
	PointerResult ptrcall(const Object &object, const std::string &method, const std::vector<Value> &args,
			const PtrCallOptions &options = {});
	BothRoads call_both(const Object &object, const std::string &method, const std::vector<Value> &args);

	CallResult call_static(const std::string &class_name, const std::string &method, const std::vector<Value> &args);
	PointerResult ptrcall_static(const std::string &class_name, const std::string &method,
			const std::vector<Value> &args, const PtrCallOptions &options = {});
	BothRoads call_both_static(const std::string &class_name, const std::string &method,
			const std::vector<Value> &args);

	// Full control: any instance pointer (also null), the given Variant count, raw native arguments.
	CallResult call_on(const std::string &class_name, GDExtensionClassInstancePtr instance,
			const std::string &method, const std::vector<Value> &args);
	PointerResult ptrcall_on(const std::string &class_name, GDExtensionClassInstancePtr instance,
			const std::string &method, const std::vector<Value> &args, const PtrCallOptions &options = {});
	bool ptrcall_raw(const std::string &class_name, GDExtensionClassInstancePtr instance, const std::string &method,
			const GDExtensionConstTypePtr *args, GDExtensionTypePtr result);

	// --- captured output -----------------------------------------------------------------------
	std::vector<std::string> printed() const; // print utility, one entry per call
	std::vector<std::string> pushed_errors() const; // push_error utility
	std::vector<std::string> pushed_warnings() const; // push_warning utility
	std::vector<ErrorRecord> errors() const; // print_error(+_with_message) and the engine's own errors
	std::vector<ErrorRecord> warnings() const; // print_warning(+_with_message)
	void clear_captures();

	// --- engine memory -------------------------------------------------------------------------
	void fail_allocations(bool fail); // while set, mem_alloc and mem_realloc answer null

	// The host alive now, or null. Interface functions use it.
	static EngineHost *current();
	// What the library's entry receives: tests may look interface functions up themselves.
	static GDExtensionInterfaceGetProcAddress proc_address();
	GDExtensionClassLibraryPtr library_handle();

	struct State; // internal
	State &state() { return *state_; }

private:
	std::unique_ptr<State> state_;
};

// The library file this build made (BELVARUND_LIBRARY in the environment overrides it).
std::string built_library_path();

} // namespace host
