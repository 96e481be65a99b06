// 32 binaural effects rendering one 256-frame block each (one audio callback's work),
// with the direction fixed and with every effect's direction changing each block;
// the same through a direct-convolution renderer of the same filters for comparison.
#include <benchmark/benchmark.h>
#include <phonon.h>

#include <cmath>
#include <vector>

#include "direct_renderer.h"
#include "hrtf_set.h"

namespace {

constexpr int kEffects = 32;
constexpr int kFrame = 256;

// A linear congruential generator, whose unsigned overflow simply wraps. The same seed gives the
// same block, and both benchmarks pass 1, so they render identical input.
std::vector<float> noise_block(unsigned seed) {
    std::vector<float> x(kFrame);
    for (auto& v : x) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives 0 up to
        // just under 1, so samples lie from -0.5 to just under 0.5.
        v = float(seed >> 8) / float(1 << 24) - 0.5f;
    }
    return x;
}

// Builds a unit vector from an azimuth a and an elevation e in radians. Effect 0 at block 0 gives
// (0, 0, -1). When moving, the azimuth advances 0.05 rad, about 2.9 degrees, each block.
IPLVector3 direction_of(int effect, long block, bool moving) {
    const double a = effect * 0.7 + (moving ? double(block) * 0.05 : 0.0);
    const double e = 0.5 * std::sin(effect + (moving ? double(block) * 0.03 : 0.0));
    return IPLVector3{float(std::sin(a) * std::cos(e)), float(std::sin(e)), float(-std::cos(a) * std::cos(e))};
}

void BM_PhononEffects(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    IPLContextSettings cs{};
    cs.version = STEAMAUDIO_VERSION;
    IPLContext context = nullptr;
    iplContextCreate(&cs, &context);
    IPLAudioSettings as{48000, kFrame};
    IPLHRTFSettings hs{};
    hs.volume = 1.0f;
    IPLHRTF hrtf = nullptr;
    iplHRTFCreate(context, &as, &hs, &hrtf);
    IPLBinauralEffectSettings es{hrtf};
    std::vector<IPLBinauralEffect> effects(kEffects);
    for (auto& e : effects) iplBinauralEffectCreate(context, &as, &es, &e);
    // All effects read one mono buffer and write to one stereo buffer. Nothing is summed, so
    // mixing is not part of the figure.
    IPLAudioBuffer in{}, out{};
    iplAudioBufferAllocate(context, 1, kFrame, &in);
    iplAudioBufferAllocate(context, 2, kFrame, &out);
    const std::vector<float> signal = noise_block(1);
    for (int i = 0; i < kFrame; ++i) in.data[0][i] = signal[size_t(i)];
    // Counts on across iterations, so a moving source gets a new direction in every timed pass.
    long block = 0;
    for (auto _ : state) {
        for (int v = 0; v < kEffects; ++v) {
            IPLBinauralEffectParams p{direction_of(v, block, moving), IPL_HRTFINTERPOLATION_BILINEAR, 1.0f, hrtf, nullptr};
            iplBinauralEffectApply(effects[size_t(v)], &p, &in, &out);
        }
        benchmark::DoNotOptimize(out.data[0][0]);
        ++block;
    }
    // Buffers are freed through the context that allocated them, so the context has to be released
    // last.
    iplAudioBufferFree(context, &in);
    iplAudioBufferFree(context, &out);
    for (auto& e : effects) iplBinauralEffectRelease(&e);
    iplHRTFRelease(&hrtf);
    iplContextRelease(&context);
}

void BM_DirectConvolution(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    // One renderer per effect, since each carries its own input history, filters and delay lines
    // from block to block.
    std::vector<phonon_bench::DirectRenderer> renderers(kEffects, phonon_bench::DirectRenderer(kFrame));
    const std::vector<float> signal = noise_block(1);
    std::vector<float> left(kFrame), right(kFrame);
    long block = 0;
    for (auto _ : state) {
        for (int v = 0; v < kEffects; ++v) {
            const IPLVector3 d = direction_of(v, block, moving);
            float az, el;
            // The conversion to angles sits inside the timed loop and is part of this renderer's
            // cost.
            phonon::direction_angles(d.x, d.y, d.z, az, el);
            renderers[size_t(v)].render(signal.data(), az, el, left.data(), right.data());
        }
        benchmark::DoNotOptimize(left[0]);
        ++block;
    }
}

}  // namespace

// Argument 0 keeps directions fixed and 1 moves them. Both benchmarks use the same pair, so their
// rows compare directly.
BENCHMARK(BM_PhononEffects)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectConvolution)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
