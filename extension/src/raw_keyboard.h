#pragma once
#include <cstdint>

#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"
#include "raw_keyboard_registration.h"

namespace belvarund {

struct RawKeyboardWindow; // the window procedure, in raw_keyboard.cpp

// Key states and a press count read from Windows Raw Input rather than the engine's input
// events. Presses count only while a window of this process is the foreground window; releases
// count wherever the foreground is, so that no key stays down after the player switched away.
// The window belongs to the thread that called start: events arrive while that thread
// dispatches its messages, and the object must be freed on that thread.
// The process has one keyboard registration, which the engine takes for its own window again
// and again; is_down and presses_seen take it back, and the events are passed on to where the
// displaced registration would have sent them. Destruction puts that one back if ours is still in place.
class RawKeyboard : public godot::RefCounted {
	GDCLASS(RawKeyboard, godot::RefCounted)
	friend struct RawKeyboardWindow;

public:
	RawKeyboard() = default;
	~RawKeyboard() override;

	bool start();
	bool is_running() const;
	bool is_down(int virtual_key);
	int presses_seen() const;
	void count_typed_keys(bool on);

protected:
	static void _bind_methods();

private:
	void keep_registration() const;
	void forget_unseen_releases() const;
	void give_back_registration();

	HWND__ *window = nullptr; // set only once start has fully succeeded
	// 1 while the key is down, by virtual-key code; reads that take the registration back clear some.
	mutable std::uint8_t keys_down[256] = {};
	std::int32_t presses = 0; // makes of keys that were up; never reset
	bool count_typed = false; // also take events that no keyboard device reported
	// The registration that ours replaced, never one of this class's; kept up to date by reads.
	mutable KeyboardRegistration displaced;
};

} // namespace belvarund
