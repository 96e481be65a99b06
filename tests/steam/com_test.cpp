// Windows: the engine's main thread keeps its COM apartment through every initialise, reopen
// and shutdown, whichever thread miniaudio set COM up on for the device.
#include <gtest/gtest.h>

#include <objbase.h>

#include "watchdog_fixture.h"

using namespace steam_test;

namespace {

class SteamOnAComThread : public SteamWatchdog {
protected:
	// S_FALSE while the thread's apartment (single-threaded, as the engine's) still stands.
	static HRESULT apartment_check() {
		const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
		if (SUCCEEDED(result)) {
			CoUninitialize();
		}
		return result;
	}
};

TEST_P(SteamOnAComThread, MainThreadKeepsItsApartment) {
	ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
	ASSERT_EQ(apartment_check(), S_FALSE);
	for (int cycle = 0; cycle < 2; cycle++) {
		ASSERT_TRUE(script->initialise()) << script->last_error();
		EXPECT_EQ(apartment_check(), S_FALSE) << "after initialise, cycle " << cycle;
		script->call("lose_the_device_for_a_probe");
		EXPECT_TRUE(keep_until_collected());
		EXPECT_EQ(apartment_check(), S_FALSE) << "after a reopen, cycle " << cycle;
		script->shutdown();
		EXPECT_EQ(apartment_check(), S_FALSE) << "after shutdown, cycle " << cycle;
		std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // the reopen spacing
	}
	CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(Roads, SteamOnAComThread, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
