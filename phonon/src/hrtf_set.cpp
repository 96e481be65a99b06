/*
 * Turns the compiled-in filter table into spectra ready for the renderer, and turns a direction
 * into the weighted table entries to mix. blend_for finds the two elevation rings around a
 * direction, bracket finds the two azimuth neighbours in each, and the resulting indices address
 * spectra, delays and peaks alike. HrtfSet::init does the transforms once, so later lookups are
 * plain indexing; spectra exist only between a successful init and release.
 */
#include "hrtf_set.h"

#include <algorithm>
#include <cmath>

#include "hrtf_table.h"

namespace phonon {

namespace {
const double kDegrees = 57.295779513082320876798154814105;

// Position of azimuth within ring r: the two neighbours and the fraction towards the second.
void bracket(const table::Ring& ring, float azimuth, int& a, int& b, float& t) {
    // A pole has no neighbours: with t = 0 its second entry weighs nothing and blend_for drops it.
    if (ring.count == 1) {
        a = b = ring.first;
        t = 0.0f;
        return;
    }
    const float* az = table::kAzimuths + ring.first;
    const int j = int(std::upper_bound(az, az + ring.count, azimuth) - az) - 1;  // az[0] is 0
    const int lo = std::max(j, 0);
    // Past the ring's last azimuth the second neighbour wraps to the first. With azimuths 0, 90,
    // 180, 270 and a query of 315: lo = 3, hi = 0, span = 90, t = 0.5.
    const int hi = lo + 1 < ring.count ? lo + 1 : 0;
    const float span = hi == 0 ? 360.0f - az[lo] + az[0] : az[hi] - az[lo];
    a = ring.first + lo;
    b = ring.first + hi;
    t = span > 0.0f ? std::min(std::max((azimuth - az[lo]) / span, 0.0f), 1.0f) : 0.0f;
}
}  // namespace

void direction_angles(float x, float y, float z, float& azimuth, float& elevation) {
    // Scale first so that tiny or huge vectors keep their angles.
    const double m = std::max(std::fabs(double(x)), std::max(std::fabs(double(y)), std::fabs(double(z))));
    // + 0.0 turns -0 into +0: straight up or down then reads as azimuth 0, not 180.
    const double ahead = -double(z) / m + 0.0, left = -double(x) / m + 0.0, up = double(y) / m;
    double az = std::atan2(left, ahead) * kDegrees;
    if (az < 0.0) az += 360.0;
    // A tiny negative angle such as -1e-20 becomes exactly 360 in the addition above.
    if (az >= 360.0) az = 0.0;
    azimuth = float(az);
    elevation = float(std::atan2(up, std::sqrt(ahead * ahead + left * left)) * kDegrees);
}

void blend_for(float azimuth, float elevation, bool bilinear, DirectionBlend& out) {
    const table::Ring* rings = table::kRings;
    const int last = table::kRingCount - 1;
    // r stops at last - 1 so that rings[r + 1] exists; the top elevation is then reached with te =
    // 1.
    int r = 0;
    while (r < last - 1 && elevation >= rings[r + 1].elevation) ++r;
    const float span = rings[r + 1].elevation - rings[r].elevation;
    const float te = std::min(std::max((elevation - rings[r].elevation) / span, 0.0f), 1.0f);
    int a0, b0, a1, b1;
    float t0, t1;
    bracket(rings[r], azimuth, a0, b0, t0);
    bracket(rings[r + 1], azimuth, a1, b1, t1);
    const int idx[4] = {a0, b0, a1, b1};
    // The products sum to 1: te = 0.25, t0 = 0.5, t1 = 0.2 give 0.375, 0.375, 0.2, 0.05.
    const float w[4] = {(1 - te) * (1 - t0), (1 - te) * t0, te * (1 - t1), te * t1};
    out.count = 0;
    if (!bilinear) {
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (w[i] > w[best]) best = i;
        out.index[0] = idx[best];
        out.weight[0] = 1.0f;
        out.count = 1;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // Entries from count on stay unset, so callers must not read them.
        if (w[i] <= 0.0f) continue;
        out.index[out.count] = idx[i];
        out.weight[out.count] = w[i];
        ++out.count;
    }
}

int front_direction() {
    DirectionBlend b;
    blend_for(0.0f, 0.0f, false, b);
    return b.index[0];
}

int HrtfSet::taps() const { return table::kTaps; }
float HrtfSet::delay(int d, int ear) const { return table::kDelays[d * 2 + ear]; }
float HrtfSet::peak(int d, int ear) const { return table::kPeaks[d * 2 + ear]; }

bool HrtfSet::init(int fft_size, float gain, bool rms_normalise, const Allocator& alloc) {
    RealFft fft;
    if (!fft.init(fft_size, alloc)) return false;
    fft_size_ = fft_size;
    stride_ = (fft.bins() + 3) & ~3;
    const size_t count = size_t(table::kDirectionCount) * 2 * 2 * size_t(stride_);
    spectra_ = alloc.floats(count);
    // One ear's transform, before it is scaled and grouped.
    float* re = alloc.floats(size_t(stride_));
    float* im = alloc.floats(size_t(stride_));
    if (!spectra_ || !re || !im) {
        alloc.release(re);
        alloc.release(im);
        alloc.release(spectra_);
        spectra_ = nullptr;
        fft.release(alloc);
        return false;
    }
    const int taps = table::kTaps;
    // Root of the mean energy per ear. Both ears share one figure, hence one scale, which
    // preserves their level difference.
    auto rms = [taps](int d) {
        double e = 0.0;
        for (int i = 0; i < 2 * taps; ++i) e += double(table::kFilters[size_t(d) * 2 * taps + i]) * table::kFilters[size_t(d) * 2 * taps + i];
        return std::sqrt(e / 2.0);
    };
    const double front_rms = rms(front_direction());
    for (int d = 0; d < table::kDirectionCount; ++d) {
        // The division by fft_size makes up for the renderer's unscaled inverse transform.
        double scale = double(gain) / fft_size;
        if (rms_normalise) {
            const double r = rms(d);
            // A filter a tenth as strong as the front one is raised 4 times, not 10; an all-zero
            // one keeps factor 1.
            scale *= r > 0.0 ? std::min(front_rms / r, 4.0) : 1.0;
        }
        float* grouped = spectra_ + size_t(d) * 4 * size_t(stride_);
        for (int ear = 0; ear < 2; ++ear) {
            fft.forward(table::kFilters + (size_t(d) * 2 + size_t(ear)) * size_t(taps), taps, re, im);
            for (int k = 0; k < stride_; ++k) {
                // For k = 6, ear = 1 this is 16 + 8 + 2 = 26, with the imaginary part at 30.
                float* group = grouped + 4 * (k & ~3) + 8 * ear + (k & 3);
                group[0] = k < fft.bins() ? float(re[k] * scale) : 0.0f;
                group[4] = k < fft.bins() ? float(im[k] * scale) : 0.0f;
            }
        }
    }
    alloc.release(re);
    alloc.release(im);
    fft.release(alloc);
    return true;
}

// Pointers obtained from spectrum() dangle after this.
void HrtfSet::release(const Allocator& alloc) {
    alloc.release(spectra_);
    spectra_ = nullptr;
    fft_size_ = stride_ = 0;
}

}  // namespace phonon
