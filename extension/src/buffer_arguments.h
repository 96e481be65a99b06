#pragma once
// The sample-data checks that both backends' create_buffer make, in the same order and words.
#include <cstdint>

namespace belvarund {

// The refusal message for these arguments, or nullptr when they are acceptable.
const char *buffer_arguments_refusal(int64_t p_byte_count, int32_t p_mix_rate, int32_t p_bits_per_sample);

} // namespace belvarund
