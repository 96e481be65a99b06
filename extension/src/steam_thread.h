#pragma once
// The device thread's handle. POSIX threads (winpthreads on Windows) report a failure to
// start or join as a result code, where std::thread would throw.
#include <pthread.h>

namespace belvarund {

// Keeps a thread that runs on by itself until the library is unloaded, and joins it then, so
// that no thread still runs the library's code when it goes (steam_thread.cpp).
void keep_let_go_thread(pthread_t p_thread);
// Library teardown: waits for the end of every thread let go so far.
void join_let_go_threads();

class SteamThread {
public:
	SteamThread() = default;
	SteamThread(const SteamThread &) = delete;
	SteamThread &operator=(const SteamThread &) = delete;
	~SteamThread() { let_go(); }

	bool start(void *(*p_body)(void *), void *p_argument) {
		if (held) {
			return false;
		}
		held = pthread_create(&handle, nullptr, p_body, p_argument) == 0;
		return held;
	}
	// Waits for the thread's end; the handle is dropped even if the wait fails.
	void join() {
		if (held) {
			pthread_join(handle, nullptr);
			held = false;
		}
	}
	// Lets the thread run on by itself.
	void let_go() {
		if (held) {
			keep_let_go_thread(handle);
			held = false;
		}
	}
	// Hands the thread to p_to, which must hold none.
	void hand_to(SteamThread &r_to) {
		r_to.handle = handle;
		r_to.held = held;
		held = false;
	}
	bool is_held() const { return held; }

private:
	pthread_t handle = {};
	bool held = false;
};

} // namespace belvarund
