// Power-of-two FFTs on split (separate real and imaginary) float arrays, SSE2 butterflies.
#pragma once

#include "memory.h"

namespace phonon {

// Complex in-place forward transform (kernel e^{-i}), unscaled. Arrays must be 16-byte aligned.
class ComplexFft {
public:
    bool init(int n, const Allocator& alloc);  // n a power of two, >= 16
    void release(const Allocator& alloc);
    int size() const { return n_; }
    void forward(float* re, float* im) const;
    // Unscaled inverse (kernel e^{+i}): n times the true inverse.
    void inverse(float* re, float* im) const { forward(im, re); }

    // The same transforms without the reordering pass, for callers that place their data
    // themselves: forward from input already in bit-reversed order (natural-order output);
    // inverse from natural-order input to bit-reversed output (element m at bitrev()[m]).
    void forward_from_bitreversed(float* re, float* im) const;
    void inverse_to_bitreversed(float* re, float* im) const { frequency_passes(im, re); }
    const int* bitrev() const { return bitrev_; }

private:
    int n_ = 0;
    float* tw_re_ = nullptr;  // stage with half-size h keeps its h twiddles at [h, 2h)
    float* tw_im_ = nullptr;
    void frequency_passes(float* re, float* im) const;  // decimation in frequency, e^{-i}

    int* swaps_ = nullptr;    // bit-reversal pairs (i, j), i < j
    int swap_count_ = 0;
    int* bitrev_ = nullptr;   // bit-reversed index of each index
};

// Forward transform of n real samples through a complex transform of n/2 points.
class RealFft {
public:
    bool init(int n, const Allocator& alloc);  // n a power of two, >= 32
    void release(const Allocator& alloc);
    int size() const { return n_; }
    int bins() const { return n_ / 2 + 1; }
    // x holds `count` <= n samples, the rest count as zero. Writes bins() values to out_re/out_im.
    // Arrays of bins() rounded up to a multiple of 4.
    void forward(const float* x, int count, float* out_re, float* out_im) const;

private:
    int n_ = 0;
    ComplexFft half_;
    float* work_re_ = nullptr;
    float* work_im_ = nullptr;
    float* cos_ = nullptr;  // cos and sin of 2 pi k / n, k = 0 .. n/2
    float* sin_ = nullptr;
};

}  // namespace phonon
