#include "script_screen_reader.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace screen_reader_test {

std::string road_name(const testing::TestParamInfo<Road> &info) {
	return info.param == Road::variant_call ? "VariantCall" : "PointerCall";
}

ScriptScreenReader::ScriptScreenReader(host::EngineHost &engine, Road road)
		: engine(engine), road(road), object(engine.create("ScreenReader")) {
	EXPECT_TRUE(object) << "the engine could not make a ScreenReader";
}

host::Value ScriptScreenReader::call(const std::string &method, const std::vector<host::Value> &arguments) {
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
	SetDllDirectoryW(nullptr);
#endif
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	ASSERT_NE(engine.find_class("ScreenReader"), nullptr);
}

} // namespace screen_reader_test
