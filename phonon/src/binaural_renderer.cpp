#include "binaural_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
// The table's interpolator: rows of 16 (2^4) taps, 2^9 rows a sample (checked in init()).
constexpr int kTaps = 16;
constexpr int kPhaseBits = 9;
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
    ok = ok && (cur_ = alloc.floats(4 * size_t(stride_))) && (next_ = alloc.floats(4 * size_t(stride_)));
    // Four spare floats: the mirrored store of bin 0 lands one past the transform's end.
    ok = ok && (z_re_ = alloc.floats(size_t(n + 4))) && (z_im_ = alloc.floats(size_t(n + 4)));
    // The crossfade's difference spectrum keeps one slot before bin 0 as well.
    ok = ok && (o_re_ = alloc.floats(size_t(n + 8))) && (o_im_ = alloc.floats(size_t(n + 8)));
    ok = ok && (fade_ = alloc.floats(size_t(frame_size)));
    ok = ok && table::kKernelTaps == kTaps && table::kKernelPhases == 1 << kPhaseBits;
    if (!ok) {
        release(alloc);
        return false;
    }
    // The same rise as the one-transform crossfade's weight over the transform's second half.
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frame_size; ++i) fade_[i] = float(0.5 - 0.5 * std::cos(pi * i / frame_size));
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
    for (float** p : {&cur_, &next_, &z_re_, &z_im_, &o_re_, &o_im_, &fade_}) {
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
    // Away from full spatialisation the filters move toward a flat, zero-phase response.
    mix_.flat = (1.0f - b) / float(fft_.size());
    // All (up to four) measured directions; missing ones weigh 0 and repeat the first, which is
    // in cache already.
    for (int i = 0; i < 4; ++i) {
        const bool used = i < blend.count;
        mix_.source[i] = h.spectrum(blend.index[used ? i : 0]);
        mix_.weight[i] = used ? blend.weight[i] * b : 0.0f;
    }
    for (int ear = 0; ear < 2; ++ear) {
        float d = 0.0f, p = 0.0f;
        for (int i = 0; i < blend.count; ++i) {
            d += blend.weight[i] * b * h.delay(blend.index[i], ear);
            p += blend.weight[i] * h.peak(blend.index[i], ear);
        }
        next_delay_[ear] = std::min(std::max(d, 0.0f), kMaxDelay);
        peak_[ear] = p;
    }
}

namespace {
// The mix in registers: each direction's spectra and weight.
struct MixRegisters {
    const float* source[4];
    __m128 weight[4];
    __m128 flat;

    explicit MixRegisters(const FilterMix& m) {
        for (int i = 0; i < 4; ++i) {
            source[i] = m.source[i];
            weight[i] = _mm_set1_ps(m.weight[i]);
        }
        flat = _mm_set1_ps(m.flat);
    }
    // Four floats at `at` of the spectra, blended; `real` (a real part) adds the flat part.
    __m128 blended(int at, bool real) const {
        __m128 acc = real ? flat : _mm_setzero_ps();
        acc = _mm_add_ps(acc, _mm_mul_ps(weight[0], _mm_load_ps(source[0] + at)));
        acc = _mm_add_ps(acc, _mm_mul_ps(weight[1], _mm_load_ps(source[1] + at)));
        acc = _mm_add_ps(acc, _mm_mul_ps(weight[2], _mm_load_ps(source[2] + at)));
        return _mm_add_ps(acc, _mm_mul_ps(weight[3], _mm_load_ps(source[3] + at)));
    }
};
}  // namespace

void BinauralRenderer::blend_filters() {
    const MixRegisters m(mix_);
    for (int at = 0; at < 4 * stride_; at += 4) _mm_store_ps(next_ + at, m.blended(at, !(at & 4)));
}

namespace {
// Both ears' filtered spectra for bins k .. k+3 as one complex signal z = yL + i yR: the bins
// themselves (re, im) and, by the symmetry of real signals' spectra, bins n-k .. n-k-3 (mirror).
struct PackedBins {
    __m128 re, im, mirror_re, mirror_im;
};

inline PackedBins packed_bins(const float* const* x, __m128 b_r, __m128 b_i, __m128 d_r, __m128 d_i, int k) {
    const __m128 a_r = _mm_load_ps(x[0] + k), a_i = _mm_load_ps(x[1] + k);
    const __m128 c_r = _mm_load_ps(x[2] + k), c_i = _mm_load_ps(x[3] + k);
    __m128 lr, li, rr, ri;
    complex_multiply(a_r, a_i, b_r, b_i, lr, li);
    complex_multiply(c_r, c_i, d_r, d_i, rr, ri);
    return {_mm_sub_ps(lr, ri), _mm_add_ps(li, rr), _mm_add_ps(lr, ri), _mm_sub_ps(rr, li)};
}

// f: filters grouped as HrtfSet's spectra.
inline PackedBins packed_bins(const float* const* x, const float* f, int k) {
    const float* g = f + 4 * k;
    return packed_bins(x, _mm_load_ps(g), _mm_load_ps(g + 4), _mm_load_ps(g + 8), _mm_load_ps(g + 12), k);
}

// The same for the Nyquist bin alone (its own mirror): re, im.
// (k is a multiple of 4: the first bin of its group.)
inline void packed_nyquist(const float* const* x, const float* f, int k, float& re, float& im) {
    const float* g = f + 4 * k;
    const float lr = x[0][k] * g[0] - x[1][k] * g[4], li = x[0][k] * g[4] + x[1][k] * g[0];
    const float rr = x[2][k] * g[8] - x[3][k] * g[12], ri = x[2][k] * g[12] + x[3][k] * g[8];
    re = lr - ri;
    im = li + rr;
}

// Stores bins k .. k+3 and their mirrors n-k .. n-k-3: reversed, at n-k-3 (bin 0's mirror lands
// on n, a spare slot past the transform's end).
inline void store_bins(float* zr, float* zi, int n, int k, __m128 re, __m128 im, __m128 mre, __m128 mim) {
    _mm_store_ps(zr + k, re);
    _mm_store_ps(zi + k, im);
    _mm_storeu_ps(zr + (n - k - 3), _mm_shuffle_ps(mre, mre, _MM_SHUFFLE(0, 1, 2, 3)));
    _mm_storeu_ps(zi + (n - k - 3), _mm_shuffle_ps(mim, mim, _MM_SHUFFLE(0, 1, 2, 3)));
}
}  // namespace

void BinauralRenderer::convolve(const float* f, float* zr, float* zi) {
    const int n = fft_.size();
    const int half = n / 2;
    const float* x[4] = {x_re_[0], x_im_[0], x_r_[0], x_r_[1]};
    // Both ears in one complex inverse.
    for (int k = 0; k < half; k += 4) {
        const PackedBins p = packed_bins(x, f, k);
        store_bins(zr, zi, n, k, p.re, p.im, p.mirror_re, p.mirror_im);
    }
    packed_nyquist(x, f, half, zr[half], zi[half]);
    ifft_.inverse_to_bitreversed(zr, zi);
}

void BinauralRenderer::convolve_crossfade(const float* from, float* to) {
    const int n = fft_.size();
    const int half = n / 2;
    const float* x[4] = {x_re_[0], x_im_[0], x_r_[0], x_r_[1]};
    float* zr = z_re_;
    float* zi = z_im_;
    float* dr = o_re_ + 4;  // new minus old, with a slot for bin -1 in front
    float* di = o_im_ + 4;
    const __m128 halve = _mm_set1_ps(0.5f);
    const MixRegisters m(mix_);
    // The new filters are blended here, as they are used (and kept for the blocks to come).
    // z gets the mean of the two filters' outputs, d their difference.
    for (int k = 0; k < half; k += 4) {
        __m128 f[4];
        for (int array = 0; array < 4; ++array) {
            f[array] = m.blended(4 * k + 4 * array, !(array & 1));
            _mm_store_ps(to + 4 * k + 4 * array, f[array]);
        }
        const PackedBins a = packed_bins(x, from, k);
        const PackedBins b = packed_bins(x, f[0], f[1], f[2], f[3], k);
        store_bins(zr, zi, n, k, _mm_mul_ps(halve, _mm_add_ps(a.re, b.re)), _mm_mul_ps(halve, _mm_add_ps(a.im, b.im)),
                   _mm_mul_ps(halve, _mm_add_ps(a.mirror_re, b.mirror_re)),
                   _mm_mul_ps(halve, _mm_add_ps(a.mirror_im, b.mirror_im)));
        store_bins(dr, di, n, k, _mm_sub_ps(b.re, a.re), _mm_sub_ps(b.im, a.im), _mm_sub_ps(b.mirror_re, a.mirror_re),
                   _mm_sub_ps(b.mirror_im, a.mirror_im));
    }
    for (int array = 0; array < 4; ++array) {
        float v = (array & 1) ? 0.0f : mix_.flat;
        for (int i = 0; i < 4; ++i) v += mix_.weight[i] * mix_.source[i][4 * half + 4 * array];
        to[4 * half + 4 * array] = v;
    }
    float ar, ai, br, bi;
    packed_nyquist(x, from, half, ar, ai);
    packed_nyquist(x, to, half, br, bi);
    zr[half] = 0.5f * (ar + br);
    zi[half] = 0.5f * (ai + bi);
    dr[half] = br - ar;
    di[half] = bi - ai;
    // The spectrum is circular: bin -1 is bin n-1, bin n is bin 0.
    dr[-1] = dr[n - 1];
    di[-1] = di[n - 1];
    dr[n] = dr[0];
    di[n] = di[0];
    // Weighting the time signal by w(m) = (1 + cos(2 pi m / n)) / 2 takes d to d/2 + (d[k-1] + d[k+1]) / 4;
    // with the mean already in z, a quarter of each neighbour remains.
    const __m128 quarter = _mm_set1_ps(0.25f);
    for (int k = 0; k < n; k += 4) {
        const __m128 nr = _mm_add_ps(_mm_loadu_ps(dr + k - 1), _mm_loadu_ps(dr + k + 1));
        const __m128 ni = _mm_add_ps(_mm_loadu_ps(di + k - 1), _mm_loadu_ps(di + k + 1));
        _mm_store_ps(zr + k, _mm_add_ps(_mm_load_ps(zr + k), _mm_mul_ps(quarter, nr)));
        _mm_store_ps(zi + k, _mm_add_ps(_mm_load_ps(zi + k), _mm_mul_ps(quarter, ni)));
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
        // A gliding delay: the read point moves a little every sample. It is kept in fixed point,
        // in interpolator rows with 32 bits of fraction, so each sample's row and base come from
        // one addition; rounding to the nearest row carries into the base by itself.
        const double step = (double(to) - double(from)) / double(frame_);
        const double first = double(history_) - (double(from) + double(kDelayLatency) + step);
        const double unit = double(phases) * 4294967296.0;
        int64_t q = int64_t(first * unit + 2147483648.0);
        const int64_t dq = int64_t((1.0 - step) * unit);
        // q's bits from 32 up count rows, from 32 + kPhaseBits up whole samples; shifted by 28
        // instead, the row bits give the row's offset in the table (16 floats a row) at once.
        const int64_t row_offset_mask = int64_t(phases - 1) << 4;
        int i = 0;
        for (; i + 4 <= frame_; i += 4) {
            // Four dot products at once: partial sums per output, then one transpose adds them up.
            __m128 acc[4];
            for (int j = 0; j < 4; ++j, q += dq) {
                const float* k = table::kDelayKernel + ((q >> 28) & row_offset_mask);
                const float* x = line + (q >> (32 + kPhaseBits)) - left;
                __m128 a = _mm_mul_ps(_mm_load_ps(k), _mm_loadu_ps(x));
                a = _mm_add_ps(a, _mm_mul_ps(_mm_load_ps(k + 4), _mm_loadu_ps(x + 4)));
                a = _mm_add_ps(a, _mm_mul_ps(_mm_load_ps(k + 8), _mm_loadu_ps(x + 8)));
                acc[j] = _mm_add_ps(a, _mm_mul_ps(_mm_load_ps(k + 12), _mm_loadu_ps(x + 12)));
            }
            _MM_TRANSPOSE4_PS(acc[0], acc[1], acc[2], acc[3]);
            _mm_storeu_ps(out + i, _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3])));
        }
        for (; i < frame_; ++i, q += dq) {
            out[i] = dot16(table::kDelayKernel + ((q >> 28) & row_offset_mask), line + (q >> (32 + kPhaseBits)) - left);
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
    const bool crossfade = change && !first;
    // With the block filling the transform's second half, the crossfade's weight is a single
    // cosine over the transform and the crossfade costs one inverse transform; otherwise the
    // old filters' output is rendered too and faded out in time.
    const bool one_transform = crossfade && keep_ == frame_;
    const bool two_transforms = crossfade && !one_transform;
    if (change && !one_transform) blend_filters();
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
    if (one_transform)
        convolve_crossfade(cur_, next_);
    else
        convolve(change ? next_ : cur_, z_re_, z_im_);
    if (two_transforms) convolve(cur_, o_re_, o_im_);
    // The block's output is the transform's last frame_ samples, read from bit-reversed places.
    const int* rev = ifft_.bitrev() + keep_;
    const float* now[2] = {z_re_, z_im_};
    const float* old[2] = {o_re_, o_im_};
    for (int ear = 0; ear < 2; ++ear) {
        float* dst = line_[ear] + history_;
        const float* y = now[ear];
        if (two_transforms) {
            const float* o = old[ear];
            for (int i = 0; i < frame_; ++i) {
                const int r = rev[i];
                dst[i] = o[r] + fade_[i] * (y[r] - o[r]);
            }
        } else {
            for (int i = 0; i < frame_; ++i) dst[i] = y[rev[i]];
        }
    }
    if (change) {
        std::swap(cur_, next_);
        if (first) old_delay[0] = next_delay_[0], old_delay[1] = next_delay_[1];
        delay_[0] = next_delay_[0];
        delay_[1] = next_delay_[1];
        has_filters_ = true;
    }
    delay_ear(0, old_delay[0], delay_[0], out_left);
    delay_ear(1, old_delay[1], delay_[1], out_right);
}

}  // namespace phonon
