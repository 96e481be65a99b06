// The pure parts of OpenALBackend, tested directly: the words for OpenAL's numbers, the test
// that tells UTF-8 from Latin-1 texts, and the gain law's arithmetic in this build's precision.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gain_law.h"
#include "openal_names.h"
#include "openal_text.h"

namespace belvarund {
namespace {

// The buffer has room for the longest wording, "enabled because it was required", which takes 32
// bytes with its terminator.
std::string hrtf_words(int32_t status) {
	char text[40];
	describe_hrtf_status(status, text, sizeof(text));
	return text;
}

std::string al_error_words(int32_t code) {
	char text[40];
	describe_al_error(code, text, sizeof(text));
	return text;
}

TEST(OpenALNames, HrtfStatusEveryListedValueAndUnknownOnes) {
	// The listed values are 0 to 5, so 6 and -1 test both sides of the range. INT_MIN is there
	// because its magnitude does not fit an int32_t, which a conversion that negates first would
	// get wrong.
	const std::vector<std::pair<int32_t, std::string>> cases = {
		{0, "disabled"}, {1, "enabled"}, {2, "denied by the device"}, {3, "enabled because it was required"},
		{4, "headphones detected"}, {5, "unsupported output format"}, {6, "unknown (6)"}, {-1, "unknown (-1)"},
		{0x1993, "unknown (6547)"}, {INT_MAX, "unknown (2147483647)"}, {INT_MIN, "unknown (-2147483648)"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(hrtf_words(c.first), c.second) << c.first;
	}
}

TEST(OpenALNames, ErrorCodesByNameElseInDecimal) {
	// 0xA000 and 0xA006 lie just outside the five named codes and must come out in decimal, as
	// 40960 and 40966.
	const std::vector<std::pair<int32_t, std::string>> cases = {
		{0xA001, "AL_INVALID_NAME"}, {0xA002, "AL_INVALID_ENUM"}, {0xA003, "AL_INVALID_VALUE"},
		{0xA004, "AL_INVALID_OPERATION"}, {0xA005, "AL_OUT_OF_MEMORY"}, {0xA006, "AL error 40966"},
		{0xA000, "AL error 40960"}, {-7, "AL error -7"}, {INT_MIN, "AL error -2147483648"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(al_error_words(c.first), c.second) << c.first;
	}
}

TEST(OpenALNames, ShortTextBuffersAreCutNotOverrun) {
	char text[8];
	std::memset(text, 'x', sizeof(text));
	// The function is told 5 bytes although the array has 8. Four letters and the terminator fill
	// indices 0 to 4, so the x at index 5 must survive.
	describe_hrtf_status(-2147483647, text, 5);
	EXPECT_STREQ(text, "unkn");
	EXPECT_EQ(text[5], 'x');
}

TEST(OpenALNames, OutputModes) {
	struct Case {
		int32_t mode;
		const char *name;
		int32_t channels;
	};
	// A null name marks a mode that is not known; its channel count is not checked. 0x1502 is a
	// gap inside a run of known values, and 0x19AD lies just below one.
	const std::vector<Case> cases = {
		{0x1500, "mono", 1}, {0x1501, "stereo", 2}, {0x1503, "quad", 4}, {0x1504, "5.1", 6}, {0x1505, "6.1", 7},
		{0x1506, "7.1", 8}, {0x19AE, "stereo basic", 2}, {0x19AF, "stereo UHJ", 2}, {0x19B2, "stereo HRTF", 2},
		{0x1502, nullptr, 0}, {0x19AD, nullptr, 0}, {0, nullptr, 0}, {-1, nullptr, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		const OutputMode mode = describe_output_mode(c.mode);
		if (c.name == nullptr) {
			EXPECT_EQ(mode.name, nullptr);
		} else {
			ASSERT_NE(mode.name, nullptr);
			EXPECT_STREQ(mode.name, c.name);
			EXPECT_EQ(mode.channels, c.channels);
		}
	}
}

TEST(OpenALText, WellFormedUtf8IsToldFromOtherBytes) {
	// The literal with "Gr" is split before its e because a hexadecimal escape takes every hex
	// digit that follows, and \x9F would swallow the letter. In the rows cut short, the
	// terminating zero stands where a continuation byte should be, and the check has to stop
	// there.
	const std::vector<std::pair<const char *, bool>> cases = {
		{"", true},
		{"No Output", true},
		{"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 Kunstkopf", true}, // two-byte and three-byte forms
		{"\xF0\x9F\x8E\xA7 headphones", true}, // four bytes, U+1F3A7
		{"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF4\x8F\xBF\xBF", true}, // edges of each range
		{"caf\xE9", false}, // Latin-1 e acute
		{"\xE9t\xE9", false},
		{"\x80", false}, // a continuation byte alone
		{"\xC0\xAF", false}, // overlong '/'
		{"\xC1\xBF", false},
		{"\xE0\x9F\xBF", false}, // overlong three-byte form
		{"\xED\xA0\x80", false}, // a surrogate, U+D800
		{"\xF0\x8F\xBF\xBF", false}, // overlong four-byte form
		{"\xF4\x90\x80\x80", false}, // above U+10FFFF
		{"\xF5\x80\x80\x80", false},
		{"\xFF", false},
		{"\xC3", false}, // cut short at the end
		{"\xE2\x80", false},
		{"\xE2\x80z", false},
		{"\xF0\x9F\x8E", false},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(is_utf8(c.first), c.second) << c.first;
	}
}

TEST(OpenALGainLaw, DistanceLaw) {
	// The law is -20 times the decimal logarithm of the distance: 2 gives -6.0206 and 10 gives
	// -20. At 1 or below, and for NaN, it gives 0.
	const std::vector<std::pair<float, float>> cases = {
		{-3.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {std::nanf(""), 0.0f}, {1.0001f, -0.000868f},
		{2.0f, -6.0206f}, {10.0f, -20.0f}, {100.0f, -40.0f}, {1000.0f, -60.0f},
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(distance_law_db(c.first), c.second, 2e-5) << c.first;
	}
	// Checked apart from the table because the difference of two infinities is NaN, which no
	// tolerance accepts.
	EXPECT_EQ(distance_law_db(INFINITY), -INFINITY);
}

TEST(OpenALGainLaw, DecibelRule) {
	// The gain is 10 to the power of dB / 20, so -20 gives 0.1. From -60 down it is 0 instead of
	// 0.001, while -59.99 still follows the formula.
	const std::vector<std::pair<float, float>> cases = {
		{0.0f, 1.0f}, {-20.0f, 0.1f}, {6.0f, 1.99526f}, {-59.99f, 0.00100115f}, {-60.0f, 0.0f}, {-100.0f, 0.0f},
		{-INFINITY, 0.0f}, {std::nanf(""), 0.0f}, {40.0f, 100.0f},
	};
	for (const auto &c : cases) {
		// The tolerance grows with the expected gain; the small constant keeps it above zero where
		// the expected gain is 0.
		EXPECT_NEAR(decibels_to_gain(c.first), c.second, c.second * 1e-5f + 1e-9f) << c.first;
	}
	EXPECT_EQ(decibels_to_gain(INFINITY), INFINITY); // the rule has no upper bound
}

TEST(OpenALGainLaw, DistanceIsEuclidean) {
	// The differences are 3, 4 and 0, so the distance is 5.
	EXPECT_FLOAT_EQ(distance_between(godot::Vector3(1, 2, 3), godot::Vector3(4, 6, 3)), 5.0f);
	EXPECT_FLOAT_EQ(distance_between(godot::Vector3(-6, 0, 0), godot::Vector3(0, 0, 8)), 10.0f);
	EXPECT_EQ(distance_between(godot::Vector3(1, 1, 1), godot::Vector3(1, 1, 1)), 0.0f);
	// NaN passes through the distance unchanged; it is distance_law_db that turns it into 0 dB.
	EXPECT_TRUE(std::isnan(distance_between(godot::Vector3(std::nanf(""), 0, 0), godot::Vector3())));
}

} // namespace
} // namespace belvarund
