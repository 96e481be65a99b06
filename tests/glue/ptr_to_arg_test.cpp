// The pointer-call representations on their own: the narrowing and widening rules of the glue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "godot/type_info.hpp"

namespace {
struct IntCase {
	int64_t engine;
	int32_t received;
};

// The upper half is dropped without clamping. 4294967297 is 2^32 + 1 and leaves 1; 2147483648 sets
// only bit 31, the sign bit, and becomes the minimum; the 64-bit minimum has 32 zero bits below
// and becomes 0.
TEST(PointerRepresentation, IntegersAreTheLow32Bits) {
	const IntCase cases[] = {
		{ 4294967297LL, 1 },
		{ 2147483648LL, std::numeric_limits<int32_t>::min() },
		{ (int64_t(1) << 32) + 22050, 22050 },
		{ -1, -1 },
		{ -2147483649LL, std::numeric_limits<int32_t>::max() },
		{ std::numeric_limits<int64_t>::min(), 0 },
	};
	for (const IntCase &c : cases) {
		EXPECT_EQ(godot::PtrToArg<int32_t>::convert(&c.engine), c.received) << c.engine;
	}
}

TEST(PointerRepresentation, IntegerResultsAreSignExtendedToEightBytes) {
	unsigned char slot[9];
	// The filler shows how much is written. A four-byte write would leave 0xAB in the upper half
	// and spoil the -5, and the ninth byte catches a write that runs too far.
	std::memset(slot, 0xAB, sizeof(slot));
	godot::PtrToArg<int32_t>::encode(-5, slot);
	int64_t written;
	std::memcpy(&written, slot, sizeof(written));
	EXPECT_EQ(written, -5);
	EXPECT_EQ(slot[8], 0xAB);
}

TEST(PointerRepresentation, RealsBecomeTheNearestFloat) {
	const double inf = std::numeric_limits<double>::infinity();
	// This is 2^128 - 2^103, halfway between the largest float and 2^128. Round-to-even sends it
	// to infinity, while the next double below still rounds to the largest float.
	const double tie = std::ldexp(double((1 << 25) - 1), 103);
	const struct {
		double engine;
		float received;
	} cases[] = {
		{ 0.1, 0.1f },
		{ 1e40, float(inf) },
		{ -1e40, -float(inf) },
		{ 1.0 + std::ldexp(1.0, -24), 1.0f },
		{ 1.0 + 3 * std::ldexp(1.0, -24), float(1.0 + std::ldexp(1.0, -22)) },
		{ tie, float(inf) },
		{ std::nextafter(tie, 0.0), std::numeric_limits<float>::max() },
	};
	for (const auto &c : cases) {
		const float got = godot::PtrToArg<float>::convert(&c.engine);
		// Compares bits rather than values, so the result must be the exact float, with no
		// tolerance.
		EXPECT_EQ(std::memcmp(&got, &c.received, sizeof(got)), 0) << c.engine << " gave " << got;
	}
	double widened = 0.0;
	godot::PtrToArg<float>::encode(0.1f, &widened);
	// The nearest float to 0.1 widened exactly, which is not the double 0.1.
	EXPECT_EQ(widened, 0.10000000149011612);
}

TEST(PointerRepresentation, BoolsAreOneByte) {
	for (unsigned byte = 0; byte < 256; byte++) {
		// The byte is kept as an integer because a bool object may not hold values such as 2 or
		// 255.
		const uint8_t raw = uint8_t(byte);
		EXPECT_EQ(godot::PtrToArg<bool>::convert(&raw), byte != 0) << byte;
	}
	unsigned char slot[2] = { 0xAB, 0xAB };
	godot::PtrToArg<bool>::encode(true, slot);
	EXPECT_EQ(slot[0], 1);
	EXPECT_EQ(slot[1], 0xAB);
}
} // namespace
