#pragma once
// The engine's two roads for a script call (Variant call and pointer call), chosen by a test's
// parameter, and an object held the way a script holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine_host.hpp"

namespace test_support {

enum class Road { variant_call, pointer_call };

// Names the parameterized cases "VariantCall" and "PointerCall".
std::string road_name(const ::testing::TestParamInfo<Road> &info);

// One call on the chosen road; a call the engine refuses is a test failure.
host::Value call_on_road(host::EngineHost &engine, Road road, const host::Object &object, const std::string &method,
		const std::vector<host::Value> &arguments);
host::Value call_static_on_road(host::EngineHost &engine, Road road, const std::string &class_name,
		const std::string &method, const std::vector<host::Value> &arguments);

// An object of an extension class made through the engine host, every method called on one road.
class ScriptObject {
public:
	ScriptObject(host::EngineHost &engine, Road road, const std::string &class_name);

	host::Value call(const std::string &method, const std::vector<host::Value> &arguments = {}) const;

	// The script lets go of its only reference: the object is destroyed.
	void release() { object.reset(); }
	bool exists() const { return static_cast<bool>(object); }
	host::Object &engine_object() { return object; }

	host::EngineHost &engine;
	const Road road;
	host::Object object;
};

} // namespace test_support
