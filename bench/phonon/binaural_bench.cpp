// 32 binaural effects rendering one 256-frame block each (one audio callback's work),
// with the direction fixed and with every effect's direction changing each block;
// the same through a direct-convolution renderer of the same filters for comparison.
// BM_MovingAgainstFixed measures them by turns in one run and reports the ratios.
#include <benchmark/benchmark.h>
#include <phonon.h>

#include <algorithm>
#include <chrono>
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

// The runtime's context and HRTF with kEffects binaural effects, each with its own direction.
class EffectSet {
public:
    EffectSet() {
        IPLContextSettings cs{};
        cs.version = STEAMAUDIO_VERSION;
        iplContextCreate(&cs, &context_);
        IPLAudioSettings as{48000, kFrame};
        IPLHRTFSettings hs{};
        hs.volume = 1.0f;
        iplHRTFCreate(context_, &as, &hs, &hrtf_);
        IPLBinauralEffectSettings es{hrtf_};
        for (auto& e : effects_) iplBinauralEffectCreate(context_, &as, &es, &e);
        iplAudioBufferAllocate(context_, 1, kFrame, &in_);
        iplAudioBufferAllocate(context_, 2, kFrame, &out_);
        const std::vector<float> signal = noise_block(1);
        for (int i = 0; i < kFrame; ++i) in_.data[0][i] = signal[size_t(i)];
    }
    ~EffectSet() {
        iplAudioBufferFree(context_, &in_);
        iplAudioBufferFree(context_, &out_);
        for (auto& e : effects_) iplBinauralEffectRelease(&e);
        iplHRTFRelease(&hrtf_);
        iplContextRelease(&context_);
    }
    EffectSet(const EffectSet&) = delete;
    EffectSet& operator=(const EffectSet&) = delete;

    void render_block(long block, bool moving) {
        for (int v = 0; v < kEffects; ++v) {
            IPLBinauralEffectParams p{direction_of(v, block, moving), IPL_HRTFINTERPOLATION_BILINEAR, 1.0f, hrtf_, nullptr};
            iplBinauralEffectApply(effects_[v], &p, &in_, &out_);
        }
        benchmark::DoNotOptimize(out_.data[0][0]);
    }

private:
    IPLContext context_ = nullptr;
    IPLHRTF hrtf_ = nullptr;
    IPLBinauralEffect effects_[kEffects] = {};
    IPLAudioBuffer in_{}, out_{};
};

// The same through the direct-convolution renderer.
class DirectSet {
public:
    DirectSet() : renderers_(kEffects, phonon_bench::DirectRenderer(kFrame)), signal_(noise_block(1)), left_(kFrame), right_(kFrame) {}

    void render_block(long block, bool moving) {
        for (int v = 0; v < kEffects; ++v) {
            const IPLVector3 d = direction_of(v, block, moving);
            float az, el;
            phonon::direction_angles(d.x, d.y, d.z, az, el);
            renderers_[size_t(v)].render(signal_.data(), az, el, left_.data(), right_.data());
        }
        benchmark::DoNotOptimize(left_[0]);
    }

private:
    std::vector<phonon_bench::DirectRenderer> renderers_;
    std::vector<float> signal_, left_, right_;
};

void BM_PhononEffects(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    EffectSet set;
    long block = 0;
    for (auto _ : state) set.render_block(block++, moving);
}

void BM_DirectConvolution(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    DirectSet set;
    long block = 0;
    for (auto _ : state) set.render_block(block++, moving);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One set of effects (as the Steam backend has) taking turns between holding its directions and
// moving them every block, so that a shared machine's load and the caches fall on both sides of
// each ratio alike. Per iteration: a block that moves to new directions (not timed), kTurns
// blocks holding them, kTurns blocks moving on; the same, shorter, through the direct renderer.
// Counters: medians over the iterations of the microseconds a block and of the ratios.
void BM_MovingAgainstFixed(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    constexpr int kTurns = 8, kDirectTurns = 2;
    EffectSet effects;
    DirectSet direct;
    std::vector<double> us[4], moving_per_fixed, moving_per_direct, fixed_per_direct;
    long block = 0;
    // Microseconds a block over `turns` blocks, held at the current directions or moving on.
    auto time = [&block](auto& set, int turns, bool moving) {
        if (!moving) set.render_block(block, true);
        const auto start = clock::now();
        for (int t = 0; t < turns; ++t) set.render_block(moving ? ++block : block, true);
        return std::chrono::duration<double, std::micro>(clock::now() - start).count() / turns;
    };
    for (auto _ : state) {
        const double run_us[4] = {time(effects, kTurns, false), time(effects, kTurns, true),
                                  time(direct, kDirectTurns, false), time(direct, kDirectTurns, true)};
        for (int i = 0; i < 4; ++i) us[i].push_back(run_us[i]);
        moving_per_fixed.push_back(run_us[1] / run_us[0]);
        moving_per_direct.push_back(run_us[1] / run_us[3]);
        fixed_per_direct.push_back(run_us[0] / run_us[2]);
    }
    state.counters["fixed_us"] = median(us[0]);
    state.counters["moving_us"] = median(us[1]);
    state.counters["direct_fixed_us"] = median(us[2]);
    state.counters["direct_moving_us"] = median(us[3]);
    state.counters["moving_per_fixed"] = median(moving_per_fixed);
    state.counters["moving_per_direct_moving"] = median(moving_per_direct);
    state.counters["fixed_per_direct_fixed"] = median(fixed_per_direct);
}

}  // namespace

BENCHMARK(BM_PhononEffects)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectConvolution)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingAgainstFixed)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
