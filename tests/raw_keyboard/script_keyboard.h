#pragma once
// A RawKeyboard as a script holds it: made through the engine host, every method called on one
// of the engine's two roads (Variant call or pointer call).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine_host.hpp"

namespace raw_keyboard_test {

enum class Road { variant_call, pointer_call };
std::string road_name(const testing::TestParamInfo<Road> &info);

class ScriptKeyboard {
public:
	ScriptKeyboard(host::EngineHost &engine, Road road);

	bool start();
	bool is_running();
	bool is_down(std::int64_t virtual_key);
	std::int64_t presses_seen();
	void count_typed_keys(bool on);

	// The script lets go of its only reference: the object is destroyed.
	void release() { object.reset(); }
	host::Object &engine_object() { return object; }

private:
	host::Value call(const std::string &method, const std::vector<host::Value> &arguments);

	host::EngineHost &engine;
	Road road;
	host::Object object;
};

// Codes that name no key: none of them may ever read down.
inline const std::int64_t codes_outside_the_table[] = {-1, -2, INT32_MIN, 256, 257, 0x141, 0x10041, 65535,
		INT32_MAX};

// Loads the built library into a fresh engine host for every case.
class KeyboardTest : public testing::TestWithParam<Road> {
protected:
	void SetUp() override;
	ScriptKeyboard make_keyboard() { return ScriptKeyboard(engine, GetParam()); }

	host::EngineHost engine;
};

} // namespace raw_keyboard_test
