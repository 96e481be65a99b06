#pragma once
// Sample storage of the Steam backend: mono 32-bit floats at the mix rate. Allocation goes
// through malloc so that a sound too large for memory is a failed call, never an exception.
#include <cstddef>
#include <cstdint>

namespace belvarund {

constexpr int32_t kSteamMixRate = 48000;

struct SampleArray {
	float *data = nullptr;
	size_t count = 0;

	SampleArray() = default;
	SampleArray(const SampleArray &) = delete;
	SampleArray &operator=(const SampleArray &) = delete;
	SampleArray(SampleArray &&p_other) noexcept { take(p_other); }
	~SampleArray() { release(); }

	bool allocate_zeroed(uint64_t p_count); // false when it does not fit in memory
	void take(SampleArray &p_other); // moves p_other's storage here
	void release();
};

// 8-bit unsigned or 16-bit signed little-endian PCM, mono or interleaved stereo, to mono floats.
// frames whole frames are read; the caller has checked that the bytes hold them.
bool decode_pcm_to_mono(const uint8_t *p_bytes, int64_t p_frames, int p_bits, int p_channels, SampleArray &r_out);

// Linear interpolation to 48000 Hz, positions in double precision; the last sample is held.
bool resample_to_mix_rate(const SampleArray &p_in, int32_t p_rate, SampleArray &r_out);

} // namespace belvarund
