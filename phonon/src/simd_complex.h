#pragma once
// Four complex numbers at a time, held as a vector of real parts and a vector of imaginary parts.
#include <xmmintrin.h>

namespace phonon {

// (xr + i xi)(wr + i wi), each step rounded as written.
inline void complex_multiply(__m128 xr, __m128 xi, __m128 wr, __m128 wi, __m128& outr, __m128& outi) {
    outr = _mm_sub_ps(_mm_mul_ps(xr, wr), _mm_mul_ps(xi, wi));
    outi = _mm_add_ps(_mm_mul_ps(xr, wi), _mm_mul_ps(xi, wr));
}

// Sixteen values as four vectors, transposed: vector k holds position k of each group of four.
inline void load_transposed(const float* p, __m128 (&v)[4]) {
    v[0] = _mm_load_ps(p);
    v[1] = _mm_load_ps(p + 4);
    v[2] = _mm_load_ps(p + 8);
    v[3] = _mm_load_ps(p + 12);
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
}

// The inverse of load_transposed.
inline void store_transposed(float* p, __m128 (&v)[4]) {
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    _mm_store_ps(p, v[0]);
    _mm_store_ps(p + 4, v[1]);
    _mm_store_ps(p + 8, v[2]);
    _mm_store_ps(p + 12, v[3]);
}

}  // namespace phonon
