// The rendered signal: interaural cues, elevation, moving sources, reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "phonon_session.h"

using namespace phonon_test;

namespace {

// Each case gets its own fixture and so its own session. A failed assertion in SetUp keeps the
// case's body from running, so the cases use the session without checking it again.
struct RenderTest : ::testing::Test {
    Session session;
    void SetUp() override { ASSERT_TRUE(session.ok()); }

    // Impulse response of one effect at a fixed direction, 4 blocks long.
    Stereo response(IPLVector3 direction) {
        // A new effect for each call: an effect carries state from block to block, and an earlier
        // response must not leak into this one.
        IPLBinauralEffect e = session.make_effect();
        return session.render(e, impulse(4 * kFrame, 0), {direction});
    }
};

struct SideCase {
    const char* name;
    double azimuth;    // clockwise from ahead
    double elevation;
    int leading_ear;   // 0 left, 1 right
};

TEST_F(RenderTest, SideSourceReachesTheNearEarEarlierAndLouder) {
    // The last case gives the left side as 270 degrees, the same bearing as -90, so an azimuth
    // past half a turn is covered too.
    const SideCase cases[] = {{"right", 90.0, 0.0, 1}, {"left", -90.0, 0.0, 0}, {"right, raised", 90.0, 20.0, 1},
                              {"left, lowered", 270.0, -30.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Stereo ir = response(toward(c.azimuth, c.elevation));
        // Sorting the ears by the expected leader lets one set of bounds serve both sides. A
        // source rendered on the wrong side gives a lag outside them.
        const auto& near = c.leading_ear ? ir.right : ir.left;
        const auto& far = c.leading_ear ? ir.left : ir.right;
        // Whole-band lag; the measured responses themselves give 0.54 ms at 30 degrees down.
        const double itd_ms = lag_of(near, far, 96) / (kRate / 1000.0);
        EXPECT_GT(itd_ms, 0.5);
        EXPECT_LT(itd_ms, 0.75);
        EXPECT_GT(db(energy(near) / energy(far)), 6.0);
    }
}

TEST_F(RenderTest, AheadAndBehindReachBothEarsAlike) {
    for (double azimuth : {0.0, 180.0}) {
        SCOPED_TRACE(azimuth);
        const Stereo ir = response(toward(azimuth));
        // The absolute value lets either ear be the louder one. The lag is in samples here, so the
        // ears may differ by one sample at most.
        EXPECT_LT(std::fabs(db(energy(ir.left) / energy(ir.right))), 1.0);
        EXPECT_LE(std::fabs(lag_of(ir.left, ir.right, 96)), 1.0);
    }
}

// Magnitude in dB of x at `bins` log-spaced frequencies from 1 to 16 kHz (a direct DFT).
std::vector<double> spectrum_db(const std::vector<float>& x) {
    std::vector<double> out;
    // The factor is the fourth root of two rounded slightly down, so 16 steps end near 15999.98 Hz
    // and still pass the bound. The result has 17 values for any input length.
    for (double hz = 1000.0; hz <= 16000.0; hz *= 1.189207) {  // quarter octaves
        double re = 0, im = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double a = 2.0 * 3.14159265358979 * hz * double(i) / kRate;
            re += x[i] * std::cos(a);
            im -= x[i] * std::sin(a);
        }
        // The small term keeps the logarithm finite: a silent input gives -200 dB instead of minus
        // infinity.
        out.push_back(10.0 * std::log10(re * re + im * im + 1e-20));
    }
    return out;
}

// Root mean square of the differences in dB. Both spectra must have the same, non-zero length,
// which spectrum_db gives. A plain gain counts as distance too: 4 dB more in every band gives 4.
double spectral_distance(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s / double(a.size()));
}

TEST_F(RenderTest, ElevationChangesTheSpectrum) {
    const auto level = spectrum_db(response(toward(0.0, 0.0)).left);
    // Two new effects at one direction must agree first. Otherwise the distances below could come
    // from the rendering itself and not from the elevation.
    const auto level_again = spectrum_db(response(toward(0.0, 0.0)).left);
    ASSERT_LT(spectral_distance(level, level_again), 1e-6);
    for (double elevation : {-60.0, -30.0, 30.0, 60.0, 90.0}) {
        SCOPED_TRACE(elevation);
        // Several dB on average across 1-16 kHz (pinna cues), not a mere gain change.
        const auto raised = spectrum_db(response(toward(0.0, elevation)).left);
        EXPECT_GT(spectral_distance(level, raised), 2.0);
        // Taking out the mean difference separates a change of shape from a change of level. A
        // uniform gain of 4 dB would pass the distance check with 4, but its mean is 4 and its
        // spread 0, so it fails here.
        double mean = 0;
        for (size_t i = 0; i < raised.size(); ++i) mean += raised[i] - level[i];
        mean /= double(raised.size());
        double spread = 0;
        for (size_t i = 0; i < raised.size(); ++i) spread = std::max(spread, std::fabs(raised[i] - level[i] - mean));
        EXPECT_GT(spread, 3.0);
    }
}

TEST_F(RenderTest, EveryDirectionIsRenderedWithSimilarEnergy) {
    const std::vector<float> in = noise(16 * kFrame, 7);
    std::vector<double> totals;
    for (double elevation : {-90.0, -60.0, -40.0, 0.0, 45.0, 90.0})
        for (double azimuth = 0.0; azimuth < 360.0; azimuth += 45.0) {
            const Stereo out = session.render(session.make_effect(), in, {toward(azimuth, elevation)});
            // Counted from the second block on, since the first one starts from silence and holds
            // the onset of the response.
            totals.push_back(energy(out.left, kFrame) + energy(out.right, kFrame));
        }
    // Compares the extremes of all 48 directions, 6 elevations by 8 azimuths, so no pair of them
    // may differ by 6 dB or more.
    const auto [lo, hi] = std::minmax_element(totals.begin(), totals.end());
    EXPECT_LT(db(*hi / *lo), 6.0);
}

TEST_F(RenderTest, StraightUpAndDownAreRendered) {
    for (double elevation : {-90.0, -89.0, -65.0, 89.9, 90.0}) {
        SCOPED_TRACE(elevation);
        const Stereo ir = response(toward(30.0, elevation));
        EXPECT_GT(energy(ir.left), 0.01);
        // Near the vertical the ears must match within 1 dB. The comparison is strict, so -89
        // still gets the wide bound of 10 dB, as -65 does, while 89.9 and both poles get the
        // narrow one.
        EXPECT_LT(std::fabs(db(energy(ir.left) / energy(ir.right))), std::fabs(elevation) > 89.0 ? 1.0 : 10.0);
    }
}

// A source swept around block by block: within each block the output moves from the old
// direction's filters to the new one's. No sample-to-sample step may exceed what the same
// signal shows when rendered fixed at either of the two directions (no clicks), and the
// level follows smoothly.
TEST_F(RenderTest, SweptSourceHasNoClicks) {
    struct Case {
        const char* name;
        IPLHRTFInterpolation interpolation;
        double azimuth_step, elevation_swing;
    };
    const Case cases[] = {{"bilinear, level and tilted", IPL_HRTFINTERPOLATION_BILINEAR, 10.0, 20.0},
                          {"bilinear, fast", IPL_HRTFINTERPOLATION_BILINEAR, 37.0, 60.0},
                          {"nearest", IPL_HRTFINTERPOLATION_NEAREST, 13.0, 0.0}};
    const int blocks = 40;
    const std::vector<float> in = sine(blocks * kFrame, 440.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IPLVector3> sweep;
        // The azimuth is left to run past a full turn: the fast case ends at 39 * 37 = 1443
        // degrees. The elevation swings both ways around level.
        for (int b = 0; b < blocks; ++b) sweep.push_back(toward(b * c.azimuth_step, c.elevation_swing * std::sin(b * 0.2)));
        // One effect serves the whole sweep, because the transition inside a block starts from the
        // direction that this same effect rendered before.
        IPLBinauralEffect moving_effect = session.make_effect();
        Stereo moving, block;
        for (int b = 0; b < blocks; ++b) {
            session.apply(moving_effect, in.data() + b * kFrame, sweep[size_t(b)], block, c.interpolation);
            moving.left.insert(moving.left.end(), block.left.begin(), block.left.end());
            moving.right.insert(moving.right.end(), block.right.begin(), block.right.end());
        }
        // fixed[b] is the whole signal rendered at the direction of block b. Rendering all 40
        // blocks each time puts the same stretch of the sine, with its own steady history, beside
        // each block of the sweep.
        std::vector<Stereo> fixed;
        for (int b = 0; b < blocks; ++b) {
            IPLBinauralEffect e = session.make_effect();
            Stereo all;
            for (int k = 0; k < blocks; ++k) {
                session.apply(e, in.data() + k * kFrame, sweep[size_t(b)], block, c.interpolation);
                all.left.insert(all.left.end(), block.left.begin(), block.left.end());
                all.right.insert(all.right.end(), block.right.begin(), block.right.end());
            }
            fixed.push_back(all);
        }
        // Steps inside block b, and from its previous sample into it.
        auto step_in = [](const std::vector<float>& x, int b) {
            float m = 0.0f;
            for (size_t i = size_t(b) * kFrame; i < size_t(b + 1) * kFrame; ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
            return m;
        };
        // Starts at 1 because both checks look back: step_in reads the sample before the block,
        // and the level is compared with the block before it.
        for (int b = 1; b < blocks; ++b) {
            for (int ear = 0; ear < 2; ++ear) {
                // The return type is spelled out to hand back a reference; a deduced one would
                // copy the ear's whole signal at each call.
                auto pick = [ear](const Stereo& s) -> const std::vector<float>& { return ear ? s.right : s.left; };
                // The larger step of the two directions is the limit, with a tenth to spare for
                // the blend itself: fixed steps of 0.04 and 0.05 allow the sweep 0.055.
                const float bound = std::max(step_in(pick(fixed[size_t(b - 1)]), b), step_in(pick(fixed[size_t(b)]), b));
                ASSERT_LE(step_in(pick(moving), b), bound * 1.1f) << "block " << b << " ear " << ear;
            }
            const size_t from = size_t(b) * kFrame, to = from + kFrame;
            // Both ears are summed, since a source going round shifts energy from one to the other
            // without a change in the overall level.
            const double now = energy(moving.left, from, to) + energy(moving.right, from, to);
            const double before = energy(moving.left, from - kFrame, from) + energy(moving.right, from - kFrame, from);
            EXPECT_LT(std::fabs(db(now / before)), 3.0) << "block " << b;
        }
    }
}

TEST_F(RenderTest, ResetForgetsEverything) {
    const std::vector<float> history = noise(6 * kFrame, 3);
    const std::vector<float> next = noise(kFrame, 4);
    const IPLVector3 direction = toward(40.0, 10.0);

    IPLBinauralEffect fresh = session.make_effect();
    Stereo expected;
    session.apply(fresh, next.data(), direction, expected);

    IPLBinauralEffect used = session.make_effect();
    // The history uses other directions than the final block, so both a leftover tail and a
    // remembered direction would show in the output.
    session.render(used, history, {toward(-120.0), toward(10.0, 50.0), toward(170.0)});
    iplBinauralEffectReset(used);
    Stereo after;
    session.apply(used, next.data(), direction, after);
    for (int i = 0; i < kFrame; ++i) {
        // Exact equality is meant: the same input through the same state takes the same
        // arithmetic, so any difference is something the reset kept.
        ASSERT_EQ(after.left[size_t(i)], expected.left[size_t(i)]) << i;
        ASSERT_EQ(after.right[size_t(i)], expected.right[size_t(i)]) << i;
    }
}

// At a fixed direction the effect is time-invariant across block boundaries: an impulse
// anywhere in a block (its response spilling into the next) gives the same response.
TEST_F(RenderTest, BlockBoundariesAreSeamless) {
    const IPLVector3 direction = toward(-70.0, 15.0);
    const Stereo reference = session.render(session.make_effect(), impulse(6 * kFrame, 0), {direction});
    // The positions include the last sample of the first block, the first of the second and one
    // just before the third, where the response crosses a boundary almost at once.
    for (int at : {1, 100, 200, kFrame - 1, kFrame, 2 * kFrame - 30}) {
        SCOPED_TRACE(at);
        const Stereo shifted = session.render(session.make_effect(), impulse(6 * kFrame, at), {direction});
        // The shifted response runs out first, so only the overlap is compared: with the impulse
        // at kFrame, the first five of the six blocks.
        for (size_t i = 0; i + size_t(at) < shifted.left.size(); ++i) {
            ASSERT_NEAR(shifted.left[i + size_t(at)], reference.left[i], 1e-5) << i;
            ASSERT_NEAR(shifted.right[i + size_t(at)], reference.right[i], 1e-5) << i;
        }
    }
}


// Any frame size renders the same response (the transform length follows the frame size).
TEST(FrameSizeTest, OtherFrameSizesRenderTheSameResponse) {
    Session reference_session;
    ASSERT_TRUE(reference_session.ok());
    const IPLVector3 direction = toward(120.0, -20.0);
    const int length = 4000;
    const std::vector<float> in = noise(length, 77);
    std::vector<float> padded = in;
    // Padded to whole blocks, always at least one sample beyond the input, so the reference covers
    // all 4000 samples. A block size of 512, for example, would give 8 blocks or 4096 samples.
    padded.resize((length / kFrame + 1) * kFrame, 0.0f);
    const Stereo reference = reference_session.render(reference_session.make_effect(), padded, {direction});
    for (int frame : {1, 100, 1000}) {
        SCOPED_TRACE(frame);
        Session session(frame);
        ASSERT_TRUE(session.ok());
        const IPLBinauralEffect effect = session.make_effect();
        ASSERT_NE(effect, nullptr);
        const Stereo out = session.render(effect, in, {direction});
        // Only whole frames are rendered. 1, 100 and 1000 all divide 4000, so here nothing is cut
        // off and every input sample is compared.
        ASSERT_EQ(out.left.size(), size_t(length / frame * frame));
        for (size_t i = 0; i < out.left.size(); ++i) {
            ASSERT_NEAR(out.left[i], reference.left[i], 1e-5) << i;
            ASSERT_NEAR(out.right[i], reference.right[i], 1e-5) << i;
        }
    }
}

}  // namespace
