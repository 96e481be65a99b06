#pragma once
// The reopen thread's handle. POSIX threads (winpthreads on Windows) report a failure to
// start or join as a result code, where std::thread would throw.
#include <pthread.h>

namespace belvarund {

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
			pthread_detach(handle);
			held = false;
		}
	}
	bool is_held() const { return held; }

private:
	pthread_t handle = {};
	bool held = false;
};

} // namespace belvarund
