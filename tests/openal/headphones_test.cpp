// HRTF on a device that OpenAL Soft takes for headphones (stereo-mode=headphones), where it
// would switch HRTF on by itself: initialise always says what it wants, and get_status tells
// what OpenAL Soft made of it.
#include <gtest/gtest.h>

#include "al_probe.h"
#include "library_texts.h"
#include "openal_script.h"

namespace openal_test {
namespace {

class Headphones : public ::testing::TestWithParam<Road> {};

TEST_P(Headphones, TheHrtfWishIsAlwaysSent) {
	Backend b(GetParam());
	ASSERT_TRUE(b.initialise(false));
	Value status = b.status();
	const LibraryTexts *texts = library_texts(status.get("version").as_string());
	ASSERT_NE(texts, nullptr);
	EXPECT_EQ(status.get("hrtf_requested"), Value(false));
	EXPECT_EQ(status.get("hrtf_enabled"), Value(false));
	EXPECT_EQ(status.get("hrtf_status").as_string(), "disabled");
	EXPECT_EQ(status.get("hrtf_name").as_string(), ""); // OpenAL Soft answers an empty name, not none
	b.shutdown();

	// Without the attribute this device turns HRTF on: the case the wish must override.
	EXPECT_EQ(probe_hrtf_status_without_attributes(), texts->hrtf_on_headphones);

	ASSERT_TRUE(b.initialise(true));
	status = b.status();
	EXPECT_EQ(status.get("hrtf_requested"), Value(true));
	EXPECT_EQ(status.get("hrtf_enabled"), Value(true));
	EXPECT_EQ(status.get("hrtf_status").as_string(), texts->hrtf_on_headphones_words);
	EXPECT_NE(status.get("hrtf_name").as_string(), "none");
}

INSTANTIATE_TEST_SUITE_P(Roads, Headphones, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
