// The watchdog's decisions against miniaudio's own rerouting, played by threads of the test:
// for each device role miniaudio stops the device, takes its time to switch it, raises the
// rerouted notification and starts it again, while the watchdog steps on the script thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "steam_watchdog.h"

using belvarund::DeviceWatchdog;

namespace {

int64_t now_us() {
	return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST(WatchdogAndRerouting, OneChangeOfTheDefaultDeviceIsOneReopenAfterTheReroutes) {
	DeviceWatchdog watchdog;
	// Odd while a reroute is under way: its stop has been recorded and its start not yet.
	std::atomic<int> phase{0};
	std::atomic<bool> started{true};
	std::atomic<int32_t> callbacks{0};
	std::atomic<bool> finished{false};

	std::thread audio([&] {
		while (!finished.load()) {
			if (started.load()) {
				callbacks.fetch_add(1);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	});
	std::thread notifications([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		for (int role = 0; role < 3; role++) {
			started.store(false);
			watchdog.device_stopped(true, true, now_us());
			phase.fetch_add(1);
			std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the switch takes time
			watchdog.device_rerouted(now_us());
			started.store(true);
			watchdog.device_started(now_us());
			phase.fetch_add(1);
			std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the next role's notification
		}
	});

	int reopens = 0;
	int64_t last_start_us = 0;
	const int64_t begin = now_us();
	while (now_us() - begin < 3500000) {
		const int seen_phase = phase.load();
		const int64_t now = now_us();
		if (watchdog.settled(now)) {
			ASSERT_EQ(seen_phase % 2, 0) << "the device may be touched while miniaudio reroutes it";
			const bool broken = watchdog.device_lost.load() || !started.load();
			if (watchdog.wants_reopen(broken, callbacks.load(), now)) {
				ASSERT_EQ(phase.load(), 6) << "a reopen before the last reroute";
				reopens++;
				last_start_us = now;
				watchdog.forget_notices(); // the new device
				watchdog.device_lost.store(false);
				watchdog.reopen_collected(callbacks.load(), now_us());
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	notifications.join();
	finished.store(true);
	audio.join();
	EXPECT_EQ(reopens, 1);
	EXPECT_EQ(watchdog.device_reroutes.load(), 3);
	EXPECT_GT(last_start_us, 0);
}

// A stop that no start follows (the only device went): the device is replaced once the stop
// has settled; the backend's own stop for a probe is replaced at once.
TEST(WatchdogAndRerouting, StopsWithoutAStartSettleAfterTwoSeconds) {
	DeviceWatchdog watchdog;
	const int64_t stop = 10000000;
	watchdog.device_stopped(true, true, stop);
	EXPECT_FALSE(watchdog.settled(stop + DeviceWatchdog::kQuietAfterStopUs - 1));
	EXPECT_TRUE(watchdog.settled(stop + DeviceWatchdog::kQuietAfterStopUs));

	DeviceWatchdog probed;
	probed.device_stopped(true, false, stop);
	EXPECT_TRUE(probed.device_lost.load());
	EXPECT_TRUE(probed.settled(stop));
	probed.device_started(stop); // the backend's own start of a new device
	EXPECT_TRUE(probed.settled(stop));
}

// The marks of a device long gone: a new device's first step whose callback count happens to
// equal the old one's is progress, not a stall.
TEST(WatchdogMarks, StartingAfreshSeesNoStall) {
	const int64_t long_ago = 1000000;
	const int64_t now = 60000000;
	DeviceWatchdog kept;
	kept.wants_reopen(false, 5, long_ago);
	EXPECT_TRUE(kept.wants_reopen(false, 5, now)) << "the same count 59 s later is a stall";

	DeviceWatchdog fresh;
	fresh.wants_reopen(false, 5, long_ago);
	fresh.start_afresh();
	EXPECT_FALSE(fresh.wants_reopen(false, 5, now));
	EXPECT_FALSE(fresh.wants_reopen(false, 5, now + DeviceWatchdog::kStallUs));
	EXPECT_TRUE(fresh.wants_reopen(false, 5, now + DeviceWatchdog::kStallUs + 1));
}

} // namespace
