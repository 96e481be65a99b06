#pragma once
#include <cstdint>

#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"
#include "godot/string.hpp"

// Windows types named without pulling <windows.h> into every file that registers the classes.
struct IDispatch;
struct HINSTANCE__;

// NVDA's client functions use the convention of Windows' own libraries: stdcall on x86.
#if defined(_WIN32) && !defined(_WIN64)
#define BELVARUND_NVDA_CALL __stdcall
#else
#define BELVARUND_NVDA_CALL
#endif

namespace belvarund {

// Bridge to the player's screen reader: NVDA through its controller client library,
// JAWS through its automation object. Every answer is worked out afresh at each call.
// JAWS's object and the COM it needs belong to the thread that made them. No other thread calls,
// releases or uninitialises them: its speech starts afresh with its own (see jaws_say, end_com).
class ScreenReader : public godot::RefCounted {
	GDCLASS(ScreenReader, godot::RefCounted)

public:
	using NvdaStatusFunction = std::uint32_t(BELVARUND_NVDA_CALL *)();
	using NvdaSpeakFunction = std::uint32_t(BELVARUND_NVDA_CALL *)(const char16_t *text);

	ScreenReader();
	~ScreenReader() override;

	bool is_available() const;
	bool try_path(const godot::String &absolute_path);
	bool is_running();
	godot::String which();
	bool a_reader_is_on();
	bool speak(const godot::String &text, bool interrupt);
	void cancel();
	godot::String get_last_error() const;

protected:
	static void _bind_methods();

private:
	bool load_nvda_client(const char16_t *path);
	bool adopt_nvda_client(HINSTANCE__ *client);
	bool nvda_usable() const;
	bool nvda_running();
	bool jaws_running() const;
	bool jaws_say(const godot::String &text, bool interrupt);
	bool com_is_elsewhere() const;
	void end_com();

	IDispatch *jaws_api = nullptr;
	bool com_initialised = false;
	std::uint32_t com_thread = 0; // the thread of jaws_api and com_initialised; 0 while neither is held
	HINSTANCE__ *nvda_client = nullptr;
	NvdaStatusFunction nvda_test_if_running = nullptr;
	NvdaSpeakFunction nvda_speak_text = nullptr;
	NvdaStatusFunction nvda_cancel_speech = nullptr; // optional: older clients lack it
	godot::String last_error;
};

} // namespace belvarund
