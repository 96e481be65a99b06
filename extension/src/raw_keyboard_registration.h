#pragma once
// The process's keyboard registration for Raw Input. Windows keeps one per process: whoever
// registers the keyboard last (the engine does on every activation of its window) receives it.
#include <cstdint>

struct HWND__;

namespace belvarund {

struct KeyboardRegistration {
	bool present = false; // false: the process has no keyboard registration
	std::uint32_t flags = 0; // RIDEV_ flags
	HWND__ *target = nullptr; // null: the window with the keyboard focus
};

// The registration in place now; false when Windows cannot report it.
bool read_keyboard_registration(KeyboardRegistration &now);
// Puts the registration in place, or removes the process's one when it is not present.
bool make_keyboard_registration(const KeyboardRegistration &registration);

} // namespace belvarund
