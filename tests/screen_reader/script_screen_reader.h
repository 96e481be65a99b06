#pragma once
// A ScreenReader as a script holds it: made through the engine host, every method called on
// one of the engine's two roads (Variant call or pointer call).
#include <gtest/gtest.h>

#include <string>

#include "host/engine_host.hpp"
#include "script_road.hpp"

namespace screen_reader_test {

using test_support::Road;
using test_support::road_name;

// The client file this build of the library looks for, and its two load messages.
#if defined(_WIN32) && !defined(_WIN64)
inline const std::string own_client_file = "nvdaControllerClient32.dll";
#else
inline const std::string own_client_file = "nvdaControllerClient64.dll";
#endif
inline const std::string load_failure_message = own_client_file + " was not found";
inline const std::string missing_functions_message = own_client_file + " loaded but is missing its functions";

class ScriptScreenReader : private test_support::ScriptObject {
public:
	ScriptScreenReader(host::EngineHost &engine, Road road) : ScriptObject(engine, road, "ScreenReader") {}

	bool is_available();
	bool try_path(const std::string &absolute_path);
	bool is_running();
	std::string which();
	bool a_reader_is_on();
	bool speak(const std::string &text, bool interrupt);
	void cancel();
	std::string get_last_error();

	using ScriptObject::exists;
	using ScriptObject::release;
};

// Loads the built library into a fresh engine host for every case.
class ScreenReaderTest : public testing::TestWithParam<Road> {
protected:
	void SetUp() override;
	ScriptScreenReader make_reader() { return ScriptScreenReader(engine, GetParam()); }

	host::EngineHost engine;
};

} // namespace screen_reader_test
