#include "direct_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "binaural_renderer.h"
#include "hrtf_set.h"
#include "hrtf_table.h"

namespace phonon_bench {

namespace {
// Past samples kept in front of each delay line. They must cover the 48-sample delay cap,
// kDelayLatency and the earlier half of the interpolation kernel.
constexpr int kHistory = 64;
}

DirectRenderer::DirectRenderer(int frame_size)
    : frame_(frame_size), taps_(phonon::table::kTaps), input_(size_t(frame_size + taps_ - 1)), old_(size_t(frame_size)),
      fade_(size_t(frame_size)) {
    for (int i = 0; i < frame_; ++i) fade_[size_t(i)] = float(0.5 - 0.5 * std::cos(3.14159265358979323846 * i / frame_));
    for (int e = 0; e < 2; ++e) {
        cur_[e].assign(size_t(taps_), 0.0f);
        next_[e].assign(size_t(taps_), 0.0f);
        y_[e].assign(size_t(frame_), 0.0f);
        line_[e].assign(size_t(kHistory + frame_), 0.0f);
    }
}

// Writes only the next_ set, leaving cur_ intact for the crossfade.
void DirectRenderer::choose(float azimuth, float elevation) {
    phonon::DirectionBlend b;
    phonon::blend_for(azimuth, elevation, true, b);
    for (int ear = 0; ear < 2; ++ear) {
        std::fill(next_[ear].begin(), next_[ear].end(), 0.0f);
        float d = 0;
        for (int i = 0; i < b.count; ++i) {
            // Filters lie in left, right pairs: index 5 for ear 1 starts at (5 * 2 + 1) * taps_,
            // the twelfth filter.
            const float* t = phonon::table::kFilters + (size_t(b.index[i]) * 2 + size_t(ear)) * size_t(taps_);
            for (int k = 0; k < taps_; ++k) next_[ear][size_t(k)] += b.weight[i] * t[k];
            d += b.weight[i] * phonon::table::kDelays[b.index[i] * 2 + ear];
        }
        next_delay_[ear] = std::min(d, 48.0f);
    }
}

void DirectRenderer::convolve(const std::vector<float>& h, float* out) const {
    // Tap-outer loop order: the inner loop over output samples vectorises.
    const float* x = input_.data() + taps_ - 1;
    std::fill(out, out + frame_, 0.0f);
    for (int k = 0; k < taps_; ++k) {
        const float c = h[size_t(k)];
        const float* s = x - k;
        for (int i = 0; i < frame_; ++i) out[i] += c * s[i];
    }
}

void DirectRenderer::delay_ear(int ear, float from, float to, const float* in, float* out) {
    float* line = line_[ear].data();
    std::memcpy(line + kHistory, in, sizeof(float) * size_t(frame_));
    const int taps = phonon::table::kKernelTaps, phases = phonon::table::kKernelPhases;
    const float step = (to - from) / float(frame_);
    for (int i = 0; i < frame_; ++i) {
        // Starts one step past from, which the previous block's last sample already used, and ends
        // on to exactly, so rounding leaves no jump between blocks. The added latency makes room
        // for the kernel's later taps, which at zero delay would reach beyond the line.
        const float d = (i + 1 == frame_ ? to : from + step * float(i + 1)) + float(phonon::kDelayLatency);
        const float pos = float(kHistory + i) - d;
        int base = int(std::floor(pos));
        int phase = int(std::lround((pos - float(base)) * float(phases)));
        // A fraction that rounds up to a whole sample becomes phase 0 of the next one, which keeps
        // the kernel index in range.
        if (phase == phases) phase = 0, ++base;
        const float* k = phonon::table::kDelayKernel + size_t(phase) * size_t(taps);
        const float* s = line + base - (taps / 2 - 1);
        float acc = 0;
        for (int j = 0; j < taps; ++j) acc += k[j] * s[j];
        out[i] = acc;
    }
    // Keeps the newest kHistory samples for the next block. memmove is needed because the ranges
    // overlap when a frame is shorter than that.
    std::memmove(line, line + frame_, sizeof(float) * size_t(kHistory));
}

void DirectRenderer::render(const float* in, float azimuth, float elevation, float* out_left, float* out_right) {
    std::memmove(input_.data(), input_.data() + frame_, sizeof(float) * size_t(taps_ - 1));
    std::memcpy(input_.data() + taps_ - 1, in, sizeof(float) * size_t(frame_));
    const bool first = !has_filters_;
    const bool change = first || azimuth != azimuth_ || elevation != elevation_;
    float old_delay[2] = {delay_[0], delay_[1]};
    if (change) {
        choose(azimuth, elevation);
        azimuth_ = azimuth;
        elevation_ = elevation;
    }
    for (int ear = 0; ear < 2; ++ear) {
        convolve(change ? next_[ear] : cur_[ear], y_[ear].data());
        if (change && !first) {
            convolve(cur_[ear], old_.data());
            for (int i = 0; i < frame_; ++i) {
                y_[ear][size_t(i)] = old_[size_t(i)] + fade_[size_t(i)] * (y_[ear][size_t(i)] - old_[size_t(i)]);
            }
        }
        if (change) {
            std::swap(cur_[ear], next_[ear]);
            if (first) old_delay[ear] = next_delay_[ear];
            delay_[ear] = next_delay_[ear];
        }
    }
    has_filters_ = true;
    delay_ear(0, old_delay[0], delay_[0], y_[0].data(), out_left);
    delay_ear(1, old_delay[1], delay_[1], y_[1].data(), out_right);
}

}  // namespace phonon_bench
