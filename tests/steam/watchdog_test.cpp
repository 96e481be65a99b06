// The device watchdog on ALSA's null device: losing the device with the probe, the reopen
// thread, its spacing, the printed notices, slow reopens, shutdown and destruction during a reopen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "watchdog_fixture.h"

#ifndef _WIN32
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace steam_test;

namespace {

// Takes the device away in several ways and follows the watchdog through noticing, reopening and
// announcing. The cases drive it by calling keep_the_device, which starts a reopen on a thread of
// its own and collects the result in a later step. Artificial delays keep a reopen running long
// enough to be observed, and measured times check the 2 s spacing, the 3 s limit of shutdown and
// the 2 s of silence. A delay has to be set before the step that starts the reopen.
TEST_P(SteamWatchdog, DoesNothingWithoutABackend) {
	EXPECT_FALSE(script->keep_the_device());
	script->call("lose_the_device_for_a_probe");
	ASSERT_TRUE(script->initialise());
	script->shutdown();
	EXPECT_FALSE(script->keep_the_device());
	EXPECT_TRUE(engine().printed().empty());
}

TEST_P(SteamWatchdog, HealthyDeviceIsLeftAlone) {
	ASSERT_TRUE(script->initialise());
	const Clock::time_point start = Clock::now();
	// Longer than the 2 s after which a silent device is reopened, so a watchdog that missed the
	// callbacks' progress would show itself here.
	while (seconds_since(start) < 2.5) {
		ASSERT_FALSE(script->keep_the_device());
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	EXPECT_EQ(script->status().get("device_reopens").as_int(), 0);
	EXPECT_TRUE(engine().printed().empty());
}

TEST_P(SteamWatchdog, LostDeviceIsReopenedOnceAndAnnounced) {
	ASSERT_TRUE(script->initialise());
	// The delay of 300 ms keeps the reopen running while the next lines look at it; a quick one
	// could be over before reopening() is asked.
	script->call("slow_reopens_for_a_probe", {300});
	script->call("lose_the_device_for_a_probe");
	// Taken before the step that starts the first reopen, while second_start is taken after its
	// step. The measured spacing is therefore never shorter than the real one, and the lower limit
	// of 2.0 s can be exact.
	const Clock::time_point first_start = Clock::now();
	EXPECT_FALSE(script->keep_the_device());
	EXPECT_TRUE(reopening()) << "the first broken step starts a reopen";
	EXPECT_TRUE(keep_until_collected());
	EXPECT_FALSE(script->keep_the_device()) << "collected once";

	const std::vector<std::string> printed = engine().printed();
	ASSERT_EQ(printed.size(), 1u);
	const host::Value status = script->status();
	// The notice has to name the same device as the status does after the reopen.
	EXPECT_EQ(printed[0], kReopened + status.get("device").as_string());
	EXPECT_EQ(status.get("device_reopens").as_int(), 1);
	EXPECT_TRUE(script->is_initialised());
	const int64_t callbacks = status.get("callbacks").as_int();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_GT(script->status().get("callbacks").as_int(), callbacks) << "the new device plays";

	// Lost again at once: the next reopen waits for the spacing of 2 s between starts.
	script->call("lose_the_device_for_a_probe");
	Clock::time_point second_start;
	// Steps come every 5 ms and must answer false until the spacing has passed. The upper limit of
	// 2.6 s further down leaves room for a slow machine.
	do {
		ASSERT_LT(seconds_since(first_start), 5.0);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		EXPECT_FALSE(script->keep_the_device());
		second_start = Clock::now();
	} while (!reopening());
	const double spacing = std::chrono::duration<double>(second_start - first_start).count();
	EXPECT_GE(spacing, 2.0);
	EXPECT_LT(spacing, 2.6);
	EXPECT_TRUE(keep_until_collected());
	EXPECT_EQ(script->status().get("device_reopens").as_int(), 2);
}

TEST_P(SteamWatchdog, SlowReopenReportsItselfAndKeepsTheBackendInitialised) {
	ASSERT_TRUE(script->initialise());
	const int64_t buffer = script->create_buffer(steam_test::tone_pcm(4800));
	script->call("slow_reopens_for_a_probe", {500});
	script->call("lose_the_device_for_a_probe");
	EXPECT_FALSE(script->keep_the_device());
	const Clock::time_point start = Clock::now();
	const host::Value status = script->status();
	// The reduced status has no counters such as callbacks, so a caller has to look at the device
	// entry or the size before reading them.
	ASSERT_EQ(status.keys(), (std::vector<std::string>{"hrtf_enabled", "hrtf_status", "hrtf_name", "hrtf_requested",
									 "device_reopens", "device_reroutes", "device"}));
	EXPECT_EQ(status.get("device").as_string(), "reopening the sound card");
	EXPECT_TRUE(script->is_initialised());
	EXPECT_NE(script->play(buffer), 0) << "play works while the device reopens";
	script->call("lose_the_device_for_a_probe"); // during a reopen: nothing

	// Ends at the first step that answers true or leaves a notice; until then the backend must
	// count as initialised and as reopening.
	while (script->keep_the_device() == false && engine().printed().empty()) {
		ASSERT_LT(seconds_since(start), 5.0);
		EXPECT_TRUE(script->is_initialised());
		EXPECT_TRUE(reopening());
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_GE(seconds_since(start), 0.5);
	EXPECT_EQ(script->status().size(), 28u);
	EXPECT_EQ(engine().printed().size(), 1u);
}

TEST_P(SteamWatchdog, ShutdownLeavesALongReopenRunningAfterThreeSeconds) {
	ASSERT_TRUE(script->initialise());
	script->call("slow_reopens_for_a_probe", {5000});
	script->call("lose_the_device_for_a_probe");
	EXPECT_FALSE(script->keep_the_device());
	shutdown_that_gives_up();
	EXPECT_TRUE(reopening());

	std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // the thread has finished by now
	script->shutdown();
	EXPECT_FALSE(script->is_initialised());
	EXPECT_EQ(script->status().size(), 3u);
	EXPECT_TRUE(engine().printed().empty()) << "a reopen that shutdown ended is not announced";
	ASSERT_TRUE(script->initialise());
	EXPECT_EQ(script->status().size(), 28u) << "the new device plays; no reopen is pending";
	EXPECT_FALSE(script->keep_the_device());
	EXPECT_EQ(script->status().get("device_reopens").as_int(), 0);
	EXPECT_TRUE(engine().printed().empty());
}

// A watchdog step long before: the first step on the next device counts its callbacks as
// progress, whatever their number, and sees no stall.
TEST_P(SteamWatchdog, NewDeviceStartsWithoutAStall) {
	ASSERT_TRUE(script->initialise());
	EXPECT_FALSE(script->keep_the_device());
	script->shutdown();
	std::this_thread::sleep_for(std::chrono::milliseconds(2200));
	ASSERT_TRUE(script->initialise());
	for (int step = 0; step < 20; step++) {
		EXPECT_FALSE(script->keep_the_device());
		ASSERT_FALSE(reopening()) << "step " << step;
	}
	EXPECT_TRUE(engine().printed().empty());
}

TEST_P(SteamWatchdog, DestroyingTheObjectWaitsForTheReopen) {
	ASSERT_TRUE(script->initialise());
	script->create_buffer(steam_test::tone_pcm(480));
	script->call("slow_reopens_for_a_probe", {1500});
	script->call("lose_the_device_for_a_probe");
	EXPECT_FALSE(script->keep_the_device());
	const size_t objects = engine().live_objects();
	const Clock::time_point start = Clock::now();
	script.reset(); // the last reference: the destructor runs
	EXPECT_GE(seconds_since(start), 1.4);
	EXPECT_EQ(engine().live_objects(), objects - 1);
	script = std::make_unique<SteamScript>(engine(), GetParam());
	EXPECT_TRUE(script->initialise()) << "the device is free again";
}

#ifndef _WIN32
// ALSA's file device writing into a pipe: while the test drains the pipe the device plays;
// when it stops draining, the device's thread blocks in its write, and so does closing it.
class PipeDevice {
public:
	PipeDevice() {
		path = test_folder() + "/stall.fifo";
		unlink(path.c_str());
		made = mkfifo(path.c_str(), 0600) == 0;
		reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
		drain = std::thread([this] {
			char bytes[1 << 16];
			while (!finished.load()) {
				if (draining.load() && read(reader, bytes, sizeof(bytes)) > 0) {
					continue;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		});
		use_alsa_default("type file slave.pcm \"null\" file \"" + path + "\" format \"raw\"");
	}
	~PipeDevice() {
		draining.store(true);
		finished.store(true);
		drain.join();
		close(reader);
		unlink(path.c_str());
		use_null_device();
	}
	bool ready() const { return made && reader >= 0; }
	void hang() { draining.store(false); }
	void resume() { draining.store(true); }

private:
	std::string path;
	bool made = false;
	int reader = -1;
	std::atomic<bool> draining{true};
	std::atomic<bool> finished{false};
	std::thread drain;
};

// A device that claims to run but calls back no more.
TEST_P(SteamWatchdog, SilentDeviceIsReopenedAfterTwoSeconds) {
	PipeDevice pipe;
	ASSERT_TRUE(pipe.ready());
	ASSERT_TRUE(script->initialise());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_FALSE(script->keep_the_device());
	pipe.hang();
	int64_t seen = -1;
	for (int64_t now = script->status().get("callbacks").as_int(); now != seen;
			now = script->status().get("callbacks").as_int()) {
		seen = now;
		EXPECT_FALSE(script->keep_the_device());
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	const Clock::time_point silent = Clock::now();
	while (!reopening()) {
		ASSERT_LT(seconds_since(silent), 4.0) << "the stall went unnoticed";
		EXPECT_FALSE(script->keep_the_device());
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	const double noticed = seconds_since(silent);
	EXPECT_GE(noticed, 1.8); // the last step that saw progress came up to 0.1 s before `silent`
	EXPECT_LT(noticed, 2.6);
	pipe.resume(); // the old device's write ends, so the reopen can close it
	EXPECT_TRUE(keep_until_collected());
	EXPECT_EQ(script->status().get("device_reopens").as_int(), 1);
	script->shutdown();
}

// shutdown waits about 3 s for a device that does not close, then lets the close finish by
// itself and keeps everything the device may still use; a later shutdown releases it.
TEST_P(SteamWatchdog, ShutdownWaitsAtMostThreeSecondsForAHungDevice) {
	PipeDevice pipe;
	ASSERT_TRUE(pipe.ready());
	ASSERT_TRUE(script->initialise());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	pipe.hang();
	std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the device's write blocks
	shutdown_that_gives_up();
	EXPECT_FALSE(script->keep_the_device());
	EXPECT_FALSE(script->initialise());
	EXPECT_EQ(script->last_error(), "already initialised");

	pipe.resume();
	std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the let-go close ends
	script->shutdown();
	EXPECT_FALSE(script->is_initialised());
	EXPECT_EQ(script->status().size(), 3u);
	use_null_device();
	ASSERT_TRUE(script->initialise());
	EXPECT_EQ(script->status().size(), 28u);
	EXPECT_TRUE(engine().printed().empty());
}
#endif

INSTANTIATE_TEST_SUITE_P(Roads, SteamWatchdog, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
