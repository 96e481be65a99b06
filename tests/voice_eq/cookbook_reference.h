#pragma once
#include <cstdint>
#include <vector>

namespace voice_eq_test {

// A second, independent reading of the equaliser: the cookbook's high-pass (Q 0.7071) and
// peaking (Q 1) biquads with the runtime's own sin, cos and pow, channel by channel, then the
// peak rule and rounding to 16 bits. Returns an empty vector where the result is the input itself.
std::vector<uint8_t> reference_voice_eq(const std::vector<uint8_t> &pcm, int rate, bool stereo,
		float highpass_hz, float peak_hz, float peak_db);

// The same filters' values before the peak rule, for one channel given as samples.
std::vector<double> reference_filtered(const std::vector<int16_t> &channel, int rate,
		float highpass_hz, float peak_hz, float peak_db);

} // namespace voice_eq_test
