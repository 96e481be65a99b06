#include "raw_keyboard_keys.h"

namespace belvarund {

bool take_key_event(const RawKeyEvent &event, bool count_typed, bool (*in_foreground)(),
		std::uint8_t (&keys_down)[256], std::int32_t &presses) {
	if (!event.from_device && !count_typed) {
		return false;
	}
	if (!in_foreground()) {
		return false;
	}
	std::uint16_t code = event.virtual_key;
	if (code < 1 || code > 255) {
		return false;
	}
	if (code == vk_left_shift || code == vk_right_shift) {
		code = vk_shift; // both shift keys share one entry
	}
	const bool make = (event.flags & raw_key_break) == 0;
	if (make && keys_down[code] == 0) {
		// Counted in unsigned arithmetic: a count that passes 2^31 wraps instead of overflowing.
		presses = static_cast<std::int32_t>(static_cast<std::uint32_t>(presses) + 1u);
	}
	keys_down[code] = make ? 1 : 0;
	return true;
}

} // namespace belvarund
