// The interaural time difference as the two ears' responses give it below 1.5 kHz, where it
// decides the direction heard: the lag at which their cross-correlation, band-limited to
// 0 .. 1.5 kHz, peaks. make_hrtf_table fits the table's delays to it; the tests measure the
// rendered responses with it. Header-only, so that the tool (built alone by the build machine's
// compiler in cross builds) and the tests share one definition.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace phonon_tools {

constexpr double kLowBandTop = 1500.0;  // Hz
constexpr int kLowBandDftSize = 8192;   // frequency spacing 5.9 Hz at 48 kHz
constexpr double kLowBandReach = 48.0;  // largest lag searched, samples

// Samples by which `right` follows `left` (negative: leads), both at `rate` Hz and no longer than
// the transform; a fraction of a sample is resolved to about 1e-4.
template <typename T>
double low_band_lag(const T* left, int left_count, const T* right, int right_count, double rate) {
    const int n = kLowBandDftSize;
    const int top = int(kLowBandTop * n / rate);
    const double pi = std::acos(-1.0);
    std::vector<std::complex<double>> turn(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) turn[size_t(i)] = std::polar(1.0, -2.0 * pi * i / n);
    auto bin = [&](const T* x, int count, int k) {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < count; ++i) sum += double(x[i]) * turn[size_t((long(k) * i) % n)];
        return sum;
    };
    // The cross-spectrum over the band; bins above 0 stand for their negative twins too.
    std::vector<std::complex<double>> cross(static_cast<size_t>(top + 1));
    for (int k = 0; k <= top; ++k)
        cross[size_t(k)] = std::conj(bin(left, left_count, k)) * bin(right, right_count, k) * (k ? 2.0 : 1.0);
    auto correlation = [&](double lag) {
        const std::complex<double> step = std::polar(1.0, 2.0 * pi * lag / n);
        std::complex<double> phase = 1.0;
        double sum = 0.0;
        for (int k = 0; k <= top; ++k, phase *= step) sum += (cross[size_t(k)] * phase).real();
        return sum;
    };
    // A quarter-sample grid finds the peak, a golden-section search refines it.
    const double grid = 0.25;
    double best = 0.0, best_value = correlation(0.0);
    for (double lag = -kLowBandReach; lag <= kLowBandReach; lag += grid) {
        const double v = correlation(lag);
        if (v > best_value) best_value = v, best = lag;
    }
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double lo = best - grid, hi = best + grid;
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double fa = correlation(a), fb = correlation(b);
    while (hi - lo > 1e-4) {
        if (fa > fb) {
            hi = b, b = a, fb = fa;
            a = hi - golden * (hi - lo), fa = correlation(a);
        } else {
            lo = a, a = b, fa = fb;
            b = lo + golden * (hi - lo), fb = correlation(b);
        }
    }
    return 0.5 * (lo + hi);
}

}  // namespace phonon_tools
