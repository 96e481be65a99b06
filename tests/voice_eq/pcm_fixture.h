#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "voice_eq.h"

namespace voice_eq_test {

using Bytes = std::vector<uint8_t>;

// Samples as 16-bit little-endian bytes, followed by `trailing` extra bytes.
inline Bytes pcm_bytes(const std::vector<int16_t> &samples, const Bytes &trailing = {}) {
	Bytes out;
	for (int16_t s : samples) {
		out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xff));
		out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
	}
	out.insert(out.end(), trailing.begin(), trailing.end());
	return out;
}

inline std::vector<int16_t> pcm_samples(const Bytes &bytes) {
	std::vector<int16_t> out;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2)
		out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
	return out;
}

// Every `step`-th sample from `first`: one channel of interleaved samples.
inline std::vector<int16_t> channel_of(const std::vector<int16_t> &samples, size_t first, size_t step) {
	std::vector<int16_t> out;
	for (size_t i = first; i < samples.size(); i += step)
		out.push_back(samples[i]);
	return out;
}

inline std::vector<int16_t> tone(double hz, double amplitude, int rate, size_t count) {
	std::vector<int16_t> out(count);
	for (size_t i = 0; i < count; ++i)
		out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307179586 * hz * i / rate)));
	return out;
}

inline int peak_of(const std::vector<int16_t> &samples) {
	int peak = 0;
	for (int16_t s : samples)
		peak = std::max(peak, std::abs(static_cast<int>(s)));
	return peak;
}

struct Filtered {
	bool filtered; // false: the result is the input itself
	Bytes out;
};

// The core on a copy of `in`; the output starts as 0x5a bytes so untouched bytes show.
inline Filtered run_core(const Bytes &in, int rate, bool stereo, float highpass_hz, float peak_hz,
		float peak_db) {
	Filtered r{false, Bytes(in.size(), 0x5a)};
	r.filtered = belvarund::voice_eq_samples(in.data(), in.size(), r.out.data(), rate, stereo,
			highpass_hz, peak_hz, peak_db);
	return r;
}

} // namespace voice_eq_test
