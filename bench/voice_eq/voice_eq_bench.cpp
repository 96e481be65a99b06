// Goal: at least 100 million samples per second on one core, for one second of 48 kHz stereo
// through both stages. The copy of the same bytes shows what the memory alone costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "voice_eq.h"

namespace {

constexpr int kRate = 48000;
// Counts single channel values: 96000 of them, or 192000 bytes at 16 bits each.
constexpr size_t kSamples = 2 * kRate; // one second, stereo

// Two sine tones plus noise from a fixed seed, so each run filters the same data.
std::vector<uint8_t> speech_like_block() {
	std::vector<uint8_t> bytes(kSamples * 2);
	uint32_t state = 1;
	for (size_t i = 0; i < kSamples; ++i) {
		state = state * 1664525u + 1013904223u;
		// The integer division gives both channels of a frame the same time: i = 0 and i = 1 are
		// both t = 0. Only the noise differs between them.
		const double t = static_cast<double>(i / 2) / kRate;
		// The shift leaves noise from -2048 to 2047, so the sum stays within about 20048 and fits
		// in 16 bits.
		const double v = 12000 * std::sin(6.283185307179586 * 180 * t) + 6000 * std::sin(6.283185307179586 * 2400 * t) +
				(static_cast<int32_t>(state) >> 20);
		const uint16_t s = static_cast<uint16_t>(static_cast<int16_t>(v));
		// Low byte first: -2 is 0xfffe and is stored as fe, ff.
		bytes[2 * i] = static_cast<uint8_t>(s & 0xff);
		bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
	}
	return bytes;
}

void BM_VoiceEqBothStages(benchmark::State &state) {
	const std::vector<uint8_t> in = speech_like_block();
	std::vector<uint8_t> out(in.size());
	for (auto _ : state) {
		const bool filtered = belvarund::voice_eq_samples(in.data(), in.size(), out.data(), kRate, true, 120.0f, 3000.0f, 6.0f);
		benchmark::DoNotOptimize(filtered);
		benchmark::ClobberMemory();
	}
	// Items are samples, not frames, so the reported rate can be held against the goal as it
	// stands.
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in.size());
}
BENCHMARK(BM_VoiceEqBothStages)->Unit(benchmark::kMicrosecond);

// Uses the same input and the same counters as the filter benchmark, so the two rates can be
// compared directly.
void BM_ByteCopySameBlock(benchmark::State &state) {
	const std::vector<uint8_t> in = speech_like_block();
	std::vector<uint8_t> out(in.size());
	for (auto _ : state) {
		std::memcpy(out.data(), in.data(), in.size());
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in.size());
}
BENCHMARK(BM_ByteCopySameBlock)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
