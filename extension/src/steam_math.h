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

} // namespace steam_math
} // namespace belvarund
