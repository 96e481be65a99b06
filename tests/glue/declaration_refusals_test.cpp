// The binding layer's four refusals of a declaration, which no method of the library provokes:
// each is reported through the engine's error output, the binding object is deleted and the
// answer is null. The binding layer runs in this program against the engine host, with a
// fixture class of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "godot/class_db.hpp"
#include "godot/godot.hpp"
#include "godot/ref_counted.hpp"
#include "host/engine_host.hpp"

namespace {
class RefusalFixture : public godot::RefCounted {
	GDCLASS(RefusalFixture, godot::RefCounted)

protected:
	static void _bind_methods() {} // the test declares by hand

public:
	int32_t one(int32_t p_value) { return p_value; }
	int32_t other(int32_t p_value) { return p_value; }
};

void register_fixture(godot::ModuleInitializationLevel p_level) {
	if (p_level == godot::MODULE_INITIALIZATION_LEVEL_SCENE) {
		godot::ClassDB::register_class<RefusalFixture>();
	}
}

void no_terminator(godot::ModuleInitializationLevel) {}

TEST(DeclarationRefusals, EachIsReportedAndDeletesTheBindingObject) {
	host::EngineHost engine;
	GDExtensionInitialization record{};
	godot::GDExtensionBinding::InitObject init(host::EngineHost::proc_address(), engine.library_handle(), &record);
	init.register_initializer(register_fixture);
	init.register_terminator(no_terminator);
	init.set_minimum_library_initialization_level(godot::MODULE_INITIALIZATION_LEVEL_SCENE);
	ASSERT_TRUE(init.init());
	record.initialize(record.userdata, GDEXTENSION_INITIALIZATION_SCENE);
	ASSERT_NE(engine.find_class("RefusalFixture"), nullptr);

	// Accepted first: the duplicate below meets this one.
	ASSERT_NE(godot::ClassDB::bind_method(D_METHOD("one", "value"), &RefusalFixture::one), nullptr);
	// No method of the library binds a virtual method; the fixture's record is given one by hand.
	const auto *info = godot::ClassDB::get_class_info(RefusalFixture::get_class_static());
	ASSERT_NE(info, nullptr);
	const_cast<godot::ClassDB::ClassInfo *>(info)->virtual_methods.insert("_process");

	const struct {
		const char *method;
		const char *instance_class;
		godot::MethodDefinition definition;
		std::string report;
	} cases[] = {
		{ "one", "NoSuchClass", D_METHOD("lost", "value"), "Class 'NoSuchClass' doesn't exist." },
		{ "one", "RefusalFixture", D_METHOD("one", "value"), "Binding duplicate method: RefusalFixture::one()." },
		{ "other", "RefusalFixture", D_METHOD("_process", "value"),
				"Method 'RefusalFixture::_process()' already bound as virtual." },
		{ "other", "RefusalFixture", D_METHOD("two", "value", "extra"),
				"Method 'RefusalFixture::two()' definition has more arguments than the actual method." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.report);
		engine.clear_captures();
		const int64_t blocks_before = host::memory_stats().live_blocks;
		godot::MethodBind *bind = godot::create_method_bind(std::string(c.method) == "one" ? &RefusalFixture::one
																						  : &RefusalFixture::other);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(host::memory_stats().live_blocks, blocks_before + 1); // made in engine memory
		bind->set_instance_class(godot::StringName(c.instance_class));
		EXPECT_EQ(godot::ClassDB::bind_methodfi(GDEXTENSION_METHOD_FLAGS_DEFAULT, bind, c.definition, nullptr, 0), nullptr);
		EXPECT_EQ(host::memory_stats().live_blocks, blocks_before); // deleted
		const auto errors = engine.errors();
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_EQ(errors[0].description, c.report);
	}
	// The engine heard of the accepted declaration only.
	ASSERT_EQ(engine.methods("RefusalFixture").size(), 1u);
	EXPECT_EQ(engine.methods("RefusalFixture")[0].name, "one");
	EXPECT_EQ(info->method_map.size(), 1u);

	record.deinitialize(record.userdata, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.unregistration_order(), std::vector<std::string>{ "RefusalFixture" });
}
} // namespace
