// The runtime's inner parts: the FFTs against a direct transform, the direction lookup
// and the compiled-in table's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "fft.h"
#include "hrtf_set.h"
#include "hrtf_table.h"

using namespace phonon;

namespace {

const double kPi = 3.14159265358979323846;

// Sums the unscaled forward transform term by term, as an independent reference for both FFT
// tests. Reducing k * i modulo n in integers keeps the angle within one turn, so large products
// cost no precision: with n = 16, k = 5 and i = 7, 35 becomes 3 and the angle is -2 * pi * 3 / 16.
std::vector<std::complex<double>> direct_dft(const std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < n; ++i) out[k] += x[i] * std::polar(1.0, -2.0 * kPi * double(k * i % n) / double(n));
    return out;
}

TEST(FftTest, ComplexMatchesTheDirectTransform) {
    const Allocator alloc;
    // Covers both even and odd powers of two, from 2^4 to 2^11.
    for (int n : {16, 32, 64, 256, 512, 1024, 2048}) {
        SCOPED_TRACE(n);
        ComplexFft fft;
        ASSERT_TRUE(fft.init(n, alloc));
        float* re = alloc.floats(size_t(n));
        float* im = alloc.floats(size_t(n));
        std::vector<std::complex<double>> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Real and imaginary parts are unrelated, so a swap or a sign error between them shows
            // up. The product 1.3 * i * i is evaluated in double from the left, so no integer
            // square is formed.
            x[size_t(i)] = {std::sin(0.37 * i) + 0.1 * i / n, std::cos(1.3 * i * i)};
            re[i] = float(x[size_t(i)].real());
            im[i] = float(x[size_t(i)].imag());
        }
        const auto expected = direct_dft(x);
        // Transforms in place, so from here on only x still holds the input.
        fft.forward(re, im);
        for (int k = 0; k < n; ++k) {
            // The allowance grows with n because each unscaled bin sums n terms: 3.2e-4 at 16
            // points, about 0.04 at 2048.
            ASSERT_NEAR(re[k], expected[size_t(k)].real(), 2e-5 * n) << k;
            ASSERT_NEAR(im[k], expected[size_t(k)].imag(), 2e-5 * n) << k;
        }
        // The reordering-free inverse brings back n times the input, in bit-reversed places.
        std::vector<float> spec_re(re, re + n), spec_im(im, im + n);
        // This overwrites the spectrum, hence the copies taken just before: the second inverse
        // must start from the same values.
        fft.inverse_to_bitreversed(re, im);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(re[fft.bitrev()[i]] / n, x[size_t(i)].real(), 1e-5) << i;
            ASSERT_NEAR(im[fft.bitrev()[i]] / n, x[size_t(i)].imag(), 1e-5) << i;
        }
        // The reordering inverse, in natural order.
        std::copy(spec_re.begin(), spec_re.end(), re);
        std::copy(spec_im.begin(), spec_im.end(), im);
        fft.inverse(re, im);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(re[i] / n, x[size_t(i)].real(), 1e-5) << i;
            ASSERT_NEAR(im[i] / n, x[size_t(i)].imag(), 1e-5) << i;
        }
        alloc.release(re);
        alloc.release(im);
        fft.release(alloc);
    }
    ComplexFft bad;
    // init has to refuse 12, which is no power of two, and also 8, which is one but lies below the
    // smallest size used above.
    EXPECT_FALSE(bad.init(12, alloc));
    EXPECT_FALSE(bad.init(8, alloc));
}

TEST(FftTest, RealMatchesTheDirectTransformWithZeroPadding) {
    const Allocator alloc;
    for (int n : {32, 64, 512}) {
        // For n = 32 this gives 32, 16, 15 and 1 samples: no padding, exactly half, an odd count
        // just under half, and a lone sample.
        for (int count : {n, n / 2, n / 2 - 1, 1}) {
            SCOPED_TRACE(testing::Message() << n << " / " << count);
            RealFft fft;
            ASSERT_TRUE(fft.init(n, alloc));
            std::vector<float> x(static_cast<size_t>(count));
            std::vector<std::complex<double>> padded(static_cast<size_t>(n));
            // The float is stored in x first and then widened into padded, so both transforms see
            // the same rounded value. Entries from count on stay zero.
            for (int i = 0; i < count; ++i) padded[size_t(i)] = x[size_t(i)] = float(std::sin(0.9 * i) - 0.3);
            const auto expected = direct_dft(padded);
            std::vector<float> re(size_t(fft.bins())), im(size_t(fft.bins()));
            fft.forward(x.data(), count, re.data(), im.data());
            // Comparing bins() entries is enough, since real input makes the upper half of a
            // spectrum the mirrored conjugate of the lower.
            for (int k = 0; k < fft.bins(); ++k) {
                ASSERT_NEAR(re[size_t(k)], expected[size_t(k)].real(), 2e-5 * n) << k;
                ASSERT_NEAR(im[size_t(k)], expected[size_t(k)].imag(), 2e-5 * n) << k;
            }
            fft.release(alloc);
        }
    }
}

TEST(DirectionTest, AnglesFollowTheListenerFrame) {
    struct Case {
        const char* name;
        float x, y, z, azimuth, elevation;
    };
    // Azimuth grows from ahead towards the left, so right is 270, and straight up or down must
    // report 0. The last two cases guard the float range: 1e-30 squared underflows to zero and
    // 3e38 squared overflows, yet the angles must still come out.
    const Case cases[] = {
        {"ahead", 0, 0, -1, 0, 0},       {"left", -1, 0, 0, 90, 0},   {"behind", 0, 0, 1, 180, 0},
        {"right", 1, 0, 0, 270, 0},      {"up", 0, 1, 0, 0, 90},      {"down", 0, -1, 0, 0, -90},
        {"tiny", 1e-30f, 0, 0, 270, 0},  {"huge", 0, 3e38f, 3e38f, 180, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float az, el;
        direction_angles(c.x, c.y, c.z, az, el);
        EXPECT_NEAR(az, c.azimuth, 1e-4);
        EXPECT_NEAR(el, c.elevation, 1e-4);
    }
}

TEST(DirectionTest, BlendsAreConvexAndCoverTheSphere) {
    // Steps of 2.5 are exact in float, so the sweep lands on both poles; the 3.7 degree azimuth
    // step mostly falls between round angles.
    for (float el = -90.0f; el <= 90.0f; el += 2.5f)
        for (float az = 0.0f; az < 360.0f; az += 3.7f) {
            DirectionBlend b;
            blend_for(az, el, true, b);
            ASSERT_GE(b.count, 1);
            float sum = 0.0f;
            for (int i = 0; i < b.count; ++i) {
                ASSERT_GE(b.index[i], 0);
                ASSERT_LT(b.index[i], table::kDirectionCount);
                // Strictly positive: a neighbour that contributes nothing must be left out of the
                // blend, not listed with weight zero.
                ASSERT_GT(b.weight[i], 0.0f);
                sum += b.weight[i];
            }
            ASSERT_NEAR(sum, 1.0f, 1e-5) << az << " " << el;
        }
}

// Feeds each ring's stored angles back into the lookup. With or without bilinear blending, the
// answer must be that one table index, with no second entry caused by rounding.
TEST(DirectionTest, MeasuredDirectionsAreHitExactly) {
    for (int r = 0; r < table::kRingCount; ++r) {
        const table::Ring& ring = table::kRings[r];
        for (int i = ring.first; i < ring.first + ring.count; ++i) {
            for (bool bilinear : {true, false}) {
                DirectionBlend b;
                blend_for(table::kAzimuths[i], ring.elevation, bilinear, b);
                ASSERT_EQ(b.count, 1) << i;
                ASSERT_EQ(b.index[0], i);
            }
        }
    }
    // Halfway between two neighbours at ear level: half of each.
    DirectionBlend b;
    blend_for(2.5f, 0.0f, true, b);
    ASSERT_EQ(b.count, 2);
    EXPECT_NEAR(b.weight[0], 0.5f, 1e-6);
    // Checking the sum accepts the two neighbours in either order, for example 0 and 5 degrees.
    EXPECT_NEAR(table::kAzimuths[b.index[0]] + table::kAzimuths[b.index[1]], 5.0f, 1e-4);
}

TEST(TableTest, CoversTheSphereFromPoleToPole) {
    EXPECT_EQ(table::kSampleRate, 48000);
    // Two poles and at least one ring between them.
    ASSERT_GE(table::kRingCount, 3);
    EXPECT_EQ(table::kRings[0].elevation, -90.0f);
    // At a pole every azimuth is the same direction, so one entry suffices.
    EXPECT_EQ(table::kRings[0].count, 1);
    EXPECT_EQ(table::kRings[table::kRingCount - 1].elevation, 90.0f);
    EXPECT_EQ(table::kRings[table::kRingCount - 1].count, 1);
    // The delay table holds two values per direction, hence the doubled bound.
    for (int d = 0; d < 2 * table::kDirectionCount; ++d) {
        ASSERT_GE(table::kDelays[d], 0.0f);
        ASSERT_LT(table::kDelays[d], 48.0f);  // the delay lines' reach
    }
}

}  // namespace
