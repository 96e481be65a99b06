#pragma once
#include <cstdint>

#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"

// Windows' window handle, named without pulling <windows.h> into every file that registers the classes.
struct HWND__;

namespace belvarund {

struct RawKeyboardWindow; // the window procedure, in raw_keyboard.cpp

// Key states and a press count read from Windows Raw Input rather than the engine's input
// events. Input counts only while a window of this process is the foreground window.
// The window belongs to the thread that called start: events arrive while that thread
// dispatches its messages, and the object must be freed on that thread.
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
	HWND__ *window = nullptr; // set only once start has fully succeeded
	std::uint8_t keys_down[256] = {}; // 1 while the key is down, by virtual-key code
	std::int32_t presses = 0; // makes of keys that were up; never reset
	bool count_typed = false; // also take events that no keyboard device reported
};

} // namespace belvarund
