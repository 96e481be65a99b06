#pragma once
// A fixed table of blocks and settings whose results are known by digest: taken from the Linux
// build, they must come out the same on both Windows builds.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pcm_fixture.h"

namespace voice_eq_test {

inline uint64_t fnv1a(const Bytes &bytes) {
	uint64_t h = 0xcbf29ce484222325ull;
	for (uint8_t b : bytes) {
		h ^= b;
		h *= 0x100000001b3ull;
	}
	return h;
}

// A reproducible block: a triangle wave and a little noise from a linear congruential sequence,
// in plain arithmetic, so that every build starts from the same bytes.
inline Bytes block(size_t bytes, double hz, double amplitude, int rate, uint32_t seed) {
	std::vector<int16_t> s;
	uint32_t state = seed;
	for (size_t i = 0; i < bytes / 2; ++i) {
		state = state * 1664525u + 1013904223u;
		const double noise = (static_cast<int32_t>(state) / 2147483648.0) * 0.2;
		const double phase = std::fmod(hz * static_cast<double>(i) / rate, 1.0);
		const double triangle = 4.0 * std::fabs(phase - 0.5) - 1.0;
		double v = amplitude * (0.8 * triangle + noise);
		v = std::fmax(-32768.0, std::fmin(32767.0, v));
		s.push_back(static_cast<int16_t>(v));
	}
	return pcm_bytes(s, Bytes(bytes % 2, 0x11));
}

struct DigestCase {
	const char *name;
	Bytes pcm;
	int rate;
	bool stereo;
	float highpass_hz, peak_hz, peak_db;
	uint64_t digest;
};

inline std::vector<DigestCase> digest_cases() {
	constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
	return {
		{"voice, both stages", block(192000, 220, 20000, 48000, 1), 48000, true, 120, 3000, 6, 0x7f376fd3f61cde5aull},
		{"mono, highpass", block(32001, 90, 30000, 16000, 2), 16000, false, 300, 1000, 0, 0x392095f66935e8b2ull},
		{"mono, deep cut", block(44100, 1000, 32767, 44100, 3), 44100, false, 0, 1000, -24, 0xfe7de67034f30d01ull},
		{"stereo, strong boost", block(48003, 3150, 25000, 48000, 4), 48000, true, 0, 3150, 18, 0x625f0459b765ba69ull},
		{"low rate, both stages", block(4002, 700, 12000, 8000, 5), 8000, false, 60, 3500, -9.5f, 0xe5c0c2425f735555ull},
		{"highpass near half the rate", block(20000, 100, 20000, 96000, 6), 96000, true, 47999, 0, 0, 0x49dad81eeea0ae1eull},
		{"highpass above half the rate, short", block(300, 440, 20000, 48000, 7), 48000, false, 30000, 0, 0, 0x97167885f80ad7a8ull},
		{"very low cut-off", block(96000, 40, 32000, 48000, 8), 48000, false, 0.5f, 0, 0, 0xd3669125aa83760cull},
		{"small gain", block(9600, 500, 30000, 48000, 9), 48000, false, 0, 500, 0.05f, 0x437e07311946d8caull},
		{"large gain", block(9600, 500, 30000, 48000, 10), 48000, false, 0, 500, 200, 0x7547403928f9ceb3ull},
		{"NaN gain", block(1000, 500, 30000, 48000, 11), 48000, true, 100, 500, kNaN, 0x12633b178b17a745ull},
		{"rate 1", block(2000, 0.1, 30000, 1, 12), 1, true, 0.2f, 0.3f, 6, 0x2854219b6da366d8ull},
	};
}

} // namespace voice_eq_test
