/*
 * Puts its own pthread_create in front of the C library's and lets each call through only while a
 * shared atomic allowance lasts, or freely when that is negative.
 */
#include "thread_faults.h"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<int> starts_left{-1}; // -1: no limit

using CreateFunction = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

} // namespace

namespace steam_test {

void refuse_thread_starts_after(int p_count) {
	starts_left.store(p_count);
}

void allow_thread_starts() {
	starts_left.store(-1);
}

} // namespace steam_test

extern "C" int pthread_create(pthread_t *p_thread, const pthread_attr_t *p_attributes, void *(*p_body)(void *),
		void *p_argument) {
	// RTLD_NEXT finds the next definition after this one; a plain lookup could return this
	// function and recurse.
	static const CreateFunction real = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
	int left = starts_left.load();
	while (left >= 0) {
		if (left == 0) {
			return EAGAIN;
		}
		// Takes one start from the allowance in a single step, so two threads cannot both use the
		// last one. On failure the current value is loaded into left and tested again.
		if (starts_left.compare_exchange_weak(left, left - 1)) {
			break;
		}
	}
	return real(p_thread, p_attributes, p_body, p_argument);
}
