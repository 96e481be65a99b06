#pragma once
// What one EngineHost holds. Guarded by `mutex`, which is never held while the library runs.
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine_objects.hpp"
#include "host/engine_host.hpp"
#include "library_file.hpp"

namespace host {

struct EngineHost::State {
	HostOptions options;
	std::string version_string;
	mutable std::mutex mutex;

	LibraryFile library;
	std::string load_error;
	GDExtensionInitializationFunction entry = nullptr;
	GDExtensionInitialization init{};
	bool entry_succeeded = false;
	int level_initialized = -1; // the highest level initialized and not yet deinitialized, as the engine keeps it
	int current_level = -1; // the level whose callback runs now, -1 between callbacks

	int version_queries = 0;
	std::vector<std::string> requested_functions;

	std::deque<ClassRegistration> registrations; // deque: pointers handed out stay valid
	std::vector<std::string> unregistration_order;

	std::vector<std::string> printed, pushed_errors, pushed_warnings;
	std::vector<ErrorRecord> errors, warnings;
	std::vector<NotificationRecord> notifications;
	std::vector<FreeRecord> frees;

	std::map<uint64_t, EngineObject *> objects;
	uint64_t next_object_serial = 1;
	bool fail_allocations = false;

	// The library handle the entry receives; any address unique to this host serves.
	GDExtensionClassLibraryPtr library_handle() { return this; }

	ClassRegistration *find_registered(const std::string &name); // caller holds mutex
};

// The host alive now; interface functions fall back to stderr when there is none.
EngineHost::State *current_state();

// Records an engine-side complaint (wrong hash, unknown name, misuse) as the engine would print it.
void engine_error(const std::string &description, const char *function);
// Records what one of the engine's own checks prints when it fails, with the engine's location.
void engine_check_failed(const std::string &description, const std::string &message, const char *function,
		const char *file);

} // namespace host
