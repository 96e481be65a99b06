/*
 * Forwards each keyboard method by name to the engine and converts its result, and readies the
 * engine host before a test body runs.
 */
#include "script_keyboard.h"

namespace raw_keyboard_test {

bool ScriptKeyboard::start() {
	return call("start", {}).as_bool();
}

bool ScriptKeyboard::is_running() {
	return call("is_running", {}).as_bool();
}

bool ScriptKeyboard::is_down(std::int64_t virtual_key) {
	return call("is_down", {host::Value(virtual_key)}).as_bool();
}

std::int64_t ScriptKeyboard::presses_seen() {
	return call("presses_seen", {}).as_int();
}

void ScriptKeyboard::count_typed_keys(bool on) {
	EXPECT_TRUE(call("count_typed_keys", {host::Value(on)}).is_nil());
}

void KeyboardTest::SetUp() {
	// Checked first, so a failed load ends the case before initialize_all.
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
}

} // namespace raw_keyboard_test
