/*
 * Computes in-place complex FFTs with SSE, four values at a time, and builds a real-input FFT on a
 * complex one of half the length. A successful init() must come first, since it fills the twiddle
 * and bit-reversal tables the passes read. One set of passes turns bit-reversed input into natural
 * order and the other does the reverse, so a caller can skip reordering by indexing through the
 * table. RealFft packs sample pairs into complex values, transforms them and untangles n/2 + 1
 * bins. Its work arrays are reused by each call, so calls on one object must not overlap. These
 * passes apply no 1/n scaling.
 */
#include "fft.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>

#include "simd_complex.h"

namespace phonon {

namespace {
const double kTwoPi = 6.283185307179586476925286766559;
}

// n must be a power of two and at least 16, because the smallest passes handle sixteen values at a
// time. If an allocation fails, whatever was obtained is released.
bool ComplexFft::init(int n, const Allocator& alloc) {
    if (n < 16 || (n & (n - 1))) return false;
    n_ = n;
    tw_re_ = alloc.floats(size_t(n));
    tw_im_ = alloc.floats(size_t(n));
    swaps_ = static_cast<int*>(alloc.allocate(sizeof(int) * size_t(n)));
    bitrev_ = static_cast<int*>(alloc.allocate(sizeof(int) * size_t(n)));
    if (!tw_re_ || !tw_im_ || !swaps_ || !bitrev_) {
        release(alloc);
        return false;
    }
    // The stage of half-size h keeps its h twiddles in slots h to 2h - 1, so all stages share one
    // array of n and slot 0 stays unused. From h = 4 on, each run starts at a multiple of four, as
    // the aligned loads need. Slot 6, for example, is h = 4, j = 2: angle -pi/2, the value -i.
    for (int h = 1; h < n; h <<= 1)
        for (int j = 0; j < h; ++j) {
            // Each angle is computed directly in double precision, so rounding errors do not build
            // up along the table.
            const double a = -kTwoPi * j / (2.0 * h);
            tw_re_[h + j] = float(std::cos(a));
            tw_im_[h + j] = float(std::sin(a));
        }
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    swap_count_ = 0;
    for (int i = 0; i < n; ++i) {
        // Mirrors the low `bits` bits of i. For n = 16, 3 (0011) becomes 12 (1100) and 1 becomes
        // 8.
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        bitrev_[i] = r;
        // Each pair is recorded once, from its smaller index; a second swap would undo the first.
        // Indices that equal their own mirror, such as 6 (0110), need no swap. The list therefore
        // fits in n ints.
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
    alloc.release(bitrev_);
    tw_re_ = tw_im_ = nullptr;
    swaps_ = bitrev_ = nullptr;
    // With a size of zero the pass loops have nothing to run over.
    n_ = 0;
}

// Natural order in and out. Bit reversal is its own inverse, so it can be done in place by
// exchanging pairs.
void ComplexFft::forward(float* re, float* im) const {
    for (int s = 0; s < swap_count_; s += 2) {
        const int i = swaps_[s], j = swaps_[s + 1];
        float t = re[i];
        re[i] = re[j];
        re[j] = t;
        t = im[i];
        im[i] = im[j];
        im[j] = t;
    }
    forward_from_bitreversed(re, im);
}

// Decimation in time: spans grow from 2 to n. re and im must each hold n floats aligned to 16
// bytes, because the larger stages use aligned loads and stores.
void ComplexFft::forward_from_bitreversed(float* re, float* im) const {
    const int n = n_;
    // Spans 2 and 4 together (twiddles 1 and -i), on groups of four, sixteen values at a time:
    // transposed so that each vector holds one position of four groups.
    for (int i = 0; i < n; i += 16) {
        __m128 r[4], m[4];
        load_transposed(re + i, r);
        load_transposed(im + i, m);
        // Span 2: sums and differences of neighbours, which in bit-reversed input are samples half
        // a span-4 group apart.
        const __m128 a0r = _mm_add_ps(r[0], r[1]), a0i = _mm_add_ps(m[0], m[1]);
        const __m128 a1r = _mm_sub_ps(r[0], r[1]), a1i = _mm_sub_ps(m[0], m[1]);
        const __m128 a2r = _mm_add_ps(r[2], r[3]), a2i = _mm_add_ps(m[2], m[3]);
        const __m128 a3r = _mm_sub_ps(r[2], r[3]), a3i = _mm_sub_ps(m[2], m[3]);
        // Span 4: positions 0 to 3 of each group now hold bins 0 to 3 in natural order.
        r[0] = _mm_add_ps(a0r, a2r);
        m[0] = _mm_add_ps(a0i, a2i);
        r[2] = _mm_sub_ps(a0r, a2r);
        m[2] = _mm_sub_ps(a0i, a2i);
        // a3 * (-i) = (a3i, -a3r)
        r[1] = _mm_add_ps(a1r, a3i);
        m[1] = _mm_sub_ps(a1i, a3r);
        r[3] = _mm_sub_ps(a1r, a3i);
        m[3] = _mm_add_ps(a1i, a3r);
        store_transposed(re + i, r);
        store_transposed(im + i, m);
    }
    // Spans 2 and 4 are done, so the next half-size is 4. For n = 64 the paired passes run at h =
    // 4 and h = 16 and finish. For n = 32 only h = 4 fits, and h = 16 is left for the single stage
    // at the end.
    int h = 4;
    // Two radix-2 stages (half-sizes h and 2h) per pass over the data.
    for (; 4 * h <= n; h <<= 2) {
        const float* w1r = tw_re_ + h;
        const float* w1i = tw_im_ + h;
        // The second stage has 2h twiddles but only its first h are loaded. Entry j + h is -i
        // times entry j, which is why g is later applied with its parts swapped and one sign
        // changed.
        const float* w2r = tw_re_ + 2 * h;
        const float* w2i = tw_im_ + 2 * h;
        for (int i = 0; i < n; i += 4 * h) {
            float* ar = re + i;
            float* ai = im + i;
            for (int j = 0; j < h; j += 4) {
                const __m128 t1r = _mm_load_ps(w1r + j), t1i = _mm_load_ps(w1i + j);
                const __m128 t2r = _mm_load_ps(w2r + j), t2i = _mm_load_ps(w2i + j);
                // a, b, c and d are the four quarters of a 4h group. All are loaded before any
                // store, so the results can go back to the same places.
                const __m128 a_r = _mm_load_ps(ar + j), a_i = _mm_load_ps(ai + j);
                __m128 b_r = _mm_load_ps(ar + h + j), b_i = _mm_load_ps(ai + h + j);
                const __m128 c_r = _mm_load_ps(ar + 2 * h + j), c_i = _mm_load_ps(ai + 2 * h + j);
                __m128 d_r = _mm_load_ps(ar + 3 * h + j), d_i = _mm_load_ps(ai + 3 * h + j);
                // First stage: (a, b) and (c, d) with twiddle t1.
                complex_multiply(b_r, b_i, t1r, t1i, b_r, b_i);
                complex_multiply(d_r, d_i, t1r, t1i, d_r, d_i);
                const __m128 p_r = _mm_add_ps(a_r, b_r), p_i = _mm_add_ps(a_i, b_i);  // A'
                const __m128 q_r = _mm_sub_ps(a_r, b_r), q_i = _mm_sub_ps(a_i, b_i);  // B'
                const __m128 u_r = _mm_add_ps(c_r, d_r), u_i = _mm_add_ps(c_i, d_i);  // C'
                const __m128 v_r = _mm_sub_ps(c_r, d_r), v_i = _mm_sub_ps(c_i, d_i);  // D'
                // Second stage: (A', C') with t2, (B', D') with -i t2.
                __m128 e_r, e_i, g_r, g_i;
                complex_multiply(u_r, u_i, t2r, t2i, e_r, e_i);
                complex_multiply(v_r, v_i, t2r, t2i, g_r, g_i);
                // (-i) * g = (g_i, -g_r)
                _mm_store_ps(ar + j, _mm_add_ps(p_r, e_r));
                _mm_store_ps(ai + j, _mm_add_ps(p_i, e_i));
                // The sums fill the lower half of the 4h span and the differences the upper half,
                // 2h further on.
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
        // Runs at most once: the paired passes leave h at n/2 or n.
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
                __m128 v_r, v_i;
                complex_multiply(x_r, x_i, w_r, w_i, v_r, v_i);
                // Plain butterfly: u + w x goes to the lower half and u - w x to the upper.
                const __m128 u_r = _mm_load_ps(ar + j), u_i = _mm_load_ps(ai + j);
                _mm_store_ps(ar + j, _mm_add_ps(u_r, v_r));
                _mm_store_ps(ai + j, _mm_add_ps(u_i, v_i));
                _mm_store_ps(br + j, _mm_sub_ps(u_r, v_r));
                _mm_store_ps(bi + j, _mm_sub_ps(u_i, v_i));
            }
        }
    }
}

// Decimation in frequency: the mirror image of the passes above, largest span first,
// natural-order input, bit-reversed output.
void ComplexFft::frequency_passes(float* re, float* im) const {
    // Uses the same negative-angle twiddles as forward_from_bitreversed, so this is a forward
    // transform as well. Bin k ends up at position bitrev_[k].
    const int n = n_;
    // For n = 64 the paired loop handles half-sizes 32 and 16, then 8 and 4, leaving h = 2. For n
    // = 32 it handles 16 and 8 and leaves h = 4 for the single stage below.
    int h = n / 2;
    // Two stages (half-sizes h and h/2) per pass while both have at least 4 lanes.
    for (; h >= 8; h >>= 2) {
        // A group of 2h values is split into four quarters of q: a, b, c and d.
        const int q = h / 2;
        const float* w2r = tw_re_ + h;
        const float* w2i = tw_im_ + h;
        const float* w1r = tw_re_ + q;
        const float* w1i = tw_im_ + q;
        for (int i = 0; i < n; i += 2 * h) {
            float* ar = re + i;
            float* ai = im + i;
            for (int j = 0; j < q; j += 4) {
                const __m128 t2r = _mm_load_ps(w2r + j), t2i = _mm_load_ps(w2i + j);
                const __m128 t1r = _mm_load_ps(w1r + j), t1i = _mm_load_ps(w1i + j);
                const __m128 a_r = _mm_load_ps(ar + j), a_i = _mm_load_ps(ai + j);
                const __m128 b_r = _mm_load_ps(ar + q + j), b_i = _mm_load_ps(ai + q + j);
                const __m128 c_r = _mm_load_ps(ar + 2 * q + j), c_i = _mm_load_ps(ai + 2 * q + j);
                const __m128 d_r = _mm_load_ps(ar + 3 * q + j), d_i = _mm_load_ps(ai + 3 * q + j);
                // Span h: (a, c) with t2, (b, d) with -i t2.
                const __m128 p_r = _mm_add_ps(a_r, c_r), p_i = _mm_add_ps(a_i, c_i);
                // b and d sit q places into the span, where the twiddle is -i times the one for a
                // and c. One load of t2 thus serves both pairs.
                const __m128 r_r = _mm_add_ps(b_r, d_r), r_i = _mm_add_ps(b_i, d_i);
                __m128 u_r, u_i, v_r, v_i;
                complex_multiply(_mm_sub_ps(a_r, c_r), _mm_sub_ps(a_i, c_i), t2r, t2i, u_r, u_i);
                complex_multiply(_mm_sub_ps(b_r, d_r), _mm_sub_ps(b_i, d_i), t2r, t2i, v_r, v_i);
                // (-i) v = (v_i, -v_r)
                const __m128 s_r = v_i, s_i = _mm_sub_ps(_mm_setzero_ps(), v_r);
                // Span q: (p, r) and (u, s) with t1.
                __m128 o_r, o_i;
                // Here the twiddle multiplies the difference after the subtraction; the
                // decimation-in-time passes multiply before adding.
                _mm_store_ps(ar + j, _mm_add_ps(p_r, r_r));
                _mm_store_ps(ai + j, _mm_add_ps(p_i, r_i));
                complex_multiply(_mm_sub_ps(p_r, r_r), _mm_sub_ps(p_i, r_i), t1r, t1i, o_r, o_i);
                _mm_store_ps(ar + q + j, o_r);
                _mm_store_ps(ai + q + j, o_i);
                _mm_store_ps(ar + 2 * q + j, _mm_add_ps(u_r, s_r));
                _mm_store_ps(ai + 2 * q + j, _mm_add_ps(u_i, s_i));
                complex_multiply(_mm_sub_ps(u_r, s_r), _mm_sub_ps(u_i, s_i), t1r, t1i, o_r, o_i);
                _mm_store_ps(ar + 3 * q + j, o_r);
                _mm_store_ps(ai + 3 * q + j, o_i);
            }
        }
    }
    // The half-size 4 stage alone, needed when the paired loop ends on 4 instead of 2. Its four
    // twiddles fill one vector, which is loaded once for all groups.
    if (h == 4) {
        const float* wr = tw_re_ + 4;
        const float* wi = tw_im_ + 4;
        const __m128 t_r = _mm_load_ps(wr), t_i = _mm_load_ps(wi);
        for (int i = 0; i < n; i += 8) {
            const __m128 a_r = _mm_load_ps(re + i), a_i = _mm_load_ps(im + i);
            const __m128 b_r = _mm_load_ps(re + i + 4), b_i = _mm_load_ps(im + i + 4);
            __m128 o_r, o_i;
            _mm_store_ps(re + i, _mm_add_ps(a_r, b_r));
            _mm_store_ps(im + i, _mm_add_ps(a_i, b_i));
            complex_multiply(_mm_sub_ps(a_r, b_r), _mm_sub_ps(a_i, b_i), t_r, t_i, o_r, o_i);
            _mm_store_ps(re + i + 4, o_r);
            _mm_store_ps(im + i + 4, o_i);
        }
    }
    // Spans 2 and 1 together (twiddles 1 and -i), sixteen values at a time as above.
    for (int i = 0; i < n; i += 16) {
        __m128 r[4], m[4];
        load_transposed(re + i, r);
        load_transposed(im + i, m);
        const __m128 x0r = _mm_add_ps(r[0], r[2]), x0i = _mm_add_ps(m[0], m[2]);
        const __m128 x2r = _mm_sub_ps(r[0], r[2]), x2i = _mm_sub_ps(m[0], m[2]);
        const __m128 x1r = _mm_add_ps(r[1], r[3]), x1i = _mm_add_ps(m[1], m[3]);
        const __m128 dr = _mm_sub_ps(r[1], r[3]), di = _mm_sub_ps(m[1], m[3]);  // times -i: (di, -dr)
        // The four results are stored as bins 0, 2, 1, 3 of each group, the bit-reversed order.
        // This is why positions 1 and 2 are exchanged compared with the first pass of
        // forward_from_bitreversed.
        r[0] = _mm_add_ps(x0r, x1r);
        m[0] = _mm_add_ps(x0i, x1i);
        r[1] = _mm_sub_ps(x0r, x1r);
        m[1] = _mm_sub_ps(x0i, x1i);
        r[2] = _mm_add_ps(x2r, di);
        m[2] = _mm_sub_ps(x2i, dr);
        r[3] = _mm_sub_ps(x2r, di);
        m[3] = _mm_add_ps(x2i, dr);
        store_transposed(re + i, r);
        store_transposed(im + i, m);
    }
}

// The minimum is 32 because the inner transform has n/2 points and needs at least 16.
bool RealFft::init(int n, const Allocator& alloc) {
    if (n < 32 || (n & (n - 1))) return false;
    n_ = n;
    const int m = n / 2;
    work_re_ = alloc.floats(size_t(m));
    work_im_ = alloc.floats(size_t(m));
    // One entry more than m, since a real transform of n points has bins 0 to m inclusive.
    cos_ = alloc.floats(size_t(m + 1));
    sin_ = alloc.floats(size_t(m + 1));
    if (!work_re_ || !work_im_ || !cos_ || !sin_ || !half_.init(m, alloc)) {
        release(alloc);
        return false;
    }
    for (int k = 0; k <= m; ++k) {
        cos_[k] = float(std::cos(kTwoPi * k / n));
        // Stored with a positive angle; forward() negates it to get W^k = cos - i sin.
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

// Takes up to n_ samples: a shorter input is padded with zeros and a longer one is cut. out_re and
// out_im each receive n_/2 + 1 values, and x is only read.
void RealFft::forward(const float* x, int count, float* out_re, float* out_im) const {
    const int m = n_ / 2;
    if (count > n_) count = n_;
    // Even samples into the real part, odd into the imaginary part, placed in bit-reversed
    // order for the transform.
    const int* rev = half_.bitrev();
    const int pairs = count / 2;
    for (int i = 0; i < pairs; ++i) {
        work_re_[rev[i]] = x[2 * i];
        work_im_[rev[i]] = x[2 * i + 1];
    }
    int next = pairs;
    // An odd count leaves one sample without a partner. With count = 5, pairs 0 and 1 are full,
    // x[4] goes into slot 2 with a zero imaginary part, and padding starts at slot 3.
    if (count & 1) {
        work_re_[rev[next]] = x[count - 1];
        work_im_[rev[next]] = 0.0f;
        ++next;
    }
    // The work arrays still hold the previous call's spectrum, so unused slots have to be cleared.
    for (int i = next; i < m; ++i) work_re_[rev[i]] = work_im_[rev[i]] = 0.0f;
    half_.forward_from_bitreversed(work_re_, work_im_);
    // Untangle the even and odd halves: X[k] = E[k] + W^k O[k], with
    // E = (Z[k] + conj Z[m-k]) / 2 and O = (Z[k] - conj Z[m-k]) / 2i.
    auto untangle = [&](int k) {
        // Z repeats every m bins, so index m wraps to 0 both for k = m and for the mirror of k =
        // 0. For x = 1, 2, 0, 0, ... each Z is 1 + 2i, which gives E = 1 and O = 2, hence X[0] = 3
        // and X[m] = 1 - 2 = -1.
        const int a = k == m ? 0 : k;
        const int b = k == 0 ? 0 : m - k;
        const float zr = work_re_[a], zi = work_im_[a];
        const float cr = work_re_[b], ci = -work_im_[b];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        // Division by 2i swaps the parts: (p + iq) / 2i = (q - ip) / 2.
        const float orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
        const float wr = cos_[k], wi = -sin_[k];
        out_re[k] = er + (orr * wr - oi * wi);
        out_im[k] = ei + (orr * wi + oi * wr);
    };
    // Bin 0 is done alone because its mirror wraps around and does not lie in the run that the
    // vector loop reads backwards.
    untangle(0);
    const __m128 half = _mm_set1_ps(0.5f);
    int k = 1;
    for (; k + 4 <= m; k += 4) {
        // Unaligned loads, since k starts at 1.
        const __m128 zr = _mm_loadu_ps(work_re_ + k), zi = _mm_loadu_ps(work_im_ + k);
        // Z[m-k] for k .. k+3 is work[m-k-3 .. m-k] reversed.
        __m128 cr = _mm_loadu_ps(work_re_ + (m - k - 3)), ci = _mm_loadu_ps(work_im_ + (m - k - 3));
        // Reverses the lanes so that lane 0 holds Z[m-k], and the negation on the next line makes
        // it the conjugate.
        cr = _mm_shuffle_ps(cr, cr, _MM_SHUFFLE(0, 1, 2, 3));
        ci = _mm_sub_ps(_mm_setzero_ps(), _mm_shuffle_ps(ci, ci, _MM_SHUFFLE(0, 1, 2, 3)));
        const __m128 er = _mm_mul_ps(half, _mm_add_ps(zr, cr)), ei = _mm_mul_ps(half, _mm_add_ps(zi, ci));
        const __m128 orr = _mm_mul_ps(half, _mm_sub_ps(zi, ci));
        // Subtracting in the order cr - zr takes in the minus sign that the scalar version writes
        // out.
        const __m128 oi = _mm_mul_ps(half, _mm_sub_ps(cr, zr));
        const __m128 wr = _mm_loadu_ps(cos_ + k);
        const __m128 wi = _mm_sub_ps(_mm_setzero_ps(), _mm_loadu_ps(sin_ + k));
        __m128 tr, ti;
        complex_multiply(orr, oi, wr, wi, tr, ti);
        _mm_storeu_ps(out_re + k, _mm_add_ps(er, tr));
        _mm_storeu_ps(out_im + k, _mm_add_ps(ei, ti));
    }
    // Bins m - 3 to m remain, as m is a multiple of four. For m = 16 the vector loop covers 1 to
    // 12 and this one 13 to 16, including the Nyquist bin.
    for (; k <= m; ++k) untangle(k);
}

}  // namespace phonon
