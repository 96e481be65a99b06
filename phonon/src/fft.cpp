#include "fft.h"

#include <emmintrin.h>

#include <cmath>

namespace phonon {

namespace {
const double kTwoPi = 6.283185307179586476925286766559;
}

bool ComplexFft::init(int n, const Allocator& alloc) {
    if (n < 4 || (n & (n - 1))) return false;
    n_ = n;
    tw_re_ = alloc.floats(size_t(n));
    tw_im_ = alloc.floats(size_t(n));
    swaps_ = static_cast<int*>(alloc.allocate(sizeof(int) * size_t(n)));
    if (!tw_re_ || !tw_im_ || !swaps_) {
        release(alloc);
        return false;
    }
    for (int h = 1; h < n; h <<= 1)
        for (int j = 0; j < h; ++j) {
            const double a = -kTwoPi * j / (2.0 * h);
            tw_re_[h + j] = float(std::cos(a));
            tw_im_[h + j] = float(std::sin(a));
        }
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    swap_count_ = 0;
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        if (i < r) {
            swaps_[swap_count_++] = i;
            swaps_[swap_count_++] = r;
        }
    }
    return true;
}

void ComplexFft::release(const Allocator& alloc) {
    alloc.release(tw_re_);
    alloc.release(tw_im_);
    alloc.release(swaps_);
    tw_re_ = tw_im_ = nullptr;
    swaps_ = nullptr;
    n_ = 0;
}

void ComplexFft::forward(float* re, float* im) const {
    const int n = n_;
    for (int s = 0; s < swap_count_; s += 2) {
        const int i = swaps_[s], j = swaps_[s + 1];
        float t = re[i];
        re[i] = re[j];
        re[j] = t;
        t = im[i];
        im[i] = im[j];
        im[j] = t;
    }
    // Spans 2 and 4 together: twiddles are 1 and -i.
    for (int i = 0; i < n; i += 4) {
        const float a0r = re[i] + re[i + 1], a0i = im[i] + im[i + 1];
        const float a1r = re[i] - re[i + 1], a1i = im[i] - im[i + 1];
        const float a2r = re[i + 2] + re[i + 3], a2i = im[i + 2] + im[i + 3];
        const float a3r = re[i + 2] - re[i + 3], a3i = im[i + 2] - im[i + 3];
        re[i] = a0r + a2r;
        im[i] = a0i + a2i;
        re[i + 2] = a0r - a2r;
        im[i + 2] = a0i - a2i;
        // a3 * (-i) = (a3i, -a3r)
        re[i + 1] = a1r + a3i;
        im[i + 1] = a1i - a3r;
        re[i + 3] = a1r - a3i;
        im[i + 3] = a1i + a3r;
    }
    int h = 4;
    // Two radix-2 stages (half-sizes h and 2h) per pass over the data.
    for (; 4 * h <= n; h <<= 2) {
        const float* w1r = tw_re_ + h;
        const float* w1i = tw_im_ + h;
        const float* w2r = tw_re_ + 2 * h;
        const float* w2i = tw_im_ + 2 * h;
        for (int i = 0; i < n; i += 4 * h) {
            float* ar = re + i;
            float* ai = im + i;
            for (int j = 0; j < h; j += 4) {
                const __m128 t1r = _mm_load_ps(w1r + j), t1i = _mm_load_ps(w1i + j);
                const __m128 t2r = _mm_load_ps(w2r + j), t2i = _mm_load_ps(w2i + j);
                const __m128 a_r = _mm_load_ps(ar + j), a_i = _mm_load_ps(ai + j);
                __m128 b_r = _mm_load_ps(ar + h + j), b_i = _mm_load_ps(ai + h + j);
                const __m128 c_r = _mm_load_ps(ar + 2 * h + j), c_i = _mm_load_ps(ai + 2 * h + j);
                __m128 d_r = _mm_load_ps(ar + 3 * h + j), d_i = _mm_load_ps(ai + 3 * h + j);
                // First stage: (a, b) and (c, d) with twiddle t1.
                __m128 x_r = _mm_sub_ps(_mm_mul_ps(b_r, t1r), _mm_mul_ps(b_i, t1i));
                __m128 x_i = _mm_add_ps(_mm_mul_ps(b_r, t1i), _mm_mul_ps(b_i, t1r));
                b_r = x_r;
                b_i = x_i;
                x_r = _mm_sub_ps(_mm_mul_ps(d_r, t1r), _mm_mul_ps(d_i, t1i));
                x_i = _mm_add_ps(_mm_mul_ps(d_r, t1i), _mm_mul_ps(d_i, t1r));
                d_r = x_r;
                d_i = x_i;
                const __m128 p_r = _mm_add_ps(a_r, b_r), p_i = _mm_add_ps(a_i, b_i);  // A'
                const __m128 q_r = _mm_sub_ps(a_r, b_r), q_i = _mm_sub_ps(a_i, b_i);  // B'
                const __m128 u_r = _mm_add_ps(c_r, d_r), u_i = _mm_add_ps(c_i, d_i);  // C'
                const __m128 v_r = _mm_sub_ps(c_r, d_r), v_i = _mm_sub_ps(c_i, d_i);  // D'
                // Second stage: (A', C') with t2, (B', D') with -i t2.
                const __m128 e_r = _mm_sub_ps(_mm_mul_ps(u_r, t2r), _mm_mul_ps(u_i, t2i));
                const __m128 e_i = _mm_add_ps(_mm_mul_ps(u_r, t2i), _mm_mul_ps(u_i, t2r));
                const __m128 g_r = _mm_sub_ps(_mm_mul_ps(v_r, t2r), _mm_mul_ps(v_i, t2i));
                const __m128 g_i = _mm_add_ps(_mm_mul_ps(v_r, t2i), _mm_mul_ps(v_i, t2r));
                // (-i) * g = (g_i, -g_r)
                _mm_store_ps(ar + j, _mm_add_ps(p_r, e_r));
                _mm_store_ps(ai + j, _mm_add_ps(p_i, e_i));
                _mm_store_ps(ar + 2 * h + j, _mm_sub_ps(p_r, e_r));
                _mm_store_ps(ai + 2 * h + j, _mm_sub_ps(p_i, e_i));
                _mm_store_ps(ar + h + j, _mm_add_ps(q_r, g_i));
                _mm_store_ps(ai + h + j, _mm_sub_ps(q_i, g_r));
                _mm_store_ps(ar + 3 * h + j, _mm_sub_ps(q_r, g_i));
                _mm_store_ps(ai + 3 * h + j, _mm_add_ps(q_i, g_r));
            }
        }
    }
    // A last single stage when the count of stages is odd.
    for (; h < n; h <<= 1) {
        const float* wr = tw_re_ + h;
        const float* wi = tw_im_ + h;
        for (int i = 0; i < n; i += 2 * h) {
            float* ar = re + i;
            float* ai = im + i;
            float* br = ar + h;
            float* bi = ai + h;
            for (int j = 0; j < h; j += 4) {
                const __m128 w_r = _mm_load_ps(wr + j), w_i = _mm_load_ps(wi + j);
                const __m128 x_r = _mm_load_ps(br + j), x_i = _mm_load_ps(bi + j);
                const __m128 v_r = _mm_sub_ps(_mm_mul_ps(x_r, w_r), _mm_mul_ps(x_i, w_i));
                const __m128 v_i = _mm_add_ps(_mm_mul_ps(x_r, w_i), _mm_mul_ps(x_i, w_r));
                const __m128 u_r = _mm_load_ps(ar + j), u_i = _mm_load_ps(ai + j);
                _mm_store_ps(ar + j, _mm_add_ps(u_r, v_r));
                _mm_store_ps(ai + j, _mm_add_ps(u_i, v_i));
                _mm_store_ps(br + j, _mm_sub_ps(u_r, v_r));
                _mm_store_ps(bi + j, _mm_sub_ps(u_i, v_i));
            }
        }
    }
}

bool RealFft::init(int n, const Allocator& alloc) {
    if (n < 8 || (n & (n - 1))) return false;
    n_ = n;
    const int m = n / 2;
    work_re_ = alloc.floats(size_t(m));
    work_im_ = alloc.floats(size_t(m));
    cos_ = alloc.floats(size_t(m + 1));
    sin_ = alloc.floats(size_t(m + 1));
    if (!work_re_ || !work_im_ || !cos_ || !sin_ || !half_.init(m, alloc)) {
        release(alloc);
        return false;
    }
    for (int k = 0; k <= m; ++k) {
        cos_[k] = float(std::cos(kTwoPi * k / n));
        sin_[k] = float(std::sin(kTwoPi * k / n));
    }
    return true;
}

void RealFft::release(const Allocator& alloc) {
    half_.release(alloc);
    alloc.release(work_re_);
    alloc.release(work_im_);
    alloc.release(cos_);
    alloc.release(sin_);
    work_re_ = work_im_ = cos_ = sin_ = nullptr;
    n_ = 0;
}

void RealFft::forward(const float* x, int count, float* out_re, float* out_im) const {
    const int m = n_ / 2;
    if (count > n_) count = n_;
    // Even samples into the real part, odd into the imaginary part.
    int pairs = count / 2;
    for (int i = 0; i < pairs; ++i) {
        work_re_[i] = x[2 * i];
        work_im_[i] = x[2 * i + 1];
    }
    int next = pairs;
    if (count & 1) {
        work_re_[next] = x[count - 1];
        work_im_[next] = 0.0f;
        ++next;
    }
    for (int i = next; i < m; ++i) work_re_[i] = work_im_[i] = 0.0f;
    half_.forward(work_re_, work_im_);
    // Untangle the even and odd halves: X[k] = E[k] + W^k O[k].
    for (int k = 0; k <= m; ++k) {
        const int a = k == m ? 0 : k;
        const int b = k == 0 ? 0 : m - k;
        const float zr = work_re_[a], zi = work_im_[a];
        const float cr = work_re_[b], ci = -work_im_[b];  // conj(Z[m - k])
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const float dr = zr - cr, di = zi - ci;
        const float orr = 0.5f * di, oi = -0.5f * dr;  // (Z - conj) / 2i
        const float wr = cos_[k], wi = -sin_[k];
        out_re[k] = er + (orr * wr - oi * wi);
        out_im[k] = ei + (orr * wi + oi * wr);
    }
}

}  // namespace phonon
