// Build-time tool: turns a SOFA HRTF set (MIT KEMAR) into the runtime's compiled-in table.
//
//   make_hrtf_table <input.sofa> <output.cpp>
//
// Each measured direction becomes, per ear, a minimum-phase FIR of kTaps taps at 48000 Hz
// plus an onset delay in (fractional) samples. Minimum-phase filters can be blended between
// neighbouring directions without comb filtering; the interaural time difference lives
// entirely in the delays, which blend linearly. The delays are fitted so that the rendered
// responses give the measured responses' own interaural time difference below 1.5 kHz (see
// low_band_lag.h); the broadband onsets of the two ears only place them in time. Values are
// written as hex floats so every build (native or cross) compiles exactly the same numbers.
#include <mysofa.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <vector>

#include "low_band_lag.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTaps = 192;          // 4 ms: keeps the minimum-phase energy and the low end
constexpr int kFade = 32;           // half-Hann fade over the last taps against truncation
constexpr int kFftSize = 8192;      // for the cepstrum; far longer than the 512-tap data
constexpr int kUpsample = 8;        // onset detection resolution: 1/8 sample
constexpr double kOnsetLevel = 0.1; // onset = first crossing of -20 dB of the peak
constexpr int kKernelPhases = 512;  // fractional-delay interpolator: phases per sample
constexpr int kKernelTaps = 16;     // Kaiser-windowed sinc, taps -7 .. 8 around the read point
constexpr double kKaiserBeta = 8.0;

using cplx = std::complex<double>;
const double kPi = std::acos(-1.0);

void fft(std::vector<cplx>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = 2 * kPi / double(len) * (inverse ? 1 : -1);
        std::vector<cplx> tw(len / 2);
        for (size_t k = 0; k < len / 2; ++k) tw[k] = std::polar(1.0, ang * double(k));
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < len / 2; ++k) {
                const cplx u = a[i + k], v = a[i + k + len / 2] * tw[k];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse)
        for (auto& x : a) x /= double(n);
}

// Minimum-phase version of ir by the folded real cepstrum, truncated to kTaps with a fade.
std::vector<double> minimum_phase(const std::vector<double>& ir) {
    std::vector<cplx> spec(kFftSize);
    for (size_t i = 0; i < ir.size() && i < size_t(kFftSize); ++i) spec[i] = ir[i];
    fft(spec, false);
    double peak = 0;
    for (auto& c : spec) peak = std::max(peak, std::abs(c));
    const double floor = peak * 1e-5;  // -100 dB keeps the logarithm finite in deep notches
    for (auto& c : spec) c = std::log(std::max(std::abs(c), floor));
    fft(spec, true);  // real cepstrum
    for (int i = 1; i < kFftSize / 2; ++i) spec[i] *= 2.0;
    for (int i = kFftSize / 2 + 1; i < kFftSize; ++i) spec[i] = 0.0;
    fft(spec, false);
    for (auto& c : spec) c = std::exp(c);
    fft(spec, true);
    std::vector<double> out(kTaps);
    for (int i = 0; i < kTaps; ++i) {
        double g = 1.0;
        if (i >= kTaps - kFade) g = 0.5 * (1 + std::cos(kPi * (i - (kTaps - kFade) + 1) / (kFade + 1)));
        out[i] = spec[i].real() * g;
    }
    return out;
}

// Onset in fractional samples: the first point where the band-limited (upsampled)
// response reaches kOnsetLevel of its absolute peak.
double onset(const std::vector<double>& ir) {
    size_t n = 1;
    while (n < ir.size() * 2) n <<= 1;
    std::vector<cplx> spec(n);
    for (size_t i = 0; i < ir.size(); ++i) spec[i] = ir[i];
    fft(spec, false);
    std::vector<cplx> up(n * kUpsample);
    for (size_t k = 0; k < n / 2; ++k) {
        up[k] = spec[k];
        if (k) up[up.size() - k] = spec[n - k];
    }
    up[n / 2] = spec[n / 2] * 0.5;
    up[up.size() - n / 2] = spec[n / 2] * 0.5;
    fft(up, true);
    double peak = 0;
    for (auto& c : up) peak = std::max(peak, std::abs(c.real()));
    for (size_t i = 0; i < up.size(); ++i)
        if (std::abs(up[i].real()) >= kOnsetLevel * peak) return double(i) / kUpsample;
    return 0;
}

struct Direction {
    double elevation, azimuth;
    std::vector<double> filter[2];
    double delay[2];
    double measured_itd;  // the measured responses' own, below 1.5 kHz: samples right lags left
};

// Delays for the two ears around the mean of their broadband onsets, apart by what the
// minimum-phase filters leave of the measured interaural time difference.
void fit_delays(Direction& d, const double (&onsets)[2]) {
    const double filters_lag = phonon_tools::low_band_lag(d.filter[0].data(), kTaps, d.filter[1].data(), kTaps, kRate);
    const double apart = d.measured_itd - filters_lag;
    const double mean = 0.5 * (onsets[0] + onsets[1]);
    d.delay[0] = mean - 0.5 * apart;
    d.delay[1] = mean + 0.5 * apart;
}

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Row p interpolates at fraction p / kKernelPhases past sample 0 from samples -7 .. 8;
// each row sums to exactly 1 in double so that DC passes unchanged.
std::vector<float> delay_kernel() {
    std::vector<float> out;
    const double half = kKernelTaps / 2.0;
    for (int p = 0; p < kKernelPhases; ++p) {
        const double u = double(p) / kKernelPhases;
        double row[kKernelTaps], sum = 0.0;
        for (int j = 0; j < kKernelTaps; ++j) {
            const double t = u - (j - (kKernelTaps / 2 - 1));
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double r = t / half;
            const double w = r * r < 1.0 ? bessel_i0(kKaiserBeta * std::sqrt(1.0 - r * r)) / bessel_i0(kKaiserBeta) : 0.0;
            row[j] = sinc * w;
            sum += row[j];
        }
        for (double v : row) out.push_back(float(v / sum));
    }
    return out;
}

int peak_index(const std::vector<double>& f) {
    return int(std::max_element(f.begin(), f.end()) - f.begin());
}

void write_floats(FILE* out, const char* name, const std::vector<float>& v) {
    std::fprintf(out, "alignas(16) extern const float %s[] = {\n", name);
    for (size_t i = 0; i < v.size(); ++i)
        std::fprintf(out, "%a%s", double(v[i]), (i % 8 == 7 || i + 1 == v.size()) ? ",\n" : ", ");
    std::fprintf(out, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input.sofa> <output.cpp>\n", argv[0]);
        return 2;
    }
    int err = 0;
    MYSOFA_HRTF* sofa = mysofa_load(argv[1], &err);
    if (!sofa || err != MYSOFA_OK || sofa->R != 2) {
        std::fprintf(stderr, "cannot read %s (error %d)\n", argv[1], err);
        return 1;
    }
    if (mysofa_resample(sofa, float(kRate)) != MYSOFA_OK) {
        std::fprintf(stderr, "cannot resample to %d Hz\n", kRate);
        return 1;
    }
    mysofa_tospherical(sofa);
    const unsigned taps_in = sofa->N;

    std::vector<Direction> dirs;
    double min_delay = 1e9;
    for (unsigned m = 0; m < sofa->M; ++m) {
        Direction d;
        d.azimuth = std::fmod(sofa->SourcePosition.values[3 * m] + 360.0, 360.0);
        d.elevation = std::round(sofa->SourcePosition.values[3 * m + 1] * 1000.0) / 1000.0;
        const float* ears[2];
        double onsets[2];
        for (int ear = 0; ear < 2; ++ear) {
            ears[ear] = sofa->DataIR.values + (size_t(m) * 2 + ear) * taps_in;
            std::vector<double> ir(ears[ear], ears[ear] + taps_in);
            d.filter[ear] = minimum_phase(ir);
            onsets[ear] = onset(ir);
        }
        d.measured_itd = phonon_tools::low_band_lag(ears[0], int(taps_in), ears[1], int(taps_in), kRate);
        fit_delays(d, onsets);
        for (double delay : d.delay) min_delay = std::min(min_delay, delay);
        dirs.push_back(std::move(d));
    }
    mysofa_free(sofa);

    // Below the lowest measured ring nothing was measured. Straight down gets the average
    // of the lowest ring (all azimuths): a direction-free, smooth response with equal ears.
    double lowest = 1e9;
    for (auto& d : dirs) lowest = std::min(lowest, d.elevation);
    Direction down{-90.0, 0.0, {std::vector<double>(kTaps), std::vector<double>(kTaps)}, {0, 0}, 0.0};
    int ring_size = 0;
    for (auto& d : dirs) {
        if (d.elevation != lowest) continue;
        ++ring_size;
        for (int ear = 0; ear < 2; ++ear) {
            for (int i = 0; i < kTaps; ++i) down.filter[ear][i] += d.filter[ear][i];
            down.delay[ear] += d.delay[ear];
        }
    }
    const double mean_delay = (down.delay[0] + down.delay[1]) / (2.0 * ring_size);
    for (int ear = 0; ear < 2; ++ear) {
        for (auto& t : down.filter[ear]) t /= ring_size;
        down.delay[ear] = mean_delay;
    }
    dirs.push_back(down);

    // Unit mean energy per ear filter over all directions: white noise keeps its power on average.
    double energy = 0;
    for (auto& d : dirs)
        for (int ear = 0; ear < 2; ++ear)
            for (double t : d.filter[ear]) energy += t * t;
    const double gain = 1.0 / std::sqrt(energy / (2.0 * dirs.size()));

    std::stable_sort(dirs.begin(), dirs.end(), [](const Direction& a, const Direction& b) {
        return a.elevation != b.elevation ? a.elevation < b.elevation : a.azimuth < b.azimuth;
    });

    std::vector<float> azimuths, filters, delays, peaks, measured_itds, ring_elevations, ring_first, ring_count;
    for (size_t i = 0; i < dirs.size(); ++i) {
        const Direction& d = dirs[i];
        if (ring_elevations.empty() || ring_elevations.back() != float(d.elevation)) {
            ring_elevations.push_back(float(d.elevation));
            ring_first.push_back(float(i));
            ring_count.push_back(0);
        }
        ring_count.back() += 1;
        azimuths.push_back(float(d.azimuth));
        measured_itds.push_back(float(d.measured_itd));
        for (int ear = 0; ear < 2; ++ear) {
            for (double t : d.filter[ear]) filters.push_back(float(t * gain));
            delays.push_back(float(d.delay[ear] - min_delay));
            peaks.push_back(float(peak_index(d.filter[ear])));
        }
    }

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated by make_hrtf_table from %s. Do not edit.\n", argv[1]);
    std::fprintf(out, "#include \"hrtf_table.h\"\nnamespace phonon { namespace table {\n");
    std::fprintf(out, "extern const int kSampleRate = %d;\nextern const int kTaps = %d;\n", kRate, kTaps);
    std::fprintf(out, "extern const int kDirectionCount = %zu;\nextern const int kRingCount = %zu;\n",
                 dirs.size(), ring_elevations.size());
    std::fprintf(out, "extern const Ring kRings[] = {\n");
    for (size_t r = 0; r < ring_elevations.size(); ++r)
        std::fprintf(out, "{%a, %d, %d},\n", double(ring_elevations[r]), int(ring_first[r]), int(ring_count[r]));
    std::fprintf(out, "};\n");
    write_floats(out, "kAzimuths", azimuths);
    write_floats(out, "kDelays", delays);
    write_floats(out, "kPeaks", peaks);
    write_floats(out, "kMeasuredItd", measured_itds);
    write_floats(out, "kFilters", filters);
    std::fprintf(out, "extern const int kKernelPhases = %d;\nextern const int kKernelTaps = %d;\n", kKernelPhases, kKernelTaps);
    write_floats(out, "kDelayKernel", delay_kernel());
    std::fprintf(out, "}}  // namespace phonon::table\n");
    const bool ok = std::fclose(out) == 0;
    std::printf("%zu directions, %zu rings, %d taps at %d Hz\n", dirs.size(), ring_elevations.size(), kTaps, kRate);
    return ok ? 0 : 1;
}
