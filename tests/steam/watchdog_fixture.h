#pragma once
// A backend on ALSA's null device with the watchdog's notices captured, for the watchdog cases.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alsa_config.h"
#include "host/engine_host.hpp"
#include "loaded_library.hpp"
#include "steam_script.h"


namespace steam_test {

using Clock = std::chrono::steady_clock;

// The name of the new device follows directly, hence the space at the end.
inline constexpr char kReopened[] = "Audio: the sound card changed - opened again on ";
inline constexpr char kNotReopened[] = "Audio: the sound card changed and no device opened yet; trying again";
inline constexpr char kNoDevice[] = "ma_device_init failed - no usable audio output device";

inline double seconds_since(Clock::time_point p_start) {
	return std::chrono::duration<double>(Clock::now() - p_start).count();
}

class SteamWatchdog : public test_support::LoadedLibraryWithParam<Road> {
protected:
	static void SetUpTestSuite() {
		use_null_device();
		LoadedLibraryFor::SetUpTestSuite();
	}

	void SetUp() override {
		engine().clear_captures();
		script = std::make_unique<SteamScript>(engine(), GetParam());
	}
	void TearDown() override { script.reset(); }

	bool reopening() {
		const host::Value status = script->status();
		// The status has 7 entries during a reopen, against 28 while the backend runs and 3
		// without one, so the size is tested before the device text is read.
		return status.size() == 7 && status.get("device").as_string() == "reopening the sound card";
	}
	// Drives the watchdog until a step collects a reopen; answers that step's result.
	bool keep_until_collected(double p_limit_s = 10.0) {
		const int64_t printed_before = static_cast<int64_t>(engine().printed().size());
		const Clock::time_point start = Clock::now();
		while (seconds_since(start) < p_limit_s) {
			const bool answer = script->keep_the_device();
			// A new notice marks the step that collected the reopen, whatever that step answered,
			// so the caller can check the answer itself.
			if (static_cast<int64_t>(engine().printed().size()) > printed_before) {
				return answer;
			}
			EXPECT_FALSE(answer) << "true only with a notice";
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		ADD_FAILURE() << "no reopen was collected";
		return false;
	}

	// A shutdown that waits about 3 s for a device thread, then returns with everything held.
	void shutdown_that_gives_up() {
		const Clock::time_point start = Clock::now();
		script->shutdown();
		const double waited = seconds_since(start);
		EXPECT_GE(waited, 2.9);
		EXPECT_LT(waited, 4.0);
		EXPECT_TRUE(script->is_initialised()) << "nothing was released";
	}

	std::unique_ptr<SteamScript> script;
};

} // namespace steam_test
