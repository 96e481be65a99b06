#include "raw_keyboard_keys.h"

namespace belvarund {

bool take_key_event(const RawKeyEvent &event, bool count_typed, bool (*in_foreground)(),
		std::uint8_t (&keys_down)[256], std::int32_t &presses) {
	if (!event.from_device && !count_typed) {
		return false;
	}
	std::uint16_t code = event.virtual_key;
	if (code < 1 || code > 254) {
		return false; // 255 names no key: Windows sends it for overruns and as an escape
	}
	if (code == vk_left_shift || code == vk_right_shift) {
		code = vk_shift; // both shift keys share one entry
	}
	if ((event.flags & raw_key_break) != 0) {
		keys_down[code] = 0; // wherever the foreground is, or the key would stay down after Alt-Tab
		return true;
	}
	if (!in_foreground()) {
		return false;
	}
	if (keys_down[code] == 0) {
		// Counted in unsigned arithmetic: a count that passes 2^31 wraps instead of overflowing.
		presses = static_cast<std::int32_t>(static_cast<std::uint32_t>(presses) + 1u);
	}
	keys_down[code] = 1;
	return true;
}

} // namespace belvarund
