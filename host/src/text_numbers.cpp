// Numbers from text as the engine's String::to_int and String::to_float read them, which is what
// a script's String becomes where a method declares an integer or a real.
#include <algorithm>
#include <cstdint>

#include "engine_values.hpp"
#include "host_state.hpp"

namespace host::engine {

namespace {
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The engine reads up to the terminator: past the end there is a NUL.
char32_t char_at(const std::u32string &text, size_t i) { return i < text.size() ? text[i] : U'\0'; }

// Skips one '+' or '-' at p; true for '-'.
bool read_sign(const std::u32string &text, size_t &p) {
	const char32_t c = char_at(text, p);
	if (c == U'-' || c == U'+')
		p++;
	return c == U'-';
}
} // namespace

// Up to the first '.', every digit counts and everything else is skipped; each '-' before the
// first non-zero digit turns the sign. Beyond 64 bits the engine reports and saturates.
int64_t string_to_int(const std::u32string &text) {
	const size_t end = std::min(text.find(U'.'), text.size());
	uint64_t integer = 0; // the engine's signed accumulator, as its two's-complement bits
	bool negative = false;
	for (size_t i = 0; i < end; i++) {
		const char32_t c = text[i];
		if (is_digit(c)) {
			const int64_t so_far = static_cast<int64_t>(integer);
			const int64_t limit = INT64_MAX / 10;
			if (so_far > limit || (so_far == limit && c > (negative ? U'8' : U'7'))) {
				engine_check_failed("Condition \"overflow\" is true. Returning: sign == 1 ? INT64_MAX : INT64_MIN",
						"Cannot represent " + to_utf8(text) + " as a 64-bit signed integer, since the value is " +
								(negative ? "too small." : "too big."),
						"to_int", "core/string/ustring.cpp");
				return negative ? INT64_MIN : INT64_MAX;
			}
			integer = integer * 10 + static_cast<uint64_t>(c - U'0');
		} else if (integer == 0 && c == U'-') {
			negative = !negative;
		}
	}
	return static_cast<int64_t>(negative ? 0 - integer : integer);
}

// A decimal mantissa with at most one point and an optional exponent, after spaces, tabs and
// newlines and one sign; the first 18 digits count, read as two nine-digit integers, and the
// power of ten is built from 10^(2^k) factors. No hexadecimal, no "inf" or "nan": reading stops
// where the form ends. The two forms whose handling the host cannot vouch for are refused.
double string_to_float(const std::u32string &text) {
	if (text.empty())
		return 0.0;
	auto at = [&text](size_t i) { return char_at(text, i); };
	size_t p = 0;
	while (at(p) == U' ' || at(p) == U'\t' || at(p) == U'\n')
		p++;
	const bool negative = read_sign(text, p);

	const size_t mantissa = p;
	int digits = 0, point = -1; // point: digits before the decimal point
	for (;; p++) {
		if (is_digit(at(p)))
			digits++;
		else if (at(p) == U'.' && point < 0)
			point = digits;
		else
			break;
	}
	const size_t exponent_at = p;
	if (point < 0)
		point = digits;
	const int used = std::min(digits, 18);
	int exponent = point - used;
	if (used == 0)
		return negative ? -0.0 : 0.0;
	int high = 0, low = 0; // the leading digits beyond nine, then the last nine
	int taken = 0;
	for (size_t q = mantissa; taken < used; q++) {
		if (at(q) == U'.')
			continue;
		const int digit = static_cast<int>(at(q) - U'0');
		if (used - taken > 9)
			high = 10 * high + digit;
		else
			low = 10 * low + digit;
		taken++;
	}
	double fraction = 1.0e9 * high + low;

	p = exponent_at;
	if (at(p) == U'e' || at(p) == U'E') {
		p++;
		const bool below = read_sign(text, p);
		if (!is_digit(at(p)))
			refuse("the text \"" + to_utf8(text) + "\" ends its number with an exponent marker and no digits");
		int written = 0;
		for (; is_digit(at(p)); p++)
			written = std::min(written * 10 + static_cast<int>(at(p) - U'0'), 1000000);
		exponent += below ? -written : written;
	}
	const bool divide = exponent < 0;
	if (divide)
		exponent = -exponent;
	if (exponent > 511)
		refuse("the text \"" + to_utf8(text) + "\" has a decimal exponent beyond 511");
	static const double kPowers[] = {10., 100., 1.0e4, 1.0e8, 1.0e16, 1.0e32, 1.0e64, 1.0e128, 1.0e256};
	double scale = 1.0;
	for (int k = 0; exponent != 0; exponent >>= 1, k++)
		if (exponent & 1)
			scale *= kPowers[k];
	fraction = divide ? fraction / scale : fraction * scale;
	return negative ? -fraction : fraction;
}

} // namespace host::engine
