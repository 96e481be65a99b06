// Counts heap allocations made on threads other than the one that set up the count (the
// script thread), by replacing the C library's allocation functions in this program. Exported,
// so that the loaded library and miniaudio allocate through them too.
#include "heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <pthread.h>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> other_thread_allocations{0};
pthread_t script_thread;

inline void note() {
	if (counting.load(std::memory_order_relaxed) && !pthread_equal(pthread_self(), script_thread)) {
		other_thread_allocations.fetch_add(1, std::memory_order_relaxed);
	}
}

} // namespace

namespace steam_test {

void start_counting_other_threads() {
	script_thread = pthread_self();
	counting.store(true);
}

int64_t allocations_on_other_threads() {
	return other_thread_allocations.load();
}

} // namespace steam_test

extern "C" {
void *malloc(size_t p_size) {
	note();
	return __libc_malloc(p_size);
}
void *calloc(size_t p_count, size_t p_size) {
	note();
	return __libc_calloc(p_count, p_size);
}
void *realloc(void *p_memory, size_t p_size) {
	note();
	return __libc_realloc(p_memory, p_size);
}
void free(void *p_memory) {
	__libc_free(p_memory);
}
void *memalign(size_t p_alignment, size_t p_size) {
	note();
	return __libc_memalign(p_alignment, p_size);
}
void *aligned_alloc(size_t p_alignment, size_t p_size) {
	note();
	return __libc_memalign(p_alignment, p_size);
}
int posix_memalign(void **r_memory, size_t p_alignment, size_t p_size) {
	note();
	void *memory = __libc_memalign(p_alignment, p_size);
	if (memory == nullptr) {
		return ENOMEM;
	}
	*r_memory = memory;
	return 0;
}
}
