#pragma once
// Single-precision maths of the Steam backend. The 32-bit x86 build evaluates the
// transcendental functions in double precision and rounds once, so its results do not
// depend on the C runtime's float versions.
#include <cmath>

namespace belvarund {
namespace steam_math {

#if defined(__i386__) || defined(_M_IX86)
inline float exp_f(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float log10_f(float x) { return static_cast<float>(std::log10(static_cast<double>(x))); }
inline float pow10_f(float x) { return static_cast<float>(std::pow(10.0, static_cast<double>(x))); }
inline float sqrt_f(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
#else
inline float exp_f(float x) { return std::exp(x); }
inline float log10_f(float x) { return std::log10(x); }
inline float pow10_f(float x) { return std::pow(10.0f, x); }
inline float sqrt_f(float x) { return std::sqrt(x); }
#endif

// Attenuation with distance: none up to one unit, then the inverse-distance law.
inline float distance_law_db(float distance) {
	if (!(distance > 1.0f)) {
		return 0.0f;
	}
	return 20.0f * log10_f(1.0f / distance);
}

// Decibels to a linear factor; -60 dB and below is silence, and so is a gain that is not a number.
inline float db_to_linear(float db) {
	if (!(db > -60.0f)) {
		return 0.0f;
	}
	return pow10_f(db / 20.0f);
}

} // namespace steam_math
} // namespace belvarund
