// Threads let go by the Steam backend, joined when the library is torn down. The list takes
// no lock: the script thread pushes, the teardown takes the whole list at once.
#include "steam_thread.h"

#include <atomic>
#include <new>

namespace belvarund {

namespace {

struct LetGoThread {
	pthread_t thread;
	LetGoThread *next;
};

std::atomic<LetGoThread *> let_go_threads{nullptr};

} // namespace

void keep_let_go_thread(pthread_t p_thread) {
	LetGoThread *entry = new (std::nothrow) LetGoThread{p_thread, nullptr};
	if (entry == nullptr) {
		pthread_detach(p_thread); // no memory to remember it: it ends by itself
		return;
	}
	entry->next = let_go_threads.load(std::memory_order_relaxed);
	while (!let_go_threads.compare_exchange_weak(entry->next, entry, std::memory_order_release, std::memory_order_relaxed)) {
	}
}

void join_let_go_threads() {
	LetGoThread *entry = let_go_threads.exchange(nullptr, std::memory_order_acquire);
	while (entry != nullptr) {
		LetGoThread *next = entry->next;
		pthread_join(entry->thread, nullptr);
		delete entry;
		entry = next;
	}
}

} // namespace belvarund
