/*
 * Reads and replaces the process's Raw Input keyboard registration, which Windows holds, so a
 * caller can read the current one, put its own in place and later make the old one again.
 */
#include "raw_keyboard_registration.h"

#include "raw_keyboard_windows.h"

namespace belvarund {

namespace {
constexpr USHORT usage_page_generic_desktop = 1;
constexpr USHORT usage_keyboard = 6;
// Room for the process's registrations of every kind (mouse, keyboard, game controllers...).
constexpr UINT registrations_read = 64;
} // namespace

bool read_keyboard_registration(KeyboardRegistration &now) {
	RAWINPUTDEVICE registered[registrations_read];
	UINT count = registrations_read;
	// More than 64 registrations fail this call too, and now then keeps its old value.
	const UINT found = GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE));
	if (found == ~0u) {
		return false;
	}
	now = KeyboardRegistration{};
	for (UINT i = 0; i < found; ++i) {
		if (registered[i].usUsagePage == usage_page_generic_desktop && registered[i].usUsage == usage_keyboard) {
			now = KeyboardRegistration{true, registered[i].dwFlags, registered[i].hwndTarget};
		}
	}
	return true;
}

bool make_keyboard_registration(const KeyboardRegistration &registration) {
	// Windows wants a null target with RIDEV_REMOVE, so an absent registration is made by removing
	// the present one.
	RAWINPUTDEVICE record{usage_page_generic_desktop, usage_keyboard, RIDEV_REMOVE, nullptr};
	if (registration.present) {
		record.dwFlags = registration.flags;
		record.hwndTarget = registration.target;
	}
	return RegisterRawInputDevices(&record, 1, sizeof(record)) != 0;
}

} // namespace belvarund
