/*
 * Forwards typed C++ calls to the script object: a wrapper passes its method name and boxed
 * arguments to the inherited call, then unpacks the returned value. The fixture resets system
 * state before it loads the library, so that a case starts without leftovers and stops early if
 * the class did not register.
 */
#include "script_screen_reader.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace screen_reader_test {

bool ScriptScreenReader::is_available() {
	return call("is_available", {}).as_bool();
}

bool ScriptScreenReader::try_path(const std::string &absolute_path) {
	return call("try_path", {host::Value(absolute_path)}).as_bool();
}

bool ScriptScreenReader::is_running() {
	return call("is_running", {}).as_bool();
}

std::string ScriptScreenReader::which() {
	return call("which", {}).as_string();
}

bool ScriptScreenReader::a_reader_is_on() {
	return call("a_reader_is_on", {}).as_bool();
}

bool ScriptScreenReader::speak(const std::string &text, bool interrupt) {
	return call("speak", {host::Value(text), host::Value(interrupt)}).as_bool();
}

void ScriptScreenReader::cancel() {
	const host::Value result = call("cancel", {});
	EXPECT_TRUE(result.is_nil());
}

std::string ScriptScreenReader::get_last_error() {
	return call("get_last_error", {}).as_string();
}

void ScreenReaderTest::SetUp() {
#ifdef _WIN32
	// A clean machine for every case, whatever an earlier failure left behind.
	SystemParametersInfoW(SPI_SETSCREENREADER, FALSE, nullptr, 0);
	// Null brings back the default DLL search order, dropping a folder set earlier.
	SetDllDirectoryW(nullptr);
#endif
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	ASSERT_NE(engine.find_class("ScreenReader"), nullptr);
}

} // namespace screen_reader_test
