#pragma once

namespace belvarund {

// Sine, cosine and 10^y for the equaliser's coefficients, built from IEEE double additions and
// multiplications only. The runtime's own functions differ by target (x87 fsincos in the MinGW
// runtime, other code in glibc), and the filter must give the same bytes on every build.
// Each result is within one unit in the last place of the exact value.
double voice_eq_sin(double x);
double voice_eq_cos(double x);
double voice_eq_pow10(double y);

} // namespace belvarund
