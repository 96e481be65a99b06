#pragma once
// The device watchdog's bookkeeping and decisions, apart from the device itself: when a device
// that is lost, stopped or silent is to be replaced, and when miniaudio is still busy with it.
// The notice recorders run on miniaudio's threads, everything else on the script thread.
#include <atomic>
#include <cstdint>

namespace belvarund {

struct DeviceWatchdog {
	static constexpr int64_t kStallUs = 2000000;
	static constexpr int64_t kReopenSpacingUs = 2000000;
	// miniaudio follows a new default device by stopping the device, switching it and starting
	// it again, once per device role. The device is left alone until that has settled: a while
	// after it started again, or longer after a stop that no start followed.
	static constexpr int64_t kQuietAfterStartUs = 500000;
	static constexpr int64_t kQuietAfterStopUs = 2000000;

	enum Notice : int64_t {
		kNoticeNone = 0,
		kNoticeStopped = 1,
		kNoticeRerouted = 2,
		kNoticeStarted = 3,
	};

	std::atomic<bool> device_lost{false};
	std::atomic<int32_t> device_reroutes{0};
	// The last change that miniaudio made by itself: its time in microseconds times 4, plus the Notice.
	std::atomic<int64_t> last_notice{0};

	int32_t last_callbacks = -1;
	int64_t progress_us = 0;
	int64_t last_reopen_attempt_us = 0;

	// miniaudio's threads. A stop that the backend asked for marks the device lost (p_record
	// false) or nothing at all (p_lost false); a stop of miniaudio's own does both.
	void device_stopped(bool p_lost, bool p_record, int64_t p_now_us) {
		if (p_lost) {
			device_lost.store(true, std::memory_order_relaxed);
		}
		if (p_record) {
			record(kNoticeStopped, p_now_us);
		}
	}
	void device_rerouted(int64_t p_now_us) {
		device_reroutes.fetch_add(1, std::memory_order_relaxed);
		record(kNoticeRerouted, p_now_us);
	}
	// Only a start that ends miniaudio's own stop matters; the backend's own starts do not.
	void device_started(int64_t p_now_us) {
		const int64_t last = last_notice.load(std::memory_order_relaxed) & 3;
		if (last == kNoticeStopped || last == kNoticeRerouted) {
			record(kNoticeStarted, p_now_us);
		}
	}

	// Script thread from here on.
	bool settled(int64_t p_now_us) const {
		const int64_t notice = last_notice.load(std::memory_order_relaxed);
		if (notice == 0) {
			return true;
		}
		const int64_t since = p_now_us - notice / 4;
		return since >= ((notice & 3) == kNoticeStarted ? kQuietAfterStartUs : kQuietAfterStopUs);
	}

	// One step with the device settled: answers true when a reopen is to start now, and then
	// takes it as started.
	bool wants_reopen(bool p_broken, int32_t p_callbacks, int64_t p_now_us) {
		if (p_callbacks != last_callbacks) {
			last_callbacks = p_callbacks;
			progress_us = p_now_us;
			if (!p_broken) {
				return false;
			}
		} else {
			const bool stalled = progress_us != 0 && p_now_us - progress_us > kStallUs;
			if (!stalled && !p_broken) {
				return false;
			}
		}
		if (p_now_us - last_reopen_attempt_us < kReopenSpacingUs) {
			return false;
		}
		last_reopen_attempt_us = p_now_us;
		progress_us = p_now_us;
		return true;
	}

	void reopen_collected(int32_t p_callbacks, int64_t p_now_us) {
		last_callbacks = p_callbacks;
		progress_us = p_now_us;
	}

	// A new device from initialise: its first step takes the callback count as progress.
	void start_afresh() {
		last_callbacks = -1;
		progress_us = 0;
		forget_notices();
	}
	// Before a device opens: what miniaudio did with the one before does not count.
	void forget_notices() { last_notice.store(0, std::memory_order_relaxed); }

private:
	void record(Notice p_notice, int64_t p_now_us) {
		last_notice.store(p_now_us * 4 + p_notice, std::memory_order_relaxed);
	}
};

} // namespace belvarund
