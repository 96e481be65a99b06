// A context, the built-in HRTF and binaural effects at 48000 Hz and 256 frames a block (as the
// Steam backend sets them up) or another block size, plus helpers to render whole signals
// block by block.
#pragma once

#include <phonon.h>

#include <cstdint>
#include <vector>

namespace phonon_test {

constexpr int kRate = 48000;
constexpr int kFrame = 256;

struct Stereo {
    std::vector<float> left, right;
};

class Session {
public:
    explicit Session(int frame_size = kFrame);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return context && hrtf; }
    IPLBinauralEffect make_effect();
    // One block through `effect`: in holds frame samples; returns frame stereo frames.
    IPLAudioEffectState apply(IPLBinauralEffect effect, const float* in, IPLVector3 direction, Stereo& out,
                              IPLHRTFInterpolation interpolation = IPL_HRTFINTERPOLATION_BILINEAR);
    // A whole signal, one direction per block (the last repeats); a last partial block is left out.
    Stereo render(IPLBinauralEffect effect, const std::vector<float>& in, const std::vector<IPLVector3>& directions);

    const int frame;
    IPLContext context = nullptr;
    IPLHRTF hrtf = nullptr;

private:
    std::vector<IPLBinauralEffect> effects_;
};

// Listener-frame direction (+x right, +y up, -z ahead) from azimuth clockwise from ahead
// (90 = right) and elevation, in degrees.
IPLVector3 toward(double azimuth_right, double elevation = 0.0);

std::vector<float> impulse(int length, int at = 0);
std::vector<float> noise(int length, uint32_t seed);
std::vector<float> sine(int length, double hz, double amplitude = 0.5);

double energy(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX);
double db(double ratio);
// Lag (in samples) at which b best matches a, searched within +-max_lag; positive if b lags a.
double lag_of(const std::vector<float>& a, const std::vector<float>& b, int max_lag);
// Largest absolute difference between neighbouring samples from `from` on.
float largest_step(const std::vector<float>& x, size_t from = 0);

}  // namespace phonon_test
