// The HRTF as the renderer uses it: per measured direction and ear a filter spectrum sized
// for one FFT length, an onset delay, and bilinear lookup over the elevation rings.
#pragma once

#include "fft.h"

namespace phonon {

// Up to four measured directions and their weights (summing to 1).
struct DirectionBlend {
    int index[4];
    float weight[4];
    int count;
};

// Degrees from a listener-frame direction (+x right, +y up, -z ahead): azimuth counter-clockwise
// from ahead in [0, 360) (90 = left), elevation in [-90, 90]. The vector must be non-zero.
void direction_angles(float x, float y, float z, float& azimuth, float& elevation);

// Which measured directions to blend for (azimuth, elevation): the four around it, or the closest one.
void blend_for(float azimuth, float elevation, bool bilinear, DirectionBlend& out);

// Index of the measured direction closest to ahead at ear level.
int front_direction();

class HrtfSet {
public:
    // fft_size: the transform length the spectra are for; gain scales every filter (0 = silent);
    // rms_normalise: match each direction's loudness to ahead, boosting by at most 12 dB.
    bool init(int fft_size, float gain, bool rms_normalise, const Allocator& alloc);
    void release(const Allocator& alloc);

    int fft_size() const { return fft_size_; }
    int stride() const { return stride_; }  // bins per spectrum, padded to a multiple of 4
    int taps() const;
    // Both ears' spectra of direction d (4 stride floats), scaled by 1/fft_size, in groups of four
    // bins: left re, left im, right re, right im, four floats each. A direction is then one
    // sequential stream, and four bins of it one cache line.
    const float* spectrum(int d) const { return spectra_ + size_t(d) * 4 * size_t(stride_); }
    float delay(int d, int ear) const;  // samples at 48000 Hz
    float peak(int d, int ear) const;   // index of the filter's largest positive sample

private:
    int fft_size_ = 0;
    int stride_ = 0;
    float* spectra_ = nullptr;
};

}  // namespace phonon
