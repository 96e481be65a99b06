#pragma once
// The outside world of a screen reader under Wine: our NVDA client and JAWS object doubles,
// JAWS's window, the system's screen-reader flag and the process's DLL folder.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine_host.hpp"
#include "jaws_api/jaws_api_double.h"
#include "nvda_client/nvda_client_double.h"

namespace screen_reader_test {

std::wstring test_folder(); // the folder of this test program, with a trailing backslash
std::string utf8(const std::wstring &text);
std::u16string utf16(const std::string &utf8_text);
bool module_loaded(const std::wstring &path); // the process has this file loaded
bool thread_has_com(); // COM is initialised on the calling thread
HMODULE library_module(host::EngineHost &engine); // the module of the library the host loaded

struct NvdaCall {
	std::int32_t kind;
	std::u16string text;
	bool operator==(const NvdaCall &other) const { return kind == other.kind && text == other.text; }
};
void PrintTo(const NvdaCall &call, std::ostream *os);

// One build of our NVDA client double, held loaded by the test so that its answers and its log
// outlive the library's own loads and unloads of the same file. Make readers before loading it:
// while the process holds a module of the client's file name, Windows hands that module to
// every load by bare name, also to a reader's construction.
// Variants: "full", "without_cancel", "without_test", and "other_arch" (never loaded here).
class NvdaClientDouble {
public:
	explicit NvdaClientDouble(const std::string &variant = "full");
	~NvdaClientDouble();
	NvdaClientDouble(const NvdaClientDouble &) = delete;
	NvdaClientDouble &operator=(const NvdaClientDouble &) = delete;

	static std::wstring path_of(const std::string &variant);
	static std::wstring folder_of(const std::string &variant);
	std::string path() const { return utf8(file); }

	void answer(std::uint32_t running_status, std::uint32_t speak_status);
	void forget_calls(); // keeps the answers
	std::vector<NvdaCall> calls() const;

private:
	template <typename Function>
	Function control(const char *name) const;

	std::wstring file;
	HMODULE module = nullptr;
	std::uint32_t running_status = 0;
	std::uint32_t speak_status = 0;
};

struct JawsCall {
	std::int32_t kind;
	std::int32_t interrupt;
	std::uint32_t locale;
	std::u16string text;
	std::int32_t object; // 1 for the first object made in the case
};

// Our JAWS object double: not registered until `register_class`, and unregistered again at the end.
// With `watch_strings` it keeps account of the library's BSTRs until it goes.
class JawsApiDouble {
public:
	JawsApiDouble();
	~JawsApiDouble(); // unregisters, puts the library's imports back
	JawsApiDouble(const JawsApiDouble &) = delete;
	JawsApiDouble &operator=(const JawsApiDouble &) = delete;

	void register_class();
	void unregister_class();
	void behave(const JawsDoubleBehaviour &behaviour);
	std::vector<JawsCall> calls() const;
	std::vector<std::int32_t> call_kinds() const;
	std::int32_t objects_made() const;
	std::int32_t objects_alive() const;
	std::int32_t apartment_at_release() const;
	std::int32_t foreign_thread_calls() const;
	bool watch_strings(HMODULE library);
	std::int32_t live_strings() const;

private:
	template <typename Function>
	Function control(const char *name) const;

	HMODULE module = nullptr;
};

// A window of JAWS's class "JFWUI2": JAWS counts as running while it exists.
class JawsWindow {
public:
	JawsWindow();
	~JawsWindow();
	JawsWindow(const JawsWindow &) = delete;
	JawsWindow &operator=(const JawsWindow &) = delete;
	bool made() const { return window != nullptr; }

private:
	HWND window = nullptr;
};

// The system's screen-reader flag, on while this lives.
class ScreenReaderFlag {
public:
	ScreenReaderFlag();
	~ScreenReaderFlag();
	static void set(bool on);
	static bool is_on();
};

// The process's DLL folder (SetDllDirectoryW), searched for DLLs loaded by bare name, while this lives.
class DllSearchFolder {
public:
	explicit DllSearchFolder(const std::wstring &folder);
	~DllSearchFolder();
};

} // namespace screen_reader_test
