// The five script methods as the engine receives their declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine_host.hpp"

namespace raw_keyboard_test {
namespace {

// One type is enough because no method here takes more than one argument. Where the list is empty
// the type is not read.
struct Declared {
	const char *name;
	std::vector<std::string> arguments;
	GDExtensionVariantType argument_type; // of the one argument, when there is one
	GDExtensionVariantType result;
	bool is_const;
};

TEST(RawKeyboardDeclarations, FiveMethodsInOrderWithTheirShapes) {
	// The order matters, since entries are matched by index. is_down is the only query declared
	// non-const: asking while another process has the foreground clears the key table.
	const Declared expected[] = {
			{"start", {}, GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_BOOL, false},
			{"is_running", {}, GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_BOOL, true},
			{"is_down", {"virtual_key"}, GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_BOOL, false},
			{"presses_seen", {}, GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_INT, true},
			{"count_typed_keys", {"on"}, GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_NIL, false},
	};
	host::EngineHost engine;
	// The extension has to load and be initialized before its class has any methods to list, and a
	// failed load ends the test with the engine's reason.
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	const std::vector<host::MethodDeclaration> methods = engine.methods("RawKeyboard");
	// This must stop the test on a mismatch, because the loop indexes the expected table and the
	// last checks use fixed positions.
	ASSERT_EQ(methods.size(), std::size(expected));
	for (size_t i = 0; i < methods.size(); ++i) {
		const host::MethodDeclaration &method = methods[i];
		const Declared &want = expected[i];
		SCOPED_TRACE(want.name);
		EXPECT_EQ(method.name, want.name);
		EXPECT_FALSE(method.is_static());
		EXPECT_EQ(method.is_const(), want.is_const);
		EXPECT_EQ(method.default_count, 0u);
		EXPECT_EQ(method.result_type(), want.result);
		// Fatal as well, since the inner loop indexes both argument lists.
		ASSERT_EQ(method.arguments.size(), want.arguments.size());
		for (size_t a = 0; a < want.arguments.size(); ++a) {
			EXPECT_EQ(method.arguments[a].info.name, want.arguments[a]);
			EXPECT_EQ(method.arguments[a].info.type, static_cast<uint32_t>(want.argument_type));
		}
	}
	// Script integers travel as 32-bit ints both ways.
	EXPECT_EQ(methods[2].arguments[0].metadata, static_cast<uint32_t>(GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32));
	// Index 3 is presses_seen, as the loop above has checked by name.
	EXPECT_EQ(methods[3].return_metadata, static_cast<uint32_t>(GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32));
}

} // namespace
} // namespace raw_keyboard_test
