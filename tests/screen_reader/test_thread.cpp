/*
 * Passes work to a second thread through one slot, `pending`: run fills it and waits, serve
 * empties it once the step has ended, and the destructor wakes serve to finish before joining.
 */
#include "test_thread.h"

#include <utility>

namespace screen_reader_test {

TestThread::TestThread() : thread([this] { serve(); }) {}

TestThread::~TestThread() {
	{
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	changed.notify_all();
	thread.join();
}

void TestThread::run(std::function<void()> step) {
	std::unique_lock<std::mutex> lock(mutex);
	pending = std::move(step);
	changed.notify_all();
	changed.wait(lock, [this] { return !pending; });
}

void TestThread::serve() {
	std::unique_lock<std::mutex> lock(mutex);
	for (;;) {
		changed.wait(lock, [this] { return stopping || pending; });
		if (!pending) {
			return;
		}
		// The mutex stays locked during the step, so a step must not call run on its own
		// TestThread.
		pending();
		pending = nullptr;
		changed.notify_all();
	}
}

} // namespace screen_reader_test
