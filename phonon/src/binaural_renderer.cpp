#include "binaural_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "hrtf_table.h"
#include "simd_complex.h"

namespace phonon {

namespace {
// Largest delay the lines hold; the measured onsets stay well below it.
constexpr float kMaxDelay = 48.0f;
constexpr int kHistory = 64;  // >= kMaxDelay + kDelayLatency + 8 taps to the left
}  // namespace

bool BinauralRenderer::init(int frame_size, int taps, const Allocator& alloc) {
    int n = 32;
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
    // Four spare floats: the mirrored store of bin 0 lands one past the transform's end.
    ok = ok && (z_re_ = alloc.floats(size_t(n + 4))) && (z_im_ = alloc.floats(size_t(n + 4)));
    ok = ok && (o_re_ = alloc.floats(size_t(n + 4))) && (o_im_ = alloc.floats(size_t(n + 4)));
    ok = ok && table::kKernelTaps == 16;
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
    const float b = t.spatial_blend;
    for (int ear = 0; ear < 2; ++ear) {
        float* re = next_[2 * ear];
        float* im = next_[2 * ear + 1];
        // All (up to four) measured directions in one pass; missing ones weigh 0 and repeat
        // the first, which is in cache already.
        const float* src[4];
        __m128 w[4];
        float d = 0.0f, p = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const bool used = i < blend.count;
            src[i] = h.spectrum(blend.index[used ? i : 0], ear);
            w[i] = _mm_set1_ps(used ? blend.weight[i] * b : 0.0f);
            if (!used) continue;
            d += blend.weight[i] * b * h.delay(blend.index[i], ear);
            p += blend.weight[i] * h.peak(blend.index[i], ear);
        }
        // Away from full spatialisation the filters move toward a flat, zero-phase response.
        const __m128 flat = _mm_set1_ps((1.0f - b) / float(fft_.size()));
        for (int part = 0; part < 2; ++part) {
            float* dst = part ? im : re;
            const int off = part ? stride_ : 0;
            for (int k = 0; k < stride_; k += 4) {
                __m128 acc = part ? _mm_setzero_ps() : flat;
                acc = _mm_add_ps(acc, _mm_mul_ps(w[0], _mm_load_ps(src[0] + off + k)));
                acc = _mm_add_ps(acc, _mm_mul_ps(w[1], _mm_load_ps(src[1] + off + k)));
                acc = _mm_add_ps(acc, _mm_mul_ps(w[2], _mm_load_ps(src[2] + off + k)));
                acc = _mm_add_ps(acc, _mm_mul_ps(w[3], _mm_load_ps(src[3] + off + k)));
                _mm_store_ps(dst + k, acc);
            }
        }
        next_delay_[ear] = std::min(std::max(d, 0.0f), kMaxDelay);
        peak_[ear] = p;
    }
}

void BinauralRenderer::convolve(float* const* f, float* zr, float* zi) {
    const int n = fft_.size();
    const int half = n / 2;
    const float *xlr = x_re_[0], *xli = x_im_[0], *xrr = x_r_[0], *xri = x_r_[1];
    const float *flr = f[0], *fli = f[1], *frr = f[2], *fri = f[3];
    // Both ears in one complex inverse: z = yL + i yR. Bin k gives z[k] directly and, by the
    // symmetry of real signals' spectra, z[n - k] too (stored in reverse order below).
    for (int k = 0; k < half; k += 4) {
        const __m128 a_r = _mm_load_ps(xlr + k), a_i = _mm_load_ps(xli + k);
        const __m128 b_r = _mm_load_ps(flr + k), b_i = _mm_load_ps(fli + k);
        const __m128 c_r = _mm_load_ps(xrr + k), c_i = _mm_load_ps(xri + k);
        const __m128 d_r = _mm_load_ps(frr + k), d_i = _mm_load_ps(fri + k);
        __m128 lr, li, rr, ri;
        complex_multiply(a_r, a_i, b_r, b_i, lr, li);
        complex_multiply(c_r, c_i, d_r, d_i, rr, ri);
        _mm_store_ps(zr + k, _mm_sub_ps(lr, ri));
        _mm_store_ps(zi + k, _mm_add_ps(li, rr));
        // Bins k .. k+3 mirror to n-k .. n-k-3: reversed, stored at n-k-3 (bin 0 lands on n, a
        // spare slot past the transform's end).
        const __m128 mr = _mm_add_ps(lr, ri), mi = _mm_sub_ps(rr, li);
        _mm_storeu_ps(zr + (n - k - 3), _mm_shuffle_ps(mr, mr, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_ps(zi + (n - k - 3), _mm_shuffle_ps(mi, mi, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    // Nyquist bin; the loop above stored the mirrored half z[half + 1 .. n - 1] already.
    {
        const int k = half;
        const float lr = xlr[k] * flr[k] - xli[k] * fli[k], li = xlr[k] * fli[k] + xli[k] * flr[k];
        const float rr = xrr[k] * frr[k] - xri[k] * fri[k], ri = xrr[k] * fri[k] + xri[k] * frr[k];
        zr[k] = lr - ri;
        zi[k] = li + rr;
    }
    ifft_.inverse_to_bitreversed(zr, zi);
}

namespace {
// Sum of 16 products: the interpolator's taps against 16 neighbouring samples.
inline float dot16(const float* k, const float* s) {
    __m128 acc = _mm_mul_ps(_mm_loadu_ps(k), _mm_loadu_ps(s));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(k + 4), _mm_loadu_ps(s + 4)));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(k + 8), _mm_loadu_ps(s + 8)));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(k + 12), _mm_loadu_ps(s + 12)));
    acc = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
    acc = _mm_add_ss(acc, _mm_shuffle_ps(acc, acc, 1));
    return _mm_cvtss_f32(acc);
}
}  // namespace

void BinauralRenderer::delay_ear(int ear, float from, float to, float* out) {
    float* line = line_[ear];
    constexpr int kTaps = 16;  // the table's interpolator width; checked in init()
    const int phases = table::kKernelPhases;
    const int left = kTaps / 2 - 1;
    if (from == to) {
        // A fixed delay: one interpolator row for the whole block, run as a plain FIR.
        const float pos = float(history_) - (to + float(kDelayLatency));
        int base = int(pos);  // pos > 0: truncation is floor
        int phase = int((pos - float(base)) * float(phases) + 0.5f);
        if (phase == phases) phase = 0, ++base;
        const float* k = table::kDelayKernel + size_t(phase) * kTaps;
        const float* s = line + base - left;
        int i = 0;
        for (; i + 4 <= frame_; i += 4) {
            __m128 acc = _mm_setzero_ps();
            for (int j = 0; j < kTaps; ++j) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(k[j]), _mm_loadu_ps(s + i + j)));
            _mm_storeu_ps(out + i, acc);
        }
        for (; i < frame_; ++i) {
            float acc = 0.0f;
            for (int j = 0; j < kTaps; ++j) acc += k[j] * s[i + j];
            out[i] = acc;
        }
    } else {
        // A gliding delay: the read point moves a little every sample. Read points are
        // worked out four at a time.
        const float step = (to - from) / float(frame_);
        const __m128 lane = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
        const __m128 scale = _mm_set1_ps(float(phases));
        alignas(16) int bases[4], rows[4];
        int i = 0;
        for (; i + 4 <= frame_; i += 4) {
            const __m128 n = _mm_add_ps(_mm_set1_ps(float(i + 1)), lane);
            const __m128 d = _mm_add_ps(_mm_set1_ps(from + float(kDelayLatency)), _mm_mul_ps(_mm_set1_ps(step), n));
            const __m128 pos = _mm_sub_ps(_mm_add_ps(_mm_set1_ps(float(history_ + i)), lane), d);
            const __m128i base = _mm_cvttps_epi32(pos);
            const __m128 frac = _mm_sub_ps(pos, _mm_cvtepi32_ps(base));
            _mm_store_si128(reinterpret_cast<__m128i*>(bases), base);
            _mm_store_si128(reinterpret_cast<__m128i*>(rows),
                            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(frac, scale), _mm_set1_ps(0.5f))));
            // Four dot products at once: partial sums per output, then one transpose adds them up.
            __m128 acc[4];
            for (int j = 0; j < 4; ++j) {
                int b = bases[j], r = rows[j];
                if (r >= phases) r = 0, ++b;
                const float* k = table::kDelayKernel + size_t(r) * kTaps;
                const float* x = line + b - left;
                __m128 a = _mm_mul_ps(_mm_loadu_ps(k), _mm_loadu_ps(x));
                a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(k + 4), _mm_loadu_ps(x + 4)));
                a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(k + 8), _mm_loadu_ps(x + 8)));
                acc[j] = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(k + 12), _mm_loadu_ps(x + 12)));
            }
            _MM_TRANSPOSE4_PS(acc[0], acc[1], acc[2], acc[3]);
            _mm_storeu_ps(out + i, _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3])));
        }
        for (; i < frame_; ++i) {
            const float pos = float(history_ + i) - (from + step * float(i + 1) + float(kDelayLatency));
            int b = int(pos);
            int r = int((pos - float(b)) * float(phases) + 0.5f);
            if (r >= phases) r = 0, ++b;
            out[i] = dot16(table::kDelayKernel + size_t(r) * kTaps, line + b - left);
        }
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
    // A mono source's right ear reads the left ear's spectrum.
    const bool stereo = in_right != in_left;
    if (stereo) fft_.forward(input_[1], n, x_re_[1], x_im_[1]);
    x_r_[0] = stereo ? x_re_[1] : x_re_[0];
    x_r_[1] = stereo ? x_im_[1] : x_im_[0];
    const bool crossfade = change && !first;
    convolve(change ? next_ : cur_, z_re_, z_im_);
    if (crossfade) convolve(cur_, o_re_, o_im_);
    // The block's output is the transform's last frame_ samples, read from bit-reversed places.
    const int* rev = ifft_.bitrev() + keep_;
    const float* now[2] = {z_re_, z_im_};
    const float* old[2] = {o_re_, o_im_};
    for (int ear = 0; ear < 2; ++ear) {
        float* dst = line_[ear] + history_;
        const float* y = now[ear];
        if (crossfade) {
            const float* o = old[ear];
            const float step = 1.0f / float(frame_);
            for (int i = 0; i < frame_; ++i) {
                const int r = rev[i];
                dst[i] = o[r] + float(i + 1) * step * (y[r] - o[r]);
            }
        } else {
            for (int i = 0; i < frame_; ++i) dst[i] = y[rev[i]];
        }
    }
    if (change) {
        for (int i = 0; i < 4; ++i) std::swap(cur_[i], next_[i]);
        if (first) old_delay[0] = next_delay_[0], old_delay[1] = next_delay_[1];
        delay_[0] = next_delay_[0];
        delay_[1] = next_delay_[1];
        has_filters_ = true;
    }
    delay_ear(0, old_delay[0], delay_[0], out_left);
    delay_ear(1, old_delay[1], delay_[1], out_right);
}

}  // namespace phonon
