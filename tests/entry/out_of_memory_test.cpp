// The library's own records (class and method maps, kept initialization records) growing out of
// memory while the engine calls its entry and its level callbacks: each failure is reported as the
// registration's failure, no exception reaches the engine, and what was made is freed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/engine_host.hpp"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {
std::atomic<bool> armed{ false };
std::atomic<int> library_allocations_left{ 0 }; // before the one that fails
std::atomic<bool> failed_one{ false };

#if !defined(_WIN32)
// True for the one allocation of the library's own code that is to fail. The host's allocations
// and the C++ runtime's own never fail: only the library's records are under test.
bool library_allocation_fails(void *p_caller) {
	if (!armed.load() || failed_one.load()) {
		return false;
	}
	Dl_info info;
	if (dladdr(p_caller, &info) == 0 || info.dli_fname == nullptr ||
			std::strstr(info.dli_fname, "libbelvarund_audio.") == nullptr) {
		return false;
	}
	if (library_allocations_left.fetch_sub(1) > 0) {
		return false;
	}
	failed_one = true;
	return true;
}
#define BELVARUND_CALLER __builtin_return_address(0)
#else
// The Windows library carries its own C++ runtime, whose allocations this program cannot reach.
bool library_allocation_fails(void *) {
	return false;
}
#define BELVARUND_CALLER nullptr
#endif
} // namespace

void *operator new(size_t p_size) {
	if (library_allocation_fails(BELVARUND_CALLER)) {
		throw std::bad_alloc();
	}
	if (void *block = std::malloc(p_size == 0 ? 1 : p_size)) {
		return block;
	}
	throw std::bad_alloc();
}
void *operator new[](size_t p_size) {
	if (library_allocation_fails(BELVARUND_CALLER)) {
		throw std::bad_alloc();
	}
	if (void *block = std::malloc(p_size == 0 ? 1 : p_size)) {
		return block;
	}
	throw std::bad_alloc();
}
void *operator new(size_t p_size, const std::nothrow_t &) noexcept {
	return library_allocation_fails(BELVARUND_CALLER) ? nullptr : std::malloc(p_size == 0 ? 1 : p_size);
}
void *operator new[](size_t p_size, const std::nothrow_t &) noexcept {
	return library_allocation_fails(BELVARUND_CALLER) ? nullptr : std::malloc(p_size == 0 ? 1 : p_size);
}
void operator delete(void *p_block) noexcept {
	std::free(p_block);
}
void operator delete[](void *p_block) noexcept {
	std::free(p_block);
}
void operator delete(void *p_block, size_t) noexcept {
	std::free(p_block);
}
void operator delete[](void *p_block, size_t) noexcept {
	std::free(p_block);
}

namespace {
const std::vector<std::string> kClasses = {
	"BelvarundAudioNative", "OpenALBackend", "SteamAudioBackend", "ScreenReader", "RawKeyboard"
};

bool reported(const host::EngineHost &engine, const std::string &description) {
	for (const host::ErrorRecord &e : engine.errors()) {
		if (e.description == description) {
			return true;
		}
	}
	return false;
}

// The n-th allocation of the library's own code fails, for n = 0, 1, 2, ... until loading and
// initializing need fewer: every place where its records grow is met once.
TEST(OutOfMemory, EachGrowthOfTheLibrarysRecordsFailsCleanly) {
#if defined(_WIN32)
	GTEST_SKIP() << "the library's own C++ runtime is linked into it here";
#endif
	int failures = 0;
	for (int n = 0;; n++) {
		SCOPED_TRACE("failing allocation " + std::to_string(n));
		const int64_t blocks_before = host::memory_stats().live_blocks;
		bool loaded = false, failed = false;
		std::vector<std::string> registered;
		{
			host::EngineHost engine;
			library_allocations_left = n;
			failed_one = false;
			::testing::internal::CaptureStdout();
			armed = true;
			loaded = engine.load();
			if (loaded) {
				engine.initialize_all();
			}
			armed = false;
			const std::string out = ::testing::internal::GetCapturedStdout();
			failed = failed_one;
			registered = engine.class_names();
			if (!failed) {
				EXPECT_TRUE(loaded) << engine.load_error();
				EXPECT_EQ(registered, kClasses);
				EXPECT_TRUE(engine.errors().empty());
			} else if (!loaded) {
				// The initialization record could not be kept, or not made at all.
				EXPECT_TRUE(reported(engine, "Out of memory: the initialization record cannot be kept.") ||
						reported(engine, "Initialization callback must be defined."))
						<< out;
				EXPECT_EQ(engine.initialization().initialize, nullptr);
			} else {
				// The classes registered before the failure, in their order.
				EXPECT_TRUE(reported(engine, "Class registration at initialization level 2 failed: out of memory."));
				ASSERT_LE(registered.size(), kClasses.size());
				EXPECT_TRUE(std::equal(registered.begin(), registered.end(), kClasses.begin()));
			}
			engine.unload();
			EXPECT_TRUE(engine.class_names().empty());
		}
		// Every binding object made before the failure went back with the deinitialization.
		EXPECT_EQ(host::memory_stats().live_blocks, blocks_before);
		if (!failed) {
			break;
		}
		failures++;
	}
	EXPECT_GT(failures, 74); // at least one for each declared method
}
} // namespace
