/*
 * Checks sample data in a fixed order and returns the first refusal, so 0 bytes at 24 bits reports
 * only the missing data.
 */
#include "buffer_arguments.h"

namespace belvarund {

const char *buffer_arguments_refusal(int64_t p_byte_count, int32_t p_mix_rate, int32_t p_bits_per_sample) {
	if (p_byte_count <= 0) {
		return "create_buffer: no sample data";
	}
	if (p_bits_per_sample != 8 && p_bits_per_sample != 16) {
		return "create_buffer: bits_per_sample must be 8 or 16";
	}
	if (p_mix_rate <= 0) {
		return "create_buffer: mix_rate must be positive";
	}
	return nullptr;
}

} // namespace belvarund
