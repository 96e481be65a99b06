#pragma once
#include <cstddef>
#include <cstdint>

#include "godot/packed_byte_array.hpp"

namespace belvarund {

// High-pass and peaking biquads over signed 16-bit little-endian PCM (mono, or interleaved
// stereo), scaled down so the block's peak never exceeds the input's, then rounded back to 16 bits.
// The result always has the input's byte count; the input is never written.
godot::PackedByteArray voice_eq_filter(const godot::PackedByteArray &data, int rate, bool stereo,
		float highpass_hz, float peak_hz, float peak_db);

// The same filter on plain bytes. Writes `size` bytes to `out` and returns true; returns false
// without touching `out` when the result is the input itself: fewer bytes than one frame,
// `rate` below 1, or no memory for the working buffer (8 bytes per sample).
bool voice_eq_samples(const uint8_t *in, size_t size, uint8_t *out, int rate, bool stereo,
		float highpass_hz, float peak_hz, float peak_db);

// One stage's coefficients, already divided by a0.
struct VoiceEqBiquad {
	double b0, b1, b2, a1, a2;
};

// Which stages run and with what coefficients: fixed by the arguments alone.
struct VoiceEqStages {
	bool highpass_on;
	bool peak_on;
	VoiceEqBiquad highpass;
	VoiceEqBiquad peak;
};

VoiceEqStages voice_eq_stages(int rate, float highpass_hz, float peak_hz, float peak_db);

// The write pass: each value times g, clamped to [-1, 32767/32768], rounded half away from
// zero to a 16-bit little-endian sample; a value that is not a number gives 0.
void voice_eq_write_pcm(const double *values, size_t count, double g, uint8_t *out);

} // namespace belvarund
