#pragma once
// Words for OpenAL's numbers: error codes, HRTF states and output modes. Pure functions.
#include <cstddef>
#include <cstdint>

namespace belvarund {

// "AL_INVALID_NAME" ... "AL_OUT_OF_MEMORY", else "AL error " and the code in decimal.
// Writes a NUL-terminated text of at most p_size - 1 characters.
void describe_al_error(int32_t p_code, char *r_text, size_t p_size);

// The ALC_HRTF_STATUS_SOFT value in words, else "unknown (" value ")".
void describe_hrtf_status(int32_t p_status, char *r_text, size_t p_size);

struct OutputMode {
	const char *name; // null when the value is no known mode
	int32_t channels;
};
OutputMode describe_output_mode(int32_t p_mode);

} // namespace belvarund
