// Decoding and resampling of sample buffers, directly on the pure functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "steam_samples.h"

using belvarund::SampleArray;

namespace {

// Decodes and resamples tiny hand-made buffers and compares the resulting SampleArray with exact
// floats. The decoding test runs over a table in which each row holds the bytes of one frame, its
// format and the mono value it must give. The resampling tests build their input with samples_of,
// then check the length of the output before its values. Exact comparison works because the
// expected values are fractions with a power of two below, which a float holds without rounding.
struct DecodeCase {
	const char *name;
	std::vector<uint8_t> bytes;
	int bits;
	int channels;
	float expected;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, OneFrame) {
	SampleArray out;
	ASSERT_TRUE(belvarund::decode_pcm_to_mono(GetParam().bytes.data(), 1, GetParam().bits, GetParam().channels, out));
	ASSERT_EQ(out.count, 1u);
	EXPECT_EQ(out.data[0], GetParam().expected);
}

// 8-bit samples are unsigned around 128, so 255 gives (255 - 128) / 128 = 0.9921875. 16-bit
// samples are signed with the low byte first, so FF 7F is 32767, and 32767 / 32768 =
// 0.999969482421875. A stereo frame becomes the mean of its two channels.
INSTANTIATE_TEST_SUITE_P(Formats, Decode,
		::testing::Values(DecodeCase{"u8_zero", {0}, 8, 1, -1.0f}, DecodeCase{"u8_mid", {128}, 8, 1, 0.0f},
				DecodeCase{"u8_top", {255}, 8, 1, 0.9921875f}, DecodeCase{"s16_bottom", {0x00, 0x80}, 16, 1, -1.0f},
				DecodeCase{"s16_top", {0xFF, 0x7F}, 16, 1, 0.999969482421875f},
				DecodeCase{"s16_stereo_mean", {0xFF, 0x7F, 0x00, 0x80}, 16, 2, (0.999969482421875f - 1.0f) / 2.0f},
				DecodeCase{"u8_stereo_mean", {255, 0}, 8, 2, (0.9921875f - 1.0f) / 2.0f}),
		[](const ::testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

SampleArray samples_of(std::initializer_list<float> p_values) {
	SampleArray array;
	array.allocate_zeroed(p_values.size());
	size_t i = 0;
	for (float value : p_values) {
		array.data[i++] = value;
	}
	return array;
}

TEST(Resample, HalfRateInterpolatesAndHoldsTheLastSample) {
	SampleArray in = samples_of({0.25f, 0.75f});
	SampleArray out;
	ASSERT_TRUE(belvarund::resample_to_mix_rate(in, 24000, out));
	// Two samples at half the mix rate become four, read at positions 0, 0.5, 1 and 1.5. Position
	// 0.5 gives the mean of 0.25 and 0.75; position 1.5 has no right neighbour, so the last sample
	// is held.
	ASSERT_EQ(out.count, 4u);
	EXPECT_EQ(out.data[0], 0.25f);
	EXPECT_EQ(out.data[1], 0.5f);
	EXPECT_EQ(out.data[2], 0.75f);
	EXPECT_EQ(out.data[3], 0.75f);
}

TEST(Resample, DoubleRateKeepsAtLeastOneSample) {
	SampleArray one = samples_of({0.5f});
	SampleArray out;
	ASSERT_TRUE(belvarund::resample_to_mix_rate(one, 96000, out));
	ASSERT_EQ(out.count, 1u);
	EXPECT_EQ(out.data[0], 0.0f) << "n = 0: one silent sample";

	// Three samples at twice the mix rate make 1.5, cut down to one, which is read at position 0.
	// The same output array is used again, so the earlier result has to be replaced.
	SampleArray three = samples_of({0.5f, -0.25f, 0.125f});
	ASSERT_TRUE(belvarund::resample_to_mix_rate(three, 96000, out));
	ASSERT_EQ(out.count, 1u);
	EXPECT_EQ(out.data[0], 0.5f);
}

TEST(Resample, ImpossibleLengthIsAFailureNotACrash) {
	SampleArray in;
	// At a rate of 1 each of these 1048576 samples would become 48000, and the refusal must leave
	// the output empty.
	ASSERT_TRUE(in.allocate_zeroed(1u << 20));
	SampleArray out;
	EXPECT_FALSE(belvarund::resample_to_mix_rate(in, 1, out)); // 48 billion samples
	EXPECT_EQ(out.data, nullptr);
	EXPECT_EQ(out.count, 0u);
}

} // namespace
