#include "script_keyboard.h"

namespace raw_keyboard_test {

std::string road_name(const testing::TestParamInfo<Road> &info) {
	return info.param == Road::variant_call ? "VariantCall" : "PointerCall";
}

ScriptKeyboard::ScriptKeyboard(host::EngineHost &engine, Road road)
		: engine(engine), road(road), object(engine.create("RawKeyboard")) {
	EXPECT_TRUE(object) << "the engine could not make a RawKeyboard";
}

host::Value ScriptKeyboard::call(const std::string &method, const std::vector<host::Value> &arguments) {
	if (!object) {
		ADD_FAILURE() << method << " called without an object";
		return host::Value();
	}
	if (road == Road::variant_call) {
		host::CallResult result = engine.call(object, method, arguments);
		EXPECT_TRUE(result.ok()) << method << ": call error " << result.error.error;
		return result.value;
	}
	host::PointerResult result = engine.ptrcall(object, method, arguments);
	EXPECT_TRUE(result.called) << method << " is not declared";
	return result.value;
}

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
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
}

} // namespace raw_keyboard_test
