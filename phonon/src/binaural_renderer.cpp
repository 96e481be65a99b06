#include "binaural_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hrtf_table.h"

namespace phonon {

namespace {
// Largest delay the lines hold; the measured onsets stay well below it.
constexpr float kMaxDelay = 48.0f;
constexpr int kHistory = 64;  // >= kMaxDelay + kDelayLatency + 8 taps to the left
}  // namespace

bool BinauralRenderer::init(int frame_size, int taps, const Allocator& alloc) {
    int n = 8;
    while (n < frame_size + taps - 1) n <<= 1;
    frame_ = frame_size;
    history_ = kHistory;
    keep_ = n - frame_size;
    bool ok = fft_.init(n, alloc) && ifft_.init(n, alloc);
    stride_ = (n / 2 + 1 + 3) & ~3;
    for (int i = 0; i < 2; ++i) {
        ok = ok && (x_re_[i] = alloc.floats(size_t(stride_))) && (x_im_[i] = alloc.floats(size_t(stride_)));
        ok = ok && (input_[i] = alloc.floats(size_t(n)));
        ok = ok && (line_[i] = alloc.floats(size_t(history_ + frame_)));
    }
    for (int i = 0; i < 4; ++i)
        ok = ok && (cur_[i] = alloc.floats(size_t(stride_))) && (next_[i] = alloc.floats(size_t(stride_)));
    ok = ok && (z_re_ = alloc.floats(size_t(n))) && (z_im_ = alloc.floats(size_t(n)));
    ok = ok && (o_re_ = alloc.floats(size_t(n))) && (o_im_ = alloc.floats(size_t(n)));
    if (!ok) release(alloc);
    return ok;
}

void BinauralRenderer::release(const Allocator& alloc) {
    fft_.release(alloc);
    ifft_.release(alloc);
    for (int i = 0; i < 2; ++i) {
        alloc.release(x_re_[i]);
        alloc.release(x_im_[i]);
        alloc.release(input_[i]);
        alloc.release(line_[i]);
        x_re_[i] = x_im_[i] = input_[i] = line_[i] = nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        alloc.release(cur_[i]);
        alloc.release(next_[i]);
        cur_[i] = next_[i] = nullptr;
    }
    for (float** p : {&z_re_, &z_im_, &o_re_, &o_im_}) {
        alloc.release(*p);
        *p = nullptr;
    }
}

void BinauralRenderer::reset() {
    for (int i = 0; i < 2; ++i) {
        std::memset(input_[i], 0, sizeof(float) * size_t(fft_.size()));
        std::memset(line_[i], 0, sizeof(float) * size_t(history_ + frame_));
    }
    has_filters_ = false;
}

void BinauralRenderer::choose_filters(const FilterTarget& t) {
    DirectionBlend blend;
    blend_for(t.azimuth, t.elevation, t.bilinear, blend);
    const HrtfSet& h = *t.hrtf;
    const int bins = fft_.bins();
    const float b = t.spatial_blend;
    for (int ear = 0; ear < 2; ++ear) {
        float* re = next_[2 * ear];
        float* im = next_[2 * ear + 1];
        // Away from full spatialisation the filters move toward a flat, zero-phase response.
        const float flat = (1.0f - b) / float(fft_.size());
        for (int k = 0; k < bins; ++k) {
            re[k] = flat;
            im[k] = 0.0f;
        }
        float d = 0.0f, p = 0.0f;
        for (int i = 0; i < blend.count; ++i) {
            const float w = blend.weight[i] * b;
            const float* s = h.spectrum(blend.index[i], ear);
            for (int k = 0; k < bins; ++k) {
                re[k] += w * s[k];
                im[k] += w * s[stride_ + k];
            }
            d += w * h.delay(blend.index[i], ear);
            p += blend.weight[i] * h.peak(blend.index[i], ear);
        }
        next_delay_[ear] = std::min(std::max(d, 0.0f), kMaxDelay);
        peak_[ear] = p;
    }
}

void BinauralRenderer::convolve(float* const* f, float* zr, float* zi) {
    const int n = fft_.size();
    const int half = n / 2;
    const float *xlr = x_re_[0], *xli = x_im_[0], *xrr = x_re_[1], *xri = x_im_[1];
    const float *flr = f[0], *fli = f[1], *frr = f[2], *fri = f[3];
    // Both ears in one complex inverse: z = yL + i yR, built from their half spectra.
    for (int k = 0; k <= half; ++k) {
        const float lr = xlr[k] * flr[k] - xli[k] * fli[k];
        const float li = xlr[k] * fli[k] + xli[k] * flr[k];
        const float rr = xrr[k] * frr[k] - xri[k] * fri[k];
        const float ri = xrr[k] * fri[k] + xri[k] * frr[k];
        zr[k] = lr - ri;
        zi[k] = li + rr;
        if (k > 0 && k < half) {
            zr[n - k] = lr + ri;
            zi[n - k] = rr - li;
        }
    }
    ifft_.inverse(zr, zi);
}

void BinauralRenderer::delay_ear(int ear, float from, float to, float* out) {
    float* line = line_[ear];
    const int taps = table::kKernelTaps;
    const int phases = table::kKernelPhases;
    const float step = (to - from) / float(frame_);
    for (int i = 0; i < frame_; ++i) {
        const float d = (i + 1 == frame_ ? to : from + step * float(i + 1)) + float(kDelayLatency);
        const float pos = float(history_ + i) - d;  // fractional read position in the line
        int base = int(std::floor(pos));
        int phase = int(std::lround((pos - float(base)) * float(phases)));
        if (phase == phases) {
            phase = 0;
            ++base;
        }
        const float* k = table::kDelayKernel + size_t(phase) * size_t(taps);
        const float* s = line + base - (taps / 2 - 1);
        float acc = 0.0f;
        for (int j = 0; j < taps; ++j) acc += k[j] * s[j];
        out[i] = acc;
    }
    std::memmove(line, line + frame_, sizeof(float) * size_t(history_));
}

void BinauralRenderer::render(const float* in_left, const float* in_right, const FilterTarget& target,
                              float* out_left, float* out_right) {
    const int n = fft_.size();
    const bool first = !has_filters_;
    const bool change = first || !(target == target_);
    float old_delay[2] = {delay_[0], delay_[1]};
    if (change) {
        choose_filters(target);
        target_ = target;
    }
    // Overlap-save: each transform covers the earlier input the filters still reach, so the
    // old and the new filters both give their complete output for this block.
    const float* in[2] = {in_left, in_right};
    for (int ear = 0; ear < 2; ++ear) {
        std::memmove(input_[ear], input_[ear] + frame_, sizeof(float) * size_t(keep_));
        std::memcpy(input_[ear] + keep_, in[ear], sizeof(float) * size_t(frame_));
    }
    fft_.forward(input_[0], n, x_re_[0], x_im_[0]);
    if (in_right != in_left) {
        fft_.forward(input_[1], n, x_re_[1], x_im_[1]);
    } else {
        std::memcpy(x_re_[1], x_re_[0], sizeof(float) * size_t(stride_));
        std::memcpy(x_im_[1], x_im_[0], sizeof(float) * size_t(stride_));
    }
    const bool crossfade = change && !first;
    convolve(change ? next_ : cur_, z_re_, z_im_);
    float* y[2] = {z_re_ + keep_, z_im_ + keep_};  // the block's output: the last frame_ samples
    if (crossfade) {
        convolve(cur_, o_re_, o_im_);
        const float* old[2] = {o_re_ + keep_, o_im_ + keep_};
        const float step = 1.0f / float(frame_);
        for (int ear = 0; ear < 2; ++ear)
            for (int i = 0; i < frame_; ++i) {
                const float w = float(i + 1) * step;
                y[ear][i] = old[ear][i] + w * (y[ear][i] - old[ear][i]);
            }
    }
    if (change) {
        for (int i = 0; i < 4; ++i) std::swap(cur_[i], next_[i]);
        if (first) old_delay[0] = next_delay_[0], old_delay[1] = next_delay_[1];
        delay_[0] = next_delay_[0];
        delay_[1] = next_delay_[1];
        has_filters_ = true;
    }
    for (int ear = 0; ear < 2; ++ear) std::memcpy(line_[ear] + history_, y[ear], sizeof(float) * size_t(frame_));
    delay_ear(0, old_delay[0], delay_[0], out_left);
    delay_ear(1, old_delay[1], delay_[1], out_right);
}

}  // namespace phonon
