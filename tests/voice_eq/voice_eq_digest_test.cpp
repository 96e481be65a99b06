// The same bytes on every build: the core's output for the fixed table of digest cases.
#include <gtest/gtest.h>

#include <cstdio>

#include "digest_cases.h"

namespace voice_eq_test {
namespace {

TEST(VoiceEqDigest, SameBytesOnEveryBuild) {
	for (const DigestCase &c : digest_cases()) {
		const Filtered r = run_core(c.pcm, c.rate, c.stereo, c.highpass_hz, c.peak_hz, c.peak_db);
		ASSERT_TRUE(r.filtered) << c.name;
		char text[32];
		std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(fnv1a(r.out)));
		EXPECT_EQ(fnv1a(r.out), c.digest) << c.name << ": " << text;
	}
}

} // namespace
} // namespace voice_eq_test
