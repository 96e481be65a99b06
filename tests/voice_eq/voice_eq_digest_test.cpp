// The same bytes on every build: digests of the equaliser's output for a fixed table of blocks,
// taken from the Linux build and checked on both Windows builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "pcm_fixture.h"

namespace voice_eq_test {
namespace {

uint64_t fnv1a(const Bytes &bytes) {
	uint64_t h = 0xcbf29ce484222325ull;
	for (uint8_t b : bytes) {
		h ^= b;
		h *= 0x100000001b3ull;
	}
	return h;
}

// A reproducible block: a tone and a little noise from a fixed linear congruential sequence.
Bytes block(size_t bytes, double hz, double amplitude, int rate, uint32_t seed) {
	std::vector<int16_t> s;
	uint32_t state = seed;
	for (size_t i = 0; i < bytes / 2; ++i) {
		state = state * 1664525u + 1013904223u;
		const double noise = (static_cast<int32_t>(state) / 2147483648.0) * 0.2;
		double v = amplitude * (0.8 * std::sin(6.283185307179586 * hz * static_cast<double>(i) / rate) + noise);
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

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VoiceEqDigest, SameBytesOnEveryBuild) {
	const DigestCase cases[] = {
		{"voice, both stages", block(192000, 220, 20000, 48000, 1), 48000, true, 120, 3000, 6, 0x1276e4044dd68e08ull},
		{"mono, highpass", block(32001, 90, 30000, 16000, 2), 16000, false, 300, 1000, 0, 0xf585a4af6245f504ull},
		{"mono, deep cut", block(44100, 1000, 32767, 44100, 3), 44100, false, 0, 1000, -24, 0xcc077610a74d4c52ull},
		{"stereo, strong boost", block(48003, 3150, 25000, 48000, 4), 48000, true, 0, 3150, 18, 0xc7fe4d049aae25a3ull},
		{"low rate, both stages", block(4002, 700, 12000, 8000, 5), 8000, false, 60, 3500, -9.5f, 0xc948fbe47bcffc3aull},
		{"highpass near half the rate", block(20000, 100, 20000, 96000, 6), 96000, true, 47999, 0, 0, 0xa9d330faa7cb4996ull},
		{"highpass above half the rate, short", block(300, 440, 20000, 48000, 7), 48000, false, 30000, 0, 0, 0xbbf8ce030017ccf2ull},
		{"very low cut-off", block(96000, 40, 32000, 48000, 8), 48000, false, 0.5f, 0, 0, 0x8bd6a0f64124c2a8ull},
		{"small gain", block(9600, 500, 30000, 48000, 9), 48000, false, 0, 500, 0.05f, 0x3afb59ef3932c868ull},
		{"large gain", block(9600, 500, 30000, 48000, 10), 48000, false, 0, 500, 200, 0x04808cb4dba49a34ull},
		{"NaN gain", block(1000, 500, 30000, 48000, 11), 48000, true, 100, 500, kNaN, 0x12633b178b17a745ull},
		{"rate 1", block(2000, 0.1, 30000, 1, 12), 1, true, 0.2f, 0.3f, 6, 0x51fd0b8f27eb3060ull},
	};
	for (const DigestCase &c : cases) {
		const Filtered r = run_core(c.pcm, c.rate, c.stereo, c.highpass_hz, c.peak_hz, c.peak_db);
		ASSERT_TRUE(r.filtered) << c.name;
		char text[32];
		std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(fnv1a(r.out)));
		EXPECT_EQ(fnv1a(r.out), c.digest) << c.name << ": " << text;
	}
}

} // namespace
} // namespace voice_eq_test
