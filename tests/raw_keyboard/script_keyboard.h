#pragma once
// A RawKeyboard as a script holds it: made through the engine host, every method called on one
// of the engine's two roads (Variant call or pointer call).
#include <gtest/gtest.h>

#include <cstdint>

#include "host/engine_host.hpp"
#include "script_road.hpp"

namespace raw_keyboard_test {

using test_support::Road;
using test_support::road_name;

class ScriptKeyboard : private test_support::ScriptObject {
public:
	ScriptKeyboard(host::EngineHost &engine, Road road) : ScriptObject(engine, road, "RawKeyboard") {}

	bool start();
	bool is_running();
	bool is_down(std::int64_t virtual_key);
	std::int64_t presses_seen();
	void count_typed_keys(bool on);

	using ScriptObject::engine_object;
	using ScriptObject::release;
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
