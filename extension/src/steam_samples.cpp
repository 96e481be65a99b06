/*
 * Turns raw PCM bytes into mono floats and then brings them to 48000 Hz, each step filling a
 * SampleArray that owns its heap storage. Both conversions size their output through
 * allocate_zeroed, so a failed allocation returns false and leaves the output empty.
 */
#include "steam_samples.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace belvarund {

bool SampleArray::allocate_zeroed(uint64_t p_count) {
	release();
	// Dividing SIZE_MAX keeps this test from overflowing and makes the narrowing to size_t below
	// lossless.
	if (p_count == 0 || p_count > SIZE_MAX / sizeof(float)) {
		return false;
	}
	void *memory = std::calloc(static_cast<size_t>(p_count), sizeof(float));
	if (memory == nullptr) {
		return false;
	}
	data = static_cast<float *>(memory);
	count = static_cast<size_t>(p_count);
	return true;
}

void SampleArray::take(SampleArray &p_other) {
	// Taking from itself would free the storage first and then copy the null pointer.
	if (&p_other == this) {
		return;
	}
	release();
	data = p_other.data;
	count = p_other.count;
	p_other.data = nullptr;
	p_other.count = 0;
}

void SampleArray::release() {
	std::free(data);
	data = nullptr;
	count = 0;
}

bool decode_pcm_to_mono(const uint8_t *p_bytes, int64_t p_frames, int p_bits, int p_channels, SampleArray &r_out) {
	if (p_frames <= 0 || !r_out.allocate_zeroed(static_cast<uint64_t>(p_frames))) {
		return false;
	}
	const size_t frames = static_cast<size_t>(p_frames);
	const size_t channels = static_cast<size_t>(p_channels);
	for (size_t f = 0; f < frames; f++) {
		float sum = 0.0f;
		for (size_t c = 0; c < channels; c++) {
			const size_t index = f * channels + c;
			if (p_bits == 16) {
				// Bytes 0x00 0x80 form 0x8000, which reads as -32768 and scales to -1.0.
				const uint16_t raw = static_cast<uint16_t>(p_bytes[2 * index] | (p_bytes[2 * index + 1] << 8));
				sum += static_cast<float>(static_cast<int16_t>(raw)) * 3.0517578125e-05f;
			} else {
				// Unsigned 8-bit silence is 128: 0 becomes -1.0 and 255 becomes 0.9921875.
				sum += (static_cast<float>(p_bytes[index]) - 128.0f) * 0.0078125f;
			}
		}
		r_out.data[f] = sum / static_cast<float>(p_channels);
	}
	return true;
}

bool resample_to_mix_rate(const SampleArray &p_in, int32_t p_rate, SampleArray &r_out) {
	const double ratio = static_cast<double>(p_rate) / 48000.0;
	const double length = static_cast<double>(p_in.count) / ratio;
	// Checked as a double first: a very low rate asks for more samples than any memory holds.
	if (!(length < static_cast<double>(SIZE_MAX / sizeof(float)))) {
		return false;
	}
	const uint64_t n = static_cast<uint64_t>(length);
	// An output shorter than one sample still gets one zeroed sample, which the loop leaves
	// silent.
	if (!r_out.allocate_zeroed(n > 0 ? n : 1)) {
		return false;
	}
	// For an empty input this wraps, but n is then 0 and nothing is read.
	const size_t last = p_in.count - 1;
	for (uint64_t i = 0; i < n; i++) {
		const double pos = static_cast<double>(i) * ratio;
		const uint64_t i0 = static_cast<uint64_t>(pos);
		// At 24000 Hz the ratio is 0.5, so output 3 sits at 1.5, halfway between inputs 1 and 2.
		const float a = p_in.data[i0 < last ? i0 : last];
		const float b = p_in.data[i0 + 1 < last ? i0 + 1 : last];
		const float frac = static_cast<float>(pos - static_cast<double>(i0));
		r_out.data[i] = (b - a) * frac + a;
	}
	return true;
}

} // namespace belvarund
