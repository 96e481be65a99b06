// One source's binaural convolution: FFT overlap-save of minimum-phase ear filters, then
// per-ear fractional delay lines for the interaural time difference. When the direction
// changes, the block crossfades from the old filters to the new ones (a raised-cosine rise,
// worked in the frequency domain), and the delays glide linearly across the block. Everything
// is allocated in init(); render() allocates nothing and takes no lock.
#pragma once

#include "fft.h"
#include "hrtf_set.h"

namespace phonon {

// What the filters are chosen from; a change between blocks starts a crossfade.
struct FilterTarget {
    float azimuth = 0.0f;
    float elevation = 0.0f;
    bool bilinear = true;
    float spatial_blend = 1.0f;
    const HrtfSet* hrtf = nullptr;

    bool operator==(const FilterTarget& o) const {
        return azimuth == o.azimuth && elevation == o.elevation && bilinear == o.bilinear &&
               spatial_blend == o.spatial_blend && hrtf == o.hrtf;
    }
};

// How the filters for a target are made from the measured directions' spectra: four directions'
// spectra (grouped four bins at a time, as HrtfSet keeps them) and their weights, plus a flat
// part in the real parts.
struct FilterMix {
    const float* source[4] = {};
    float weight[4] = {};
    float flat = 0.0f;
};

// Every output sample leaves this many samples after the filters' own onset (interpolator centre).
constexpr int kDelayLatency = 8;

class BinauralRenderer {
public:
    // frame_size samples per block; filters of `taps` taps. Fails on allocation failure.
    bool init(int frame_size, int taps, const Allocator& alloc);
    void release(const Allocator& alloc);

    int frame_size() const { return frame_; }
    int fft_size() const { return fft_.size(); }

    // Forget all history: the next block sounds as if it were the first.
    void reset();

    // in_left/in_right: frame_size samples each, the same pointer for a mono source.
    // target.hrtf must have fft_size() spectra.
    void render(const float* in_left, const float* in_right, const FilterTarget& target,
                float* out_left, float* out_right);

    // Delay (samples) and filter peak index each ear uses at the end of the last block.
    float delay(int ear) const { return delay_[ear]; }
    float peak(int ear) const { return peak_[ear]; }

private:
    // The mix, delays and peaks for a target; the filters themselves are blended from the mix
    // by blend_filters(), or as they are used by convolve_crossfade().
    void choose_filters(const FilterTarget& target);
    void blend_filters();  // into next_
    void convolve(const float* filters, float* re, float* im);
    // Into z: the block crossfaded from the `from` filters to the ones the mix makes, which it
    // stores in `to`; one inverse transform.
    void convolve_crossfade(const float* from, float* to);
    void delay_ear(int ear, float from, float to, float* out);

    int frame_ = 0, stride_ = 0, keep_ = 0, history_ = 0;
    RealFft fft_;
    ComplexFft ifft_;
    float* x_re_[2] = {};     // ear input spectra
    float* x_im_[2] = {};
    const float* x_r_[2] = {};  // the right ear's input spectrum (re, im): its own, or the left's
    float* cur_ = nullptr;    // current filters, laid out as HrtfSet's spectra
    float* next_ = nullptr;
    float* z_re_ = nullptr;   // inverse transform: left in re, right in im
    float* z_im_ = nullptr;
    float* o_re_ = nullptr;   // crossfading: the old filters' output, or the filters' difference spectrum
    float* o_im_ = nullptr;
    float* fade_ = nullptr;   // the new filters' weight per sample when crossfading in time
    float* input_[2] = {};    // each ear's input: keep_ earlier samples, then the block
    float* line_[2] = {};     // delay lines: history_ past samples, then the block
    float delay_[2] = {0, 0};
    float next_delay_[2] = {0, 0};
    float peak_[2] = {0, 0};
    FilterMix mix_;
    bool has_filters_ = false;
    FilterTarget target_;
};

}  // namespace phonon
