// OpenAL Soft's texts as the engine gets them: HRTF data sets named by their file names, which
// OpenAL Soft gives as UTF-8 (and natively, for a name that is not UTF-8, as the bytes it found).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "openal_script.h"

namespace openal_test {
namespace {

// "Grüße – Kunstkopf": two-byte and three-byte UTF-8 forms.
const std::string kUtf8Name = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 Kunstkopf";

class Texts : public ::testing::TestWithParam<Road> {};

std::vector<std::string> hrtf_names(Backend &b) {
	std::vector<std::string> names;
	for (const Value &name : b.call("get_available_hrtfs").as_array()) {
		names.push_back(name.as_string());
	}
	return names;
}

bool listed(const std::vector<std::string> &names, const std::string &name) {
	return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_P(Texts, HrtfNamesAreReadAsUtf8ElseAsLatin1) {
#ifndef _WIN32
	// A file name in Latin-1 bytes, "caf\xE9": no UTF-8, so each byte is one character.
	const std::filesystem::path folder = std::getenv("BELVARUND_HRTF_FOLDER");
	std::error_code ignored;
	std::filesystem::copy_file(folder / (kUtf8Name + ".mhr"), folder / "caf\xE9.mhr",
		std::filesystem::copy_options::overwrite_existing, ignored);
#endif
	Backend b(GetParam());
	ASSERT_TRUE(b.initialise(true)) << b.last_error();
	const std::vector<std::string> names = hrtf_names(b);
	EXPECT_TRUE(listed(names, kUtf8Name)) << testing::PrintToString(names);
#ifndef _WIN32
	EXPECT_TRUE(listed(names, "caf\xC3\xA9")) << testing::PrintToString(names);
#endif
	// The configuration names the UTF-8 one as the data set to use.
	EXPECT_EQ(b.status().get("hrtf_name").as_string(), kUtf8Name);
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

INSTANTIATE_TEST_SUITE_P(Roads, Texts, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
