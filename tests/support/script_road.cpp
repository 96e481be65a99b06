/*
 * Sends a method call to the engine host by Variant call or by pointer call and turns a refused
 * call into a test failure. ScriptObject creates its object once and passes each call to
 * call_on_road with its stored road, so one test body can run on both. The checks do not end the
 * test: the caller still gets a value and goes on.
 */
#include "script_road.hpp"

namespace test_support {

std::string road_name(const ::testing::TestParamInfo<Road> &info) {
	return info.param == Road::variant_call ? "VariantCall" : "PointerCall";
}

host::Value call_on_road(host::EngineHost &engine, Road road, const host::Object &object, const std::string &method,
		const std::vector<host::Value> &arguments) {
	// Stops here when the object was never made or has been released, so the engine is not called
	// with an empty reference.
	if (!object) {
		ADD_FAILURE() << method << " called without an object";
		return host::Value();
	}
	if (road == Road::variant_call) {
		host::CallResult result = engine.call(object, method, arguments);
		EXPECT_TRUE(result.ok()) << method << ": call error " << result.error.error;
		return result.value;
	}
	// A pointer call reports only whether the method was found; there is no error code as on the
	// Variant road.
	host::PointerResult result = engine.ptrcall(object, method, arguments);
	EXPECT_TRUE(result.called) << method << " is not declared";
	return result.value;
}

host::Value call_static_on_road(host::EngineHost &engine, Road road, const std::string &class_name,
		const std::string &method, const std::vector<host::Value> &arguments) {
	if (road == Road::variant_call) {
		host::CallResult result = engine.call_static(class_name, method, arguments);
		EXPECT_TRUE(result.ok()) << method << ": call error " << result.error.error;
		return result.value;
	}
	host::PointerResult result = engine.ptrcall_static(class_name, method, arguments);
	EXPECT_TRUE(result.called) << method << " is not declared";
	return result.value;
}

ScriptObject::ScriptObject(host::EngineHost &engine, Road road, const std::string &class_name)
		: engine(engine), road(road), object(engine.create(class_name)) {
	EXPECT_TRUE(object) << "the engine could not make a " << class_name;
}

host::Value ScriptObject::call(const std::string &method, const std::vector<host::Value> &arguments) const {
	return call_on_road(engine, road, object, method, arguments);
}

} // namespace test_support
