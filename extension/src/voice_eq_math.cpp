#include "voice_eq_math.h"

#include <cstdint>
#include <cstring>

namespace belvarund {

namespace {

// 2/pi in 32-bit words, most significant first: enough bits to reduce any finite double.
constexpr uint32_t kTwoOverPi[] = {
	0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041,
	0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c,
	0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484, 0xe99c7026, 0xb45f7e41,
	0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
	0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d,
	0x7527bac7, 0xebe5f17b, 0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08,
	0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d, 0xa9e39161, 0x5ee61b08,
	0x6599855f, 0x14a06840,
};
constexpr int kProductWords = 8; // words of 2/pi multiplied per reduction (256 bits)

constexpr double kPiOver2Hi = 0x1.921fb54442d18p+0;
constexpr double kPiOver2Lo = 0x1.1a62633145c07p-54;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;

// Taylor coefficients, 1/n! with alternating signs, rounded to double.
constexpr double kSin[] = {
	-0x1.5555555555555p-3, 0x1.1111111111111p-7, -0x1.a01a01a01a01ap-13,
	0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
	-0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57,
}; // x^3 .. x^19
constexpr double kCos[] = {
	0x1.5555555555555p-5, -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16,
	-0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37,
	0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62,
}; // x^4 .. x^20
constexpr double kExp[] = {
	0x1.0000000000000p-1, 0x1.5555555555555p-3, 0x1.5555555555555p-5,
	0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13,
	0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22,
	0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33,
	0x1.93974a8c07c9dp-37,
}; // x^2 .. x^14

constexpr double kLn10Hi = 0x1.26bb1bbb55516p+1;
constexpr double kLn10Lo = -0x1.f48ad494ea3e9p-53;
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1; // 42 bits: k * kLn2Hi is exact for |k| < 2^11
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;

template <int N>
double horner(const double (&c)[N], double z) {
	double sum = c[N - 1];
	for (int i = N - 2; i >= 0; --i)
		sum = c[i] + z * sum;
	return sum;
}

// a * b = product + error exactly (Dekker), for |a|, |b| far from overflow.
void two_product(double a, double b, double &product, double &error) {
	constexpr double kSplit = 134217729.0; // 2^27 + 1
	const double ca = kSplit * a, cb = kSplit * b;
	const double a_hi = ca - (ca - a), a_lo = a - a_hi;
	const double b_hi = cb - (cb - b), b_lo = b - b_hi;
	product = a * b;
	error = ((a_hi * b_hi - product) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
}

// a + b = sum + error exactly (Knuth).
void two_sum(double a, double b, double &sum, double &error) {
	sum = a + b;
	const double b_virtual = sum - a;
	error = (a - (sum - b_virtual)) + (b - b_virtual);
}

uint64_t bits_of(double x) {
	uint64_t u;
	std::memcpy(&u, &x, sizeof u);
	return u;
}

double from_bits(uint64_t u) {
	double x;
	std::memcpy(&x, &u, sizeof x);
	return x;
}

// |x| = quadrant * pi/2 + (hi + lo), |hi + lo| <= pi/4.
struct Reduced {
	unsigned quadrant;
	double hi, lo;
};

constexpr int kProductLength = kProductWords + 2;

uint32_t bits_at(const uint32_t (&words)[kProductLength], int position) {
	// 32 bits of the product starting at bit `position` (>= 0); zeros above its top.
	const int word = position / 32, shift = position % 32;
	const uint64_t low = word < kProductLength ? words[word] : 0;
	const uint64_t high = word + 1 < kProductLength ? words[word + 1] : 0;
	return static_cast<uint32_t>(((high << 32) | low) >> shift);
}

// The top 53 bits of the 128-bit number high:low from bit `top` down, as an integer.
uint64_t bits_below(uint64_t high, uint64_t low, int top) {
	const int shift = top - 52; // may be negative: zeros come in below bit 0
	if (shift >= 64)
		return high >> (shift - 64);
	if (shift > 0)
		return (high << (64 - shift)) | (low >> shift);
	if (shift == 0)
		return low;
	return low << -shift;
}

// Payne-Hanek: multiply the 53-bit mantissa by the stretch of 2/pi that matters for its exponent,
// keeping 128 bits of the fraction so that an argument close to a multiple of pi/2 keeps its
// precision after the cancellation.
Reduced reduce(double ax) {
	const uint64_t u = bits_of(ax);
	const uint64_t mantissa = (u & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
	const int exponent = static_cast<int>((u >> 52) & 0x7ff) - 1075; // ax = mantissa * 2^exponent
	// Words before `first` only add multiples of 4 to ax * 2/pi.
	const int first = exponent >= 2 ? (exponent - 2) / 32 : 0;

	uint32_t c[kProductWords];
	for (int i = 0; i < kProductWords; ++i)
		c[i] = kTwoOverPi[first + kProductWords - 1 - i];
	const uint32_t m[2] = {static_cast<uint32_t>(mantissa), static_cast<uint32_t>(mantissa >> 32)};
	uint32_t p[kProductLength] = {};
	for (int a = 0; a < 2; ++a) {
		uint64_t carry = 0;
		for (int b = 0; b < kProductWords; ++b) {
			const uint64_t t = uint64_t(m[a]) * c[b] + p[a + b] + carry;
			p[a + b] = static_cast<uint32_t>(t);
			carry = t >> 32;
		}
		p[a + kProductWords] = static_cast<uint32_t>(carry);
	}

	// The product has `point` bits after the binary point: 2 integer bits and 128 fraction bits.
	const int point = 32 * (first + kProductWords) - exponent;
	unsigned quadrant = bits_at(p, point) & 3;
	uint64_t high = (uint64_t(bits_at(p, point - 32)) << 32) | bits_at(p, point - 64);
	uint64_t low = (uint64_t(bits_at(p, point - 96)) << 32) | bits_at(p, point - 128);
	// A fraction of one half or more is taken from the next quadrant: f - 1, negated in integers.
	const bool negative = (high >> 63) != 0;
	if (negative) {
		high = ~high + (low == 0 ? 1 : 0);
		low = ~low + 1;
		quadrant = (quadrant + 1) & 3;
	}
	int top = 127;
	while (top > 0 && ((top >= 64 ? high >> (top - 64) : low >> top) & 1) == 0)
		--top;
	const uint64_t lead = bits_below(high, low, top);
	// The next 53 bits: clear the leading ones and read again 53 places lower.
	uint64_t rest_high = high, rest_low = low;
	if (top >= 52) {
		const int cut = top - 52; // bits cut..top are `lead`
		if (cut >= 64) {
			rest_high &= (uint64_t(1) << (cut - 64)) - 1;
		} else {
			rest_high = 0;
			rest_low &= cut == 0 ? 0 : (uint64_t(1) << cut) - 1;
		}
	} else {
		rest_high = rest_low = 0;
	}
	const uint64_t follow = top >= 53 ? bits_below(rest_high, rest_low, top - 53) : 0;
	const double scale = from_bits(uint64_t(1023 + top - 52 - 128) << 52);
	double f_hi = static_cast<double>(static_cast<int64_t>(lead)) * scale;
	double f_lo = static_cast<double>(static_cast<int64_t>(follow)) * scale * 0x1p-53;
	if (negative) {
		f_hi = -f_hi;
		f_lo = -f_lo;
	}

	double product, error;
	two_product(f_hi, kPiOver2Hi, product, error);
	const double tail = error + f_hi * kPiOver2Lo + f_lo * kPiOver2Hi;
	Reduced r;
	r.quadrant = quadrant;
	r.hi = product + tail;
	r.lo = tail - (r.hi - product);
	return r;
}

Reduced reduce_any(double ax) {
	if (ax <= kPiOver4)
		return Reduced{0, ax, 0.0};
	return reduce(ax);
}

// sin and cos of hi + lo for |hi + lo| <= pi/4.
double sin_kernel(double hi, double lo) {
	const double z = hi * hi;
	const double odd = z * horner(kSin, z);
	return hi + (hi * odd + lo * (1.0 - 0.5 * z));
}

double cos_kernel(double hi, double lo) {
	double z, z_error;
	two_product(hi, hi, z, z_error);
	const double half = 0.5 * z;
	const double w = 1.0 - half;
	const double tail = (((1.0 - w) - half) - 0.5 * z_error) + z * z * horner(kCos, z) - hi * lo;
	return w + tail;
}

} // namespace

double voice_eq_sin(double x) {
	if (!(x - x == 0.0))
		return x - x; // NaN for NaN and the infinities
	const bool negative = x < 0.0;
	const Reduced r = reduce_any(negative ? -x : x);
	double s;
	switch (r.quadrant) {
	case 0: s = sin_kernel(r.hi, r.lo); break;
	case 1: s = cos_kernel(r.hi, r.lo); break;
	case 2: s = -sin_kernel(r.hi, r.lo); break;
	default: s = -cos_kernel(r.hi, r.lo); break;
	}
	return negative ? -s : s;
}

double voice_eq_cos(double x) {
	if (!(x - x == 0.0))
		return x - x;
	const Reduced r = reduce_any(x < 0.0 ? -x : x);
	switch (r.quadrant) {
	case 0: return cos_kernel(r.hi, r.lo);
	case 1: return -sin_kernel(r.hi, r.lo);
	case 2: return -cos_kernel(r.hi, r.lo);
	default: return sin_kernel(r.hi, r.lo);
	}
}

double voice_eq_pow10(double y) {
	if (y != y)
		return y;
	if (y > 309.0)
		return from_bits(uint64_t(0x7ff) << 52); // +infinity: 10^309 overflows
	if (y < -324.0)
		return 0.0; // less than half the smallest subnormal
	if (y == 0.0)
		return 1.0;

	// t = y * ln 10 as a double-double, then t = k ln 2 + r with |r| <= ln2 / 2 (about).
	double t_hi, t_lo;
	two_product(y, kLn10Hi, t_hi, t_lo);
	t_lo += y * kLn10Lo;
	const double t = t_hi + t_lo;
	const double t_tail = t_lo - (t - t_hi);
	const double k_real = t * kInvLn2;
	const int k = static_cast<int>(k_real + (k_real >= 0.0 ? 0.5 : -0.5));
	const double a = t - k * kLn2Hi;
	const double b = t_tail - k * kLn2Lo;
	double r, r_lo;
	two_sum(a, b, r, r_lo);

	// e^(r + r_lo) = 1 + r + r^2 * poly(r), times (1 + r_lo).
	const double p = r * r * horner(kExp, r);
	double s, s_error;
	two_sum(1.0, r, s, s_error);
	const double e = s + (s_error + p + r_lo + r_lo * r);

	// Times 2^k, in two exact-or-once-rounded steps when 2^k itself is not a normal double.
	if (k > 1000)
		return e * from_bits(uint64_t(k - 100 + 1023) << 52) * 0x1p100;
	if (k < -1000)
		return e * from_bits(uint64_t(k + 100 + 1023) << 52) * 0x1p-100;
	return e * from_bits(uint64_t(k + 1023) << 52);
}

} // namespace belvarund
