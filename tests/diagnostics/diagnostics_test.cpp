// BelvarundAudioNative through the engine host: its texts, its echo and its two reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "host/engine_host.hpp"
#include "loaded_library.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/sysinfo.h>
#endif

#include "belvarund_audio.h"

namespace {
using host::Value;

class Diagnostics : public test_support::LoadedLibrary {
protected:
	// A fatal failure here makes gtest skip the test body, so no test ever calls a method on an
	// empty native_.
	void SetUp() override {
		native_ = engine().create("BelvarundAudioNative");
		ASSERT_TRUE(native_);
	}

	// Goes through both call roads and returns the variant road's value once the two have been
	// compared. The checks are EXPECT because gtest's ASSERT macros return without a value, which
	// a function returning Value cannot do.
	Value report(const char *method) {
		const host::BothRoads r = engine().call_both(native_, method, {});
		EXPECT_TRUE(r.agree()) << method;
		EXPECT_EQ(r.variant.value.type(), GDEXTENSION_VARIANT_TYPE_DICTIONARY);
		return r.variant.value;
	}

	host::Object native_;
};

TEST_F(Diagnostics, HelloGivesTheSameTextEveryTime) {
	for (int i = 0; i < 3; i++) {
		const host::BothRoads r = engine().call_both(native_, "hello", {});
		EXPECT_TRUE(r.agree());
		EXPECT_EQ(r.variant.value, Value("belvarund_audio native extension is loaded"));
	}
}

TEST_F(Diagnostics, BuildInfoHasItsSevenKeysInOrder) {
	const Value info = report("build_info");
	const std::vector<std::string> keys = { "extension", "stage", "built", "compiler", "bits", "openal_available", "hrtf_status" };
	// Comparing whole vectors checks the order as well as the names, so a moved, added or dropped
	// key fails here.
	EXPECT_EQ(info.keys(), keys);
	EXPECT_EQ(info.get("extension"), Value("belvarund_audio"));
	EXPECT_EQ(info.get("stage"), Value("hello-world, no audio yet"));
	// The library runs in the test's own process, so its pointers are as wide as the test's: 8
	// bytes give 64, 4 bytes give 32.
	EXPECT_EQ(info.get("bits"), Value(int64_t(sizeof(void *) * 8)));
	EXPECT_EQ(info.get("openal_available"), Value(false));
	EXPECT_EQ(info.get("hrtf_status"), Value("not implemented yet"));

	const Value built = info.get("built");
	ASSERT_EQ(built.type(), GDEXTENSION_VARIANT_TYPE_STRING);
	// "Mmm dd yyyy hh:mm:ss", the day padded with a space.
	EXPECT_TRUE(std::regex_match(built.as_string(),
			std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
			<< built.as_string();

	const Value compiler = info.get("compiler");
	ASSERT_EQ(compiler.type(), GDEXTENSION_VARIANT_TYPE_STRING);
	// rfind with position 0 can only match at the start of the text. The size check below then
	// asks for something after the four characters of the prefix.
	EXPECT_EQ(compiler.as_string().rfind("GCC ", 0), 0u) << compiler.as_string();
	EXPECT_GT(compiler.as_string().size(), 4u);
}

TEST_F(Diagnostics, CompatibilityFactsAnswerForThisMachine) {
	const Value facts = report("compatibility_facts");
	const std::vector<std::string> keys = { "os_arch", "physical_ram_bytes", "cpu_sse42" };
	EXPECT_EQ(facts.keys(), keys);
	// The machines this runs on are x86-64, also for the 32-bit build under 64-bit Wine.
	EXPECT_EQ(facts.get("os_arch"), Value("x86_64"));

#if defined(_WIN32)
	// GlobalMemoryStatusEx fails unless dwLength holds the structure's size beforehand.
	MEMORYSTATUSEX status = {};
	status.dwLength = sizeof(status);
	ASSERT_TRUE(GlobalMemoryStatusEx(&status));
	const int64_t ram = int64_t(status.ullTotalPhys);
#else
	struct sysinfo info;
	ASSERT_EQ(sysinfo(&info), 0);
	// totalram counts blocks of mem_unit bytes, not bytes. Both factors are widened first so that
	// the product is computed in 64 bits.
	const int64_t ram = int64_t(info.totalram) * int64_t(info.mem_unit);
#endif
	EXPECT_EQ(facts.get("physical_ram_bytes"), Value(ram));

	__builtin_cpu_init();
	EXPECT_EQ(facts.get("cpu_sse42"), Value(__builtin_cpu_supports("sse4.2") ? "yes" : "no"));
}

TEST(ArchitectureNames, CodesOfTheNativeSystemInformation) {
	const struct {
		unsigned code;
		const char *name;
	} cases[] = { { 9, "x86_64" }, { 0, "x86_32" }, { 12, "arm64" }, { 5, "unknown" }, { 6, "unknown" }, { 0xffff, "unknown" } };
	// Codes 5, 6 and 0xffff must give the text "unknown", not a null pointer. EXPECT_STREQ
	// compares characters, since equal literals in two places may have different addresses.
	for (const auto &c : cases) {
		EXPECT_STREQ(belvarund::os_arch_name(c.code), c.name) << c.code;
	}
}
} // namespace
