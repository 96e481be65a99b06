#pragma once
// The key table's reaction to one keyboard event, apart from the window that receives it.
#include <cstdint>

namespace belvarund {

// A Raw Input keyboard event, reduced to what the key table reads.
struct RawKeyEvent {
	bool from_device = false; // the event names a device handle (input typed by no device has none)
	std::uint16_t virtual_key = 0;
	std::uint16_t flags = 0; // bit 0 (RI_KEY_BREAK) marks a release
};

constexpr std::uint16_t raw_key_break = 0x1;
constexpr std::uint16_t vk_shift = 0x10;
constexpr std::uint16_t vk_left_shift = 0xA0;
constexpr std::uint16_t vk_right_shift = 0xA1;

// Applies the event to the table and the press count. A release always clears its key; a press
// is taken only in the foreground, and the foreground test is asked only for presses that would
// otherwise be taken. Answers whether the event was taken.
bool take_key_event(const RawKeyEvent &event, bool count_typed, bool (*in_foreground)(),
		std::uint8_t (&keys_down)[256], std::int32_t &presses);

} // namespace belvarund
