// The comparison renderer: the same filters, interpolation, crossfade and delay lines as the
// runtime's binaural effect, but with time-domain (direct) convolution instead of FFTs.
#pragma once

#include <vector>

namespace phonon_bench {

class DirectRenderer {
public:
    explicit DirectRenderer(int frame_size);
    // Mono in; azimuth/elevation as the runtime's lookup takes them (degrees).
    void render(const float* in, float azimuth, float elevation, float* out_left, float* out_right);

private:
    void choose(float azimuth, float elevation);
    void convolve(const std::vector<float>& taps, float* out) const;
    void delay_ear(int ear, float from, float to, const float* in, float* out);

    int frame_, taps_;
    std::vector<float> input_;         // taps_ - 1 earlier samples, then the block
    std::vector<float> cur_[2], next_[2];
    std::vector<float> y_[2], old_;
    std::vector<float> fade_;          // the new filters' weight per sample of a crossfade
    std::vector<float> line_[2];
    float delay_[2] = {0, 0}, next_delay_[2] = {0, 0};
    float azimuth_ = 0, elevation_ = 0;
    bool has_filters_ = false;
};

}  // namespace phonon_bench
