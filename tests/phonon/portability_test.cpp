// Every build (Linux, Windows x86-64 and x86 under Wine) renders the same: a fixed scene's
// fingerprint, recorded from the native build, must be met to within float rounding.
// PHONON_PRINT_FINGERPRINT=1 prints the table anew after a deliberate change to the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "phonon_session.h"

using namespace phonon_test;

namespace {

constexpr int kBlocks = 12;

// Per block: energy of left and right, and each ear's correlation with a fixed probe signal.
struct Fingerprint {
    double left, right, left_probe, right_probe;
};

const Fingerprint kExpected[kBlocks] = {
#include "portability_fingerprint.inc"
};

TEST(PortabilityTest, RendersTheNativeBuildsFingerprint) {
    Session session;
    ASSERT_TRUE(session.ok());
    const std::vector<float> in = noise(kBlocks * kFrame, 2024);
    const std::vector<float> probe = noise(kFrame, 99);
    std::vector<IPLVector3> path;
    for (int b = 0; b < kBlocks; ++b) path.push_back(toward(b * 33.0 - 100.0, b * 14.0 - 75.0));
    path[6] = path[5];  // one block without a change
    const Stereo out = session.render(session.make_effect(), in, path);
    const bool print = std::getenv("PHONON_PRINT_FINGERPRINT") != nullptr;
    for (int b = 0; b < kBlocks; ++b) {
        Fingerprint f{0, 0, 0, 0};
        for (int i = 0; i < kFrame; ++i) {
            const size_t at = size_t(b * kFrame + i);
            f.left += double(out.left[at]) * out.left[at];
            f.right += double(out.right[at]) * out.right[at];
            f.left_probe += double(out.left[at]) * probe[size_t(i)];
            f.right_probe += double(out.right[at]) * probe[size_t(i)];
        }
        if (print) std::printf("{%.9g, %.9g, %.9g, %.9g},\n", f.left, f.right, f.left_probe, f.right_probe);
        const Fingerprint& e = kExpected[b];
        // Relative to the block's level: float rounding differs across compilers and maths libraries.
        const double scale = std::sqrt(e.left + e.right) * 1e-4 + 1e-9;
        EXPECT_NEAR(f.left, e.left, scale * std::sqrt(e.left)) << "block " << b;
        EXPECT_NEAR(f.right, e.right, scale * std::sqrt(e.right)) << "block " << b;
        EXPECT_NEAR(f.left_probe, e.left_probe, scale) << "block " << b;
        EXPECT_NEAR(f.right_probe, e.right_probe, scale) << "block " << b;
    }
}

}  // namespace
