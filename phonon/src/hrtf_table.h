// The compiled-in HRTF, generated at build time by tools/make_hrtf_table from the MIT KEMAR set.
#pragma once

namespace phonon {
namespace table {

// One elevation ring: directions [first, first + count) share this elevation, sorted by azimuth.
struct Ring {
    float elevation;  // degrees, -90 (down) .. 90 (up)
    int first;
    int count;
};

extern const int kSampleRate;     // Hz of every filter and delay
extern const int kTaps;           // minimum-phase taps per ear
extern const int kDirectionCount;
extern const int kRingCount;
extern const Ring kRings[];       // ascending elevation; the first and last are single-point poles
extern const float kAzimuths[];   // per direction: degrees counter-clockwise from ahead (90 = left)
extern const float kDelays[];     // per direction and ear (left, right): onset in samples
extern const float kPeaks[];      // per direction and ear: index of the filter's largest sample
// Per direction: the measured responses' own interaural time difference below 1.5 kHz, in
// samples the right ear lags the left (the straight-down direction, made, not measured: 0).
// The delays are fitted to it; the runtime itself does not read it.
extern const float kMeasuredItd[];
extern const float kFilters[];    // per direction and ear: kTaps minimum-phase taps

// Fractional-delay interpolator: kKernelPhases rows of kKernelTaps weights; row p reads the
// signal at p / kKernelPhases past a sample from that sample's neighbours -7 .. +8. Rows start
// on 16-byte boundaries, for aligned vector loads.
extern const int kKernelPhases;
extern const int kKernelTaps;
alignas(16) extern const float kDelayKernel[];

}  // namespace table
}  // namespace phonon
