// The host's lifetime, the library's entry and levels, and what tests read back.
#include "host/engine_host.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine_values.hpp"
#include "host_state.hpp"
#include "interface_table.hpp"

namespace host {
using namespace engine;

// Process-wide rather than part of a host, which is why the destructor resets it: otherwise a
// failure switched on for one host would carry over to the next.
extern std::atomic<bool> g_fail_allocations;

namespace {
std::atomic<EngineHost *> g_current{nullptr};
constexpr const char *kEntrySymbol = "belvarund_audio_library_init";

// The head of a Godot 4.0 engine's interface record: its version, then (not modelled) its functions.
struct Godot40Interface {
	uint32_t version_major, version_minor, version_patch;
	const char *version_string;
};
const Godot40Interface kGodot40Interface = {4, 0, 4, "Godot Engine v4.0.4.stable.official"};
} // namespace

EngineHost *EngineHost::current() { return g_current.load(); }
GDExtensionInterfaceGetProcAddress EngineHost::proc_address() { return &get_proc_address; }
GDExtensionClassLibraryPtr EngineHost::library_handle() { return state_->library_handle(); }

// Gives null while no host is alive, so callers have to check before they use the state.
EngineHost::State *current_state() {
	EngineHost *h = g_current.load();
	return h ? &h->state() : nullptr;
}

// Skips unregistered records, so a name that was removed and registered again finds its live
// entry. It takes no lock itself: the callers here hold the state mutex, and locking again would
// deadlock.
ClassRegistration *EngineHost::State::find_registered(const std::string &name) {
	for (ClassRegistration &r : registrations)
		if (!r.unregistered && r.name == name)
			return &r;
	return nullptr;
}

std::string built_library_path() {
	// The environment wins over the path built in, even when the variable is set but empty; load()
	// then reports that there is no path.
	if (const char *env = std::getenv("BELVARUND_LIBRARY"))
		return env;
#ifdef BELVARUND_LIBRARY_FILE
	return BELVARUND_LIBRARY_FILE;
#else
	return std::string();
#endif
}

EngineHost::EngineHost() : EngineHost(HostOptions{}) {}

EngineHost::EngineHost(const HostOptions &options) : state_(new State) {
	state_->options = options;
	state_->version_string = options.version_string;
	// Without a given string one is built from the numbers: 4, 3 and 0 give "Godot Engine
	// v4.3.0.stable.official".
	if (state_->version_string.empty()) {
		state_->version_string = "Godot Engine v" + std::to_string(options.version.major) + "." +
				std::to_string(options.version.minor) + "." + std::to_string(options.version.patch) + ".stable.official";
	}
	EngineHost *expected = nullptr;
	// Takes the slot only if it is empty. A second host is still constructed, but current() goes
	// on returning the first.
	if (!g_current.compare_exchange_strong(expected, this)) {
		std::fprintf(stderr, "host: a second EngineHost while one is alive; the interface serves the first\n");
	}
}

// The order matters: objects go while the library is still open, because their teardown calls into
// it, then unload() ends the levels and closes it. The current-host slot is cleared last, so code
// run by those steps can still find this host.
EngineHost::~EngineHost() {
	// What the scripts still hold goes first, as when the engine quits.
	std::vector<EngineObject *> left;
	{
		// Only the list is made under the lock. Destruction runs outside it, since it calls
		// library code and the mutex isn't recursive.
		std::lock_guard<std::mutex> lock(state_->mutex);
		for (auto &entry : state_->objects)
			left.push_back(entry.second);
	}
	for (EngineObject *o : left) {
		bool alive;
		{
			std::lock_guard<std::mutex> lock(state_->mutex);
			alive = state_->objects.count(o->id) != 0;
		}
		if (alive)
			object_destroy_now(o);
	}
	unload();
	g_fail_allocations.store(false);
	EngineHost *self = this;
	// The exchange succeeds only if the slot holds this host, so a second host going away leaves
	// the first one in place.
	g_current.compare_exchange_strong(self, nullptr);
}

bool EngineHost::load() {
	std::string path = built_library_path();
	if (path.empty()) {
		state_->load_error = "no library path: this build made no library and BELVARUND_LIBRARY is not set";
		return false;
	}
	return load(path);
}

// Unloads the previous library first, so a failed load doesn't bring it back. False has three
// causes: the file didn't open, the entry symbol is missing, or the entry function returned 0. In
// the last case the library stays open, loaded() is true and load_error() is empty.
bool EngineHost::load(const std::string &library_path) {
	unload();
	state_->load_error.clear();
	if (!state_->library.open(library_path, state_->options.private_copy, &state_->load_error))
		return false;
	state_->entry = reinterpret_cast<GDExtensionInitializationFunction>(state_->library.symbol(kEntrySymbol));
	if (!state_->entry) {
		state_->load_error = std::string("no symbol ") + kEntrySymbol + " in " + library_path;
		// Closed by hand because loaded() looks only at whether the library is open.
		state_->library.close();
		return false;
	}
	return call_entry_again();
}

bool EngineHost::call_entry_again() {
	if (!state_->entry)
		return false;
	GDExtensionInitialization init{};
	GDExtensionInterfaceGetProcAddress interface = &get_proc_address;
	if (state_->options.godot_4_0_interface)
		interface = reinterpret_cast<GDExtensionInterfaceGetProcAddress>(const_cast<Godot40Interface *>(&kGodot40Interface));
	bool ok = state_->entry(interface, state_->library_handle(), &init) != 0;
	if (ok) {
		state_->init = init;
		state_->entry_succeeded = true;
	}
	return ok;
}

const std::string &EngineHost::load_error() const { return state_->load_error; }
bool EngineHost::loaded() const { return state_->library.is_open(); }

void EngineHost::unload() {
	if (!state_->library.is_open())
		return;
	deinitialize_all();
	state_->library.close();
	state_->entry = nullptr;
	state_->entry_succeeded = false;
	state_->init = GDExtensionInitialization{};
	state_->level_initialized = -1;
}

const GDExtensionInitialization &EngineHost::initialization() const { return state_->init; }

// The engine raises the level one callback at a time and refuses a level at or below the one
// reached; deinitialization comes down again and refuses a level above the one reached.
void EngineHost::initialize(GDExtensionInitializationLevel level) {
	if (!state_->entry_succeeded)
		return; // the engine keeps no library whose entry failed
	int reached;
	{
		std::lock_guard<std::mutex> lock(state_->mutex);
		reached = state_->level_initialized;
		if (level > reached) {
			state_->level_initialized = level;
			state_->current_level = level;
		}
	}
	if (level <= reached) {
		engine_check_failed("Condition \"p_level <= int32_t(level_initialized)\" is true.",
				"Level '" + std::to_string(level) + "' must be higher than the current level '" +
						std::to_string(reached) + "'",
				"initialize_library", "core/extension/gdextension.cpp");
		return;
	}
	state_->init.initialize(state_->init.userdata, level);
	std::lock_guard<std::mutex> lock(state_->mutex);
	state_->current_level = -1;
}

void EngineHost::deinitialize(GDExtensionInitializationLevel level) {
	if (!state_->entry_succeeded)
		return;
	bool accepted;
	{
		std::lock_guard<std::mutex> lock(state_->mutex);
		accepted = level <= state_->level_initialized;
		if (accepted) {
			state_->level_initialized = level - 1;
			state_->current_level = level;
		}
	}
	if (!accepted) {
		engine_check_failed("Condition \"p_level > int32_t(level_initialized)\" is true.", "", "deinitialize_library",
				"core/extension/gdextension.cpp");
		return;
	}
	state_->init.deinitialize(state_->init.userdata, level);
	std::lock_guard<std::mutex> lock(state_->mutex);
	state_->current_level = -1;
}

int EngineHost::level_initialized() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->level_initialized;
}

void EngineHost::initialize_all() {
	const int top = state_->options.editor ? GDEXTENSION_INITIALIZATION_EDITOR : GDEXTENSION_INITIALIZATION_SCENE;
	for (int level = level_initialized() + 1; state_->entry_succeeded && level <= top; level++)
		initialize(GDExtensionInitializationLevel(level));
}

void EngineHost::deinitialize_all() {
	for (int level = level_initialized(); state_->entry_succeeded && level >= GDEXTENSION_INITIALIZATION_CORE; level--)
		deinitialize(GDExtensionInitializationLevel(level));
}

// Changes the numbers only; version_string stays as the constructor set it.
void EngineHost::set_version(const EngineVersion &version) {
	std::lock_guard<std::mutex> lock(state_->mutex);
	state_->options.version = version;
}

int EngineHost::version_queries() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->version_queries;
}

std::vector<std::string> EngineHost::requested_functions() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->requested_functions;
}

// ---- registrations ------------------------------------------------------------------------------
std::vector<ClassRegistration> EngineHost::registrations() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	// Copies the whole history, unregistered records included, whereas class_names() lists only
	// live ones.
	return {state_->registrations.begin(), state_->registrations.end()};
}

std::vector<std::string> EngineHost::class_names() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	std::vector<std::string> names;
	for (const ClassRegistration &r : state_->registrations)
		if (!r.unregistered)
			names.push_back(r.name);
	return names;
}

std::vector<std::string> EngineHost::unregistration_order() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->unregistration_order;
}

// Returns a pointer to the host's own record rather than a copy, or null if the name is unknown or
// no longer registered.
const ClassRegistration *EngineHost::find_class(const std::string &name) const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->find_registered(name);
}

// Looks in the class itself and then up the parent names, so a method redeclared in a subclass
// hides the inherited one. The walk ends with null at the first name that isn't registered here,
// such as an engine base class.
const MethodDeclaration *EngineHost::find_method(const std::string &class_name, const std::string &method) const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	std::string at = class_name;
	// The bound ends the walk even if the parent names form a loop.
	for (int depth = 0; depth < 64 && !at.empty(); depth++) {
		ClassRegistration *r = state_->find_registered(at);
		if (!r)
			return nullptr;
		for (const MethodDeclaration &m : r->methods)
			if (m.name == method)
				return &m;
		at = r->parent;
	}
	return nullptr;
}

// Lists only what the class itself declares; inherited methods are found through find_method().
std::vector<MethodDeclaration> EngineHost::methods(const std::string &class_name) const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	ClassRegistration *r = state_->find_registered(class_name);
	return r ? r->methods : std::vector<MethodDeclaration>{};
}

// ---- objects ------------------------------------------------------------------------------------
Object EngineHost::create(const std::string &class_name, bool notify_postinitialize) {
	GDExtensionClassCreationInfo4 info{};
	{
		std::lock_guard<std::mutex> lock(state_->mutex);
		ClassRegistration *r = state_->find_registered(class_name);
		if (!r)
			return Object();
		// Copied so that the lock can be dropped before the library's create function runs, as
		// that function may call back into the host.
		info = r->info;
	}
	if (!info.create_instance_func)
		return Object();
	// The flag is only passed on; no notification is sent from here.
	return Object::from_engine(info.create_instance_func(info.class_userdata, notify_postinitialize ? 1 : 0));
}

size_t EngineHost::live_objects() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->objects.size();
}

Object EngineHost::object_from_id(uint64_t id) const {
	EngineObject *o = nullptr;
	{
		std::lock_guard<std::mutex> lock(state_->mutex);
		auto it = state_->objects.find(id);
		if (it != state_->objects.end())
			o = it->second;
	}
	// An unknown id, or that of an object already removed, arrives here as null.
	return Object::from_engine(o);
}

std::vector<NotificationRecord> EngineHost::notifications() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->notifications;
}

std::vector<FreeRecord> EngineHost::frees() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->frees;
}

// Calls the library's callback directly, whereas engine_to_string() takes the engine's path
// through object_text(). Without an object or callback the default result comes back.
ObjectText EngineHost::to_string(const Object &object) {
	auto *o = static_cast<EngineObject *>(object.engine_object());
	ObjectText result;
	if (!o || !o->class_info.to_string_func)
		return result;
	GDExtensionBool valid = 0;
	alignas(void *) unsigned char text[sizeof(void *)];
	// The slot must be a constructed String before the callee sees it, because assigning to it
	// releases the old content. It is destroyed only after its text has been converted.
	string_new(text, {});
	o->class_info.to_string_func(o->instance, &valid, text);
	result.valid = valid != 0;
	// Read whether or not the callee reported valid, so a test can see text left behind by a
	// refusal.
	result.text = to_utf8(string_text(text));
	string_destroy(text);
	return result;
}

std::string EngineHost::engine_to_string(const Object &object) {
	auto *o = static_cast<EngineObject *>(object.engine_object());
	return o ? to_utf8(object_text(o)) : std::string("<null>");
}

// The array comes from the library and is not copied. Give it back through free_property_list()
// with the same object, which also passes the count on.
PropertyList EngineHost::get_property_list(const Object &object) {
	auto *o = static_cast<EngineObject *>(object.engine_object());
	PropertyList list;
	if (o && o->class_info.get_property_list_func)
		list.list = o->class_info.get_property_list_func(o->instance, &list.count);
	return list;
}

void EngineHost::free_property_list(const Object &object, const PropertyList &list) {
	auto *o = static_cast<EngineObject *>(object.engine_object());
	if (o && o->class_info.free_property_list_func)
		o->class_info.free_property_list_func(o->instance, list.list, list.count);
}

// Goes straight to the class callback. False means either that there is no such callback or that
// it didn't accept the property.
bool EngineHost::set_property(const Object &object, const std::string &name, const Value &value) {
	auto *o = static_cast<EngineObject *>(object.engine_object());
	if (!o || !o->class_info.set_func)
		return false;
	Value n = Value::string_name(name);
	return o->class_info.set_func(o->instance, n.native(), value.variant()) != 0;
}

bool EngineHost::get_property(const Object &object, const std::string &name, Value *out) {
	auto *o = static_cast<EngineObject *>(object.engine_object());
	if (!o || !o->class_info.get_func)
		return false;
	Value n = Value::string_name(name);
	Value result;
	bool handled = o->class_info.get_func(o->instance, n.native(), result.variant()) != 0;
	// Written even when the callback reports the property as not handled; the value is then
	// whatever it left in the nil it was given. Without an object or callback, out stays
	// untouched.
	if (out)
		*out = result;
	return handled;
}

// ---- captures -----------------------------------------------------------------------------------
std::vector<std::string> EngineHost::printed() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->printed;
}
std::vector<std::string> EngineHost::pushed_errors() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->pushed_errors;
}
std::vector<std::string> EngineHost::pushed_warnings() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->pushed_warnings;
}
std::vector<ErrorRecord> EngineHost::errors() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->errors;
}
std::vector<ErrorRecord> EngineHost::warnings() const {
	std::lock_guard<std::mutex> lock(state_->mutex);
	return state_->warnings;
}
// Empties the notification and free records as well as the messages. Registrations, requested
// functions and the version query count are kept.
void EngineHost::clear_captures() {
	std::lock_guard<std::mutex> lock(state_->mutex);
	state_->printed.clear();
	state_->pushed_errors.clear();
	state_->pushed_warnings.clear();
	state_->errors.clear();
	state_->warnings.clear();
	state_->notifications.clear();
	state_->frees.clear();
}

// Stays in force until switched off or until a host is destroyed.
void EngineHost::fail_allocations(bool fail) { g_fail_allocations.store(fail); }

} // namespace host
