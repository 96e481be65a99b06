/*
 * Drives the Steam Audio C API for the tests, and makes and measures the signals they use. A
 * Session creates the context first and the HRTF from it; make_effect needs both and records each
 * effect for the destructor to release. render cuts a signal into blocks, passes them in order
 * through apply and joins the results. The free functions below need no Session.
 */
#include "phonon_session.h"

#include <algorithm>
#include <cmath>

namespace phonon_test {

namespace {
const double kPi = 3.14159265358979323846;
}

// Failure throws nothing: the handles start out null, so a context that could not be created
// leaves ok() false.
Session::Session(int frame_size) : frame(frame_size) {
    IPLContextSettings cs{};
    cs.version = STEAMAUDIO_VERSION;
    if (iplContextCreate(&cs, &context) != IPL_STATUS_SUCCESS) return;
    IPLAudioSettings as{kRate, frame};
    IPLHRTFSettings hs{};
    hs.type = IPL_HRTFTYPE_DEFAULT;
    hs.volume = 1.0f;
    hs.normType = IPL_HRTFNORMTYPE_NONE;
    iplHRTFCreate(context, &as, &hs, &hrtf);
}

// Releases in reverse order of creation, the effects before the HRTF and context they were made
// from.
Session::~Session() {
    for (auto& e : effects_) iplBinauralEffectRelease(&e);
    iplHRTFRelease(&hrtf);
    iplContextRelease(&context);
}

// The Session keeps ownership, so callers must not release the result. A failed creation returns
// null and is not recorded.
IPLBinauralEffect Session::make_effect() {
    IPLAudioSettings as{kRate, frame};
    IPLBinauralEffectSettings es{hrtf};
    IPLBinauralEffect e = nullptr;
    if (iplBinauralEffectCreate(context, &as, &es, &e) != IPL_STATUS_SUCCESS) return nullptr;
    effects_.push_back(e);
    return e;
}

IPLAudioEffectState Session::apply(IPLBinauralEffect effect, const float* in, IPLVector3 direction, Stereo& out,
                                   IPLHRTFInterpolation interpolation) {
    // Copied because the buffer struct takes non-const channel pointers.
    std::vector<float> mono(in, in + frame);
    out.left.assign(size_t(frame), 0.0f);
    out.right.assign(size_t(frame), 0.0f);
    float* in_ch[1] = {mono.data()};
    float* out_ch[2] = {out.left.data(), out.right.data()};
    IPLAudioBuffer ib{1, frame, in_ch};
    IPLAudioBuffer ob{2, frame, out_ch};
    IPLBinauralEffectParams p{};
    p.direction = direction;
    p.interpolation = interpolation;
    p.spatialBlend = 1.0f;
    p.hrtf = hrtf;
    return iplBinauralEffectApply(effect, &p, &ib, &ob);
}

Stereo Session::render(IPLBinauralEffect effect, const std::vector<float>& in, const std::vector<IPLVector3>& directions) {
    Stereo all, block;
    // Whole blocks only: 1000 samples at 256 a block give 3 blocks and drop 232 samples.
    const size_t blocks = in.size() / size_t(frame);
    for (size_t b = 0; b < blocks; ++b) {
        // directions must hold at least one entry, as its size minus one is the upper limit here.
        // Five blocks with two directions use entries 0, 1, 1, 1, 1.
        apply(effect, in.data() + b * size_t(frame), directions[std::min(b, directions.size() - 1)], block);
        all.left.insert(all.left.end(), block.left.begin(), block.left.end());
        all.right.insert(all.right.end(), block.right.begin(), block.right.end());
    }
    return all;
}

// Gives a unit vector: 0 degrees is (0, 0, -1) and 90 is (1, 0, 0), up to rounding. It turns the
// opposite way to direction_angles, which calls right 270.
IPLVector3 toward(double azimuth_right, double elevation) {
    const double a = azimuth_right * kPi / 180.0, e = elevation * kPi / 180.0;
    return IPLVector3{float(std::sin(a) * std::cos(e)), float(std::sin(e)), float(-std::cos(a) * std::cos(e))};
}

std::vector<float> impulse(int length, int at) {
    std::vector<float> x(size_t(length), 0.0f);
    x[size_t(at)] = 1.0f;
    return x;
}

std::vector<float> noise(int length, uint32_t seed) {
    std::vector<float> x(static_cast<size_t>(length));
    // Xorshift never leaves a zero state, so seed 0 yields the same sequence as seed 1.
    uint32_t s = seed ? seed : 1;
    for (auto& v : x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the state to between -0.5 and 0.5; seed 1 first gives 270369, so about -0.49994.
        v = float(double(s) / 4294967296.0 - 0.5);
    }
    return x;
}

std::vector<float> sine(int length, double hz, double amplitude) {
    std::vector<float> x(static_cast<size_t>(length));
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(amplitude * std::sin(2.0 * kPi * hz * double(i) / kRate));
    return x;
}

double energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    // The range excludes to and is clamped to the signal's length; an empty range gives 0.
    for (size_t i = from; i < std::min(to, x.size()); ++i) e += double(x[i]) * x[i];
    return e;
}

// Expects a ratio of energies, not amplitudes: 4 gives about 6 dB.
double db(double ratio) { return 10.0 * std::log10(ratio); }

// Tries each lag and keeps the largest unnormalised correlation. An impulse at 10 in a and at 13
// in b gives 3.
double lag_of(const std::vector<float>& a, const std::vector<float>& b, int max_lag) {
    double best = -1e300;
    int best_lag = 0;
    const int n = int(std::min(a.size(), b.size()));
    for (int lag = -max_lag; lag <= max_lag; ++lag) {
        double c = 0.0;
        for (int i = 0; i < n; ++i) {
            const int j = i + lag;
            if (j >= 0 && j < n) c += double(a[size_t(i)]) * b[size_t(j)];
        }
        // Strict comparison keeps the lowest lag on a tie, so silence returns -max_lag.
        if (c > best) {
            best = c;
            best_lag = lag;
        }
    }
    return best_lag;
}

float largest_step(const std::vector<float>& x, size_t from) {
    float m = 0.0f;
    // The step into from itself counts, so a jump at a block boundary is caught; sample 0 has no
    // predecessor.
    for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
    return m;
}

}  // namespace phonon_test
