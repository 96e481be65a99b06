#pragma once
// A thread of the test's own that runs one step at a time, each to its end before `run` returns:
// a case's steps keep their order while they run on two threads, and the thread (with whatever
// COM it holds) lives from one step to the next.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace screen_reader_test {

class TestThread {
public:
	TestThread();
	~TestThread();
	TestThread(const TestThread &) = delete;
	TestThread &operator=(const TestThread &) = delete;

	void run(std::function<void()> step);

private:
	void serve();

	std::mutex mutex;
	std::condition_variable changed;
	std::function<void()> pending;
	bool stopping = false;
	std::thread thread; // last: starts once the rest is ready
};

} // namespace screen_reader_test
