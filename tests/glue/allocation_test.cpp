// The pointer call of scalar methods allocates nothing: neither engine memory nor heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "host/engine_host.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {
std::atomic<uint64_t> heap_allocations{ 0 };
} // namespace

// Every operator new of this program (and, on Linux, of the library it loads) is counted.
void *operator new(size_t size) {
	heap_allocations++;
	if (void *block = std::malloc(size == 0 ? 1 : size)) {
		return block;
	}
	throw std::bad_alloc();
}
void *operator new[](size_t size) {
	return operator new(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
	heap_allocations++;
	return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept {
	return operator new(size, tag);
}
void operator delete(void *block) noexcept {
	std::free(block);
}
void operator delete[](void *block) noexcept {
	std::free(block);
}
void operator delete(void *block, size_t) noexcept {
	std::free(block);
}
void operator delete[](void *block, size_t) noexcept {
	std::free(block);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// malloc itself, for C-level allocations in the library and the engine host.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *malloc(size_t size) {
	heap_allocations++;
	return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size) {
	heap_allocations++;
	return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, size_t size) {
	heap_allocations++;
	return __libc_realloc(block, size);
}
#endif

namespace {
#if defined(_WIN32)
// The library's own runtime is linked into it, so its allocations are not counted above; a block
// kept per call would show when the heaps are walked. Other threads of the process (Wine's own
// among them) may hold a few blocks more or less at either walk, so a small drift is allowed.
constexpr int64_t OTHER_THREADS_DRIFT = 64;

int64_t busy_heap_blocks() {
	HANDLE heaps[64];
	const DWORD count = GetProcessHeaps(64, heaps);
	int64_t busy = 0;
	for (DWORD i = 0; i < count && i < 64; i++) {
		if (!HeapLock(heaps[i])) {
			continue;
		}
		PROCESS_HEAP_ENTRY entry;
		entry.lpData = nullptr;
		while (HeapWalk(heaps[i], &entry)) {
			busy += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
		}
		HeapUnlock(heaps[i]);
	}
	return busy;
}
#endif

constexpr int CALLS = 100000;

struct ScalarCall {
	const char *method;
	GDExtensionClassMethodPtrCall ptrcall = nullptr;
	void *userdata = nullptr;
};

TEST(PointerCallAllocations, ScalarMethodsAllocateNothing) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();

	for (const char *cls : { "OpenALBackend", "SteamAudioBackend" }) {
		SCOPED_TRACE(cls);
		host::Object backend = engine.create(cls);
		ASSERT_TRUE(backend);
		ScalarCall calls[] = { { "is_playing" }, { "master_gain_db" } };
		for (ScalarCall &call : calls) {
			const host::MethodDeclaration *declared = engine.find_method(cls, call.method);
			ASSERT_NE(declared, nullptr) << call.method;
			call.ptrcall = declared->ptrcall_func;
			call.userdata = declared->userdata;
		}
		// The engine's own way in: the declared function, the instance, raw argument slots.
		const int64_t handle = 7;
		const GDExtensionConstTypePtr args[1] = { &handle };
		alignas(8) unsigned char result[8];
		GDExtensionClassInstancePtr instance = backend.instance();
		for (const ScalarCall &call : calls) {
			call.ptrcall(call.userdata, instance, args, result); // first calls may set up statics
		}

		const host::MemoryStats engine_before = host::memory_stats();
		const uint64_t heap_before = heap_allocations.load();
#if defined(_WIN32)
		const int64_t blocks_before = busy_heap_blocks();
#endif
		for (int i = 0; i < CALLS; i++) {
			for (const ScalarCall &call : calls) {
				call.ptrcall(call.userdata, instance, args, result);
			}
		}
		const host::MemoryStats engine_after = host::memory_stats();
		EXPECT_EQ(engine_after.alloc_calls, engine_before.alloc_calls);
		EXPECT_EQ(engine_after.realloc_calls, engine_before.realloc_calls);
		EXPECT_EQ(heap_allocations.load(), heap_before);
#if defined(_WIN32)
		EXPECT_LT(busy_heap_blocks() - blocks_before, OTHER_THREADS_DRIFT);
#endif
	}
}

} // namespace
