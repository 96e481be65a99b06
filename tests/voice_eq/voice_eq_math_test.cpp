// The equaliser's own sine, cosine and 10^y: within one unit in the last place of the exact
// values (taken to 300 bits), for arguments the filters meet and the extremes scripts can pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "voice_eq_math.h"

namespace voice_eq_test {
namespace {

// Distance in units of the last place of `exact` (the correctly rounded value).
double ulps_from(double value, double exact) {
	if (value == exact)
		return 0;
	const double magnitude = std::fabs(exact);
	const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
	return std::fabs(value - exact) / ulp;
}

struct Exact {
	double x, sin, cos;
};

// Correctly rounded values, computed with 300-bit arithmetic.
const Exact kTrig[] = {
#include "trig_exact.inc"
};

struct ExactPow {
	double y, pow10;
};

const ExactPow kPow[] = {
#include "pow10_exact.inc"
};

TEST(VoiceEqMath, SineAndCosineWithinOneUlp) {
	for (const Exact &e : kTrig) {
		EXPECT_LE(ulps_from(belvarund::voice_eq_sin(e.x), e.sin), 1.0) << std::hexfloat << e.x;
		EXPECT_LE(ulps_from(belvarund::voice_eq_cos(e.x), e.cos), 1.0) << std::hexfloat << e.x;
		EXPECT_EQ(belvarund::voice_eq_sin(-e.x), -belvarund::voice_eq_sin(e.x));
		EXPECT_EQ(belvarund::voice_eq_cos(-e.x), belvarund::voice_eq_cos(e.x));
	}
}

TEST(VoiceEqMath, PowerOfTenWithinOneUlp) {
	for (const ExactPow &e : kPow)
		EXPECT_LE(ulps_from(belvarund::voice_eq_pow10(e.y), e.pow10), 1.0) << std::hexfloat << e.y;
}

TEST(VoiceEqMath, ValuesThatAreNotNumbers) {
	const double inf = std::numeric_limits<double>::infinity();
	const double nan = std::numeric_limits<double>::quiet_NaN();
	for (double x : {inf, -inf, nan}) {
		EXPECT_TRUE(std::isnan(belvarund::voice_eq_sin(x))) << x;
		EXPECT_TRUE(std::isnan(belvarund::voice_eq_cos(x))) << x;
	}
	EXPECT_TRUE(std::isnan(belvarund::voice_eq_pow10(nan)));
	EXPECT_EQ(belvarund::voice_eq_pow10(inf), inf);
	EXPECT_EQ(belvarund::voice_eq_pow10(1e30), inf);
	EXPECT_EQ(belvarund::voice_eq_pow10(-inf), 0.0);
	EXPECT_EQ(belvarund::voice_eq_pow10(-1e30), 0.0);
	EXPECT_EQ(belvarund::voice_eq_pow10(0.0), 1.0);
}

} // namespace
} // namespace voice_eq_test
