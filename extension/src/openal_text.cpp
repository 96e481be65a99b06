#include "openal_text.h"

#include <cstdint>

namespace belvarund {

namespace {
bool is_continuation(uint8_t p_byte) {
	return (p_byte & 0xC0) == 0x80;
}
} // namespace

bool is_utf8(const char *p_text) {
	const uint8_t *at = reinterpret_cast<const uint8_t *>(p_text);
	while (*at != 0) {
		const uint8_t lead = *at;
		int continuations = 0;
		uint8_t second_low = 0x80, second_high = 0xBF; // the range the second byte must lie in
		if (lead < 0x80) {
			++at;
			continue;
		} else if (lead >= 0xC2 && lead <= 0xDF) {
			continuations = 1;
		} else if (lead >= 0xE0 && lead <= 0xEF) {
			continuations = 2;
			if (lead == 0xE0) {
				second_low = 0xA0; // overlong below U+0800
			} else if (lead == 0xED) {
				second_high = 0x9F; // U+D800 to U+DFFF are surrogates
			}
		} else if (lead >= 0xF0 && lead <= 0xF4) {
			continuations = 3;
			if (lead == 0xF0) {
				second_low = 0x90; // overlong below U+10000
			} else if (lead == 0xF4) {
				second_high = 0x8F; // nothing above U+10FFFF
			}
		} else {
			return false; // a continuation byte, C0, C1 or F5 and above
		}
		if (at[1] < second_low || at[1] > second_high) {
			return false;
		}
		for (int i = 2; i <= continuations; ++i) {
			if (!is_continuation(at[i])) {
				return false;
			}
		}
		at += 1 + continuations;
	}
	return true;
}

} // namespace belvarund
