// Engine memory, diagnostics, the version record, the library path and get_proc_address.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_values.hpp"
#include "host_state.hpp"
#include "interface_table.hpp"

namespace host {

// While set, mem_alloc and mem_realloc fail without touching the heap; mem_free keeps working, so
// existing blocks can still be released.
std::atomic<bool> g_fail_allocations{false};

namespace {
// Running totals that frees don't reduce, unlike the live counters below. Allocating 100 bytes and
// growing the block to 150 gives bytes_allocated 250, live_bytes 150 and live_blocks 1.
std::atomic<uint64_t> alloc_calls{0}, realloc_calls{0}, free_calls{0}, bytes_allocated{0};
std::atomic<int64_t> live_blocks{0}, live_bytes{0};

// A header in front of each block keeps its size, for the live byte count. 16 bytes keep the
// allocator's alignment.
constexpr size_t kHeader = 16;

// The engine's allocator reports a failure itself, from its own allocation function.
void *out_of_memory(const char *function) {
	engine_check_failed("Parameter \"mem\" is null.", "", function, "core/os/memory.cpp");
	return nullptr;
}

void *mem_alloc(size_t bytes) {
	// Counted before the failure checks, so failed attempts are included.
	alloc_calls.fetch_add(1, std::memory_order_relaxed);
	if (g_fail_allocations.load(std::memory_order_relaxed))
		return out_of_memory("alloc_static");
	auto *block = static_cast<unsigned char *>(std::malloc(bytes + kHeader));
	if (!block)
		return out_of_memory("alloc_static");
	// Stores the size the caller asked for, without the header; mem_free and mem_realloc read it
	// back to adjust live_bytes.
	std::memcpy(block, &bytes, sizeof bytes);
	bytes_allocated.fetch_add(bytes, std::memory_order_relaxed);
	live_blocks.fetch_add(1, std::memory_order_relaxed);
	live_bytes.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
	return block + kHeader;
}

void mem_free(void *p) {
	// Freeing null counts as a call but changes nothing else.
	free_calls.fetch_add(1, std::memory_order_relaxed);
	if (!p)
		return;
	// Steps back to the address malloc returned. p must therefore come from mem_alloc or
	// mem_realloc; any other pointer has no header in front of it.
	auto *block = static_cast<unsigned char *>(p) - kHeader;
	size_t bytes;
	std::memcpy(&bytes, block, sizeof bytes);
	live_blocks.fetch_sub(1, std::memory_order_relaxed);
	live_bytes.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
	std::free(block);
}

void *mem_realloc(void *p, size_t bytes) {
	realloc_calls.fetch_add(1, std::memory_order_relaxed);
	if (g_fail_allocations.load(std::memory_order_relaxed))
		return out_of_memory("realloc_static");
	if (!p) {
		// mem_alloc adds one to the same counter, so the two cancel out and just realloc_calls
		// shows the request.
		alloc_calls.fetch_sub(1, std::memory_order_relaxed); // counted as the realloc it is
		return mem_alloc(bytes);
	}
	auto *block = static_cast<unsigned char *>(p) - kHeader;
	size_t old;
	// Must be read before realloc, which may move the block and free the old storage.
	std::memcpy(&old, block, sizeof old);
	auto *grown = static_cast<unsigned char *>(std::realloc(block, bytes + kHeader));
	// A failed realloc leaves the old block valid, and the counters are still untouched, so the
	// caller keeps p and must free it later.
	if (!grown)
		return out_of_memory("realloc_static");
	// realloc carried the old size over in the header, so it has to be replaced.
	std::memcpy(grown, &bytes, sizeof bytes);
	bytes_allocated.fetch_add(bytes, std::memory_order_relaxed);
	// Both sizes are made signed before subtracting, so shrinking from 100 to 40 adds -60 instead
	// of wrapping around.
	live_bytes.fetch_add(static_cast<int64_t>(bytes) - static_cast<int64_t>(old), std::memory_order_relaxed);
	return grown + kHeader;
}

std::string text(const char *s) { return s ? s : ""; }

void record(bool warning, const char *description, const char *message, const char *function, const char *file,
		int32_t line, GDExtensionBool notify) {
	// Copies the strings, since the record outlives the call and the caller's pointers may not.
	// Null pointers become empty text.
	ErrorRecord r{text(description), text(message), text(function), text(file), line, notify != 0};
	EngineHost::State *s = current_state();
	// Without a host the message goes to stderr and is not kept; with one it is kept, and printed
	// as well if echo_output is set.
	if (!s || s->options.echo_output) {
		std::fprintf(stderr, "%s: %s%s%s\n   at: %s (%s:%d)\n", warning ? "WARNING" : "ERROR", r.description.c_str(),
				r.message.empty() ? "" : " ", r.message.c_str(), r.function.c_str(), r.file.c_str(), line);
	}
	if (!s)
		return;
	// The mutex is not recursive, so code that already holds it must not report an error through
	// here.
	std::lock_guard<std::mutex> lock(s->mutex);
	(warning ? s->warnings : s->errors).push_back(std::move(r));
}

void print_error(const char *d, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	record(false, d, nullptr, f, file, line, n);
}
void print_error_with_message(const char *d, const char *m, const char *f, const char *file, int32_t line,
		GDExtensionBool n) {
	record(false, d, m, f, file, line, n);
}
void print_warning(const char *d, const char *f, const char *file, int32_t line, GDExtensionBool n) {
	record(true, d, nullptr, f, file, line, n);
}
void print_warning_with_message(const char *d, const char *m, const char *f, const char *file, int32_t line,
		GDExtensionBool n) {
	record(true, d, m, f, file, line, n);
}

void get_godot_version(GDExtensionGodotVersion *r) {
	EngineHost::State *s = current_state();
	if (!s || !r)
		return;
	std::lock_guard<std::mutex> lock(s->mutex);
	s->version_queries++;
	r->major = s->options.version.major;
	r->minor = s->options.version.minor;
	r->patch = s->options.version.patch;
	// Hands out a pointer into the host's own string, not a copy, so it is good only while that
	// host lives and leaves version_string unchanged.
	r->string = s->version_string.c_str();
}

void get_library_path(GDExtensionClassLibraryPtr library, GDExtensionUninitializedStringPtr r_path) {
	EngineHost::State *s = current_state();
	std::string path;
	// An unknown handle or no host leaves the path empty. r_path is still constructed either way,
	// so the caller has a valid String to destroy.
	if (s && library == s->library_handle())
		path = s->library.path();
	engine::string_new(r_path, engine::from_utf8(path.c_str(), -1));
}

uint64_t get_native_struct_size(GDExtensionConstStringNamePtr) { return 0; }

const FunctionTable &table() {
	// Built on the first lookup; the language makes that initialization run once even with several
	// threads. It isn't deleted, so lookups still work during exit, and being const afterwards it
	// needs no lock.
	static const FunctionTable *t = [] {
		auto *ft = new FunctionTable;
		add_core_functions(*ft);
		add_variant_functions(*ft);
		add_string_functions(*ft);
		add_object_functions(*ft);
		return ft;
	}();
	return *t;
}
} // namespace

void add_core_functions(FunctionTable &t) {
	t["mem_alloc"] = fn(&mem_alloc);
	t["mem_realloc"] = fn(&mem_realloc);
	t["mem_free"] = fn(&mem_free);
	t["print_error"] = fn(&print_error);
	t["print_error_with_message"] = fn(&print_error_with_message);
	t["print_warning"] = fn(&print_warning);
	t["print_warning_with_message"] = fn(&print_warning_with_message);
	// Script errors use the plain error handlers, so their records land in the same list.
	t["print_script_error"] = fn(&print_error);
	t["print_script_error_with_message"] = fn(&print_error_with_message);
	t["get_godot_version"] = fn(&get_godot_version);
	t["get_library_path"] = fn(&get_library_path);
	t["get_native_struct_size"] = fn(&get_native_struct_size);
}

GDExtensionInterfaceFunctionPtr get_proc_address(const char *name) {
	std::string n = name ? name : "";
	EngineHost::State *s = current_state();
	bool hidden = false;
	if (s) {
		// The block ends the lock before the lookup, because engine_error below takes the same
		// mutex and would deadlock.
		std::lock_guard<std::mutex> lock(s->mutex);
		// Each request is noted, including those for hidden or unknown names; a null name is noted
		// as empty text.
		s->requested_functions.push_back(n);
		hidden = s->options.hidden_functions.count(n) != 0;
	}
	auto it = table().find(n);
	// A hidden function is answered just like one that isn't in the table, which lets a host pose
	// as an engine lacking it.
	if (hidden || it == table().end()) {
		// An engine without the function answers null and complains.
		engine_error("Condition \"!interface_functions.has(p_name)\" is true. Returning: nullptr. "
					 "Attempt to get non-existent interface function: '" + n + "'.",
				"get_interface_function");
		return nullptr;
	}
	return it->second;
}

MemoryStats memory_stats() {
	MemoryStats m;
	// Each counter is loaded separately, so the figures agree with each other only while no other
	// thread is allocating.
	m.alloc_calls = alloc_calls.load();
	m.realloc_calls = realloc_calls.load();
	m.free_calls = free_calls.load();
	m.bytes_allocated = bytes_allocated.load();
	m.live_blocks = live_blocks.load();
	m.live_bytes = live_bytes.load();
	return m;
}

void engine_error(const std::string &description, const char *function) {
	record(false, description.c_str(), nullptr, function, "host", 0, 1);
}

void engine_check_failed(const std::string &description, const std::string &message, const char *function,
		const char *file) {
	record(false, description.c_str(), message.empty() ? nullptr : message.c_str(), function, file, 0, 0);
}

} // namespace host
