/*
 * Turns OpenAL's numeric codes into text by plain switches. The error and HRTF functions write
 * into the caller's buffer and cut text that does not fit. The output mode comes back by value,
 * with a pointer to a string literal that the caller must not free.
 */
#include "openal_names.h"

#include <cstdio>

namespace belvarund {

namespace {
void copy_text(const char *p_text, char *r_text, size_t p_size) {
	// The text goes through "%s", so a percent sign in it would not be read as a format.
	std::snprintf(r_text, p_size, "%s", p_text);
}
} // namespace

void describe_al_error(int32_t p_code, char *r_text, size_t p_size) {
	switch (p_code) {
		case 0xA001: copy_text("AL_INVALID_NAME", r_text, p_size); return;
		case 0xA002: copy_text("AL_INVALID_ENUM", r_text, p_size); return;
		case 0xA003: copy_text("AL_INVALID_VALUE", r_text, p_size); return;
		case 0xA004: copy_text("AL_INVALID_OPERATION", r_text, p_size); return;
		case 0xA005: copy_text("AL_OUT_OF_MEMORY", r_text, p_size); return;
		// The cast matches %ld whatever type int32_t is. Example: 0xA006 gives "AL error 40966".
		default: std::snprintf(r_text, p_size, "AL error %ld", static_cast<long>(p_code)); return;
	}
}

void describe_hrtf_status(int32_t p_status, char *r_text, size_t p_size) {
	switch (p_status) {
		case 0: copy_text("disabled", r_text, p_size); return;
		case 1: copy_text("enabled", r_text, p_size); return;
		case 2: copy_text("denied by the device", r_text, p_size); return;
		case 3: copy_text("enabled because it was required", r_text, p_size); return;
		case 4: copy_text("headphones detected", r_text, p_size); return;
		case 5: copy_text("unsupported output format", r_text, p_size); return;
		default: std::snprintf(r_text, p_size, "unknown (%ld)", static_cast<long>(p_status)); return;
	}
}

OutputMode describe_output_mode(int32_t p_mode) {
	switch (p_mode) {
		case 0x1500: return {"mono", 1};
		case 0x1501: return {"stereo", 2};
		case 0x1503: return {"quad", 4};
		// The count includes the bass channel: 5.1 is 5 + 1 = 6.
		case 0x1504: return {"5.1", 6};
		case 0x1505: return {"6.1", 7};
		case 0x1506: return {"7.1", 8};
		case 0x19AE: return {"stereo basic", 2};
		case 0x19AF: return {"stereo UHJ", 2};
		case 0x19B2: return {"stereo HRTF", 2};
		default: return {nullptr, 0};
	}
}

} // namespace belvarund
