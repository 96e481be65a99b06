// The script surface of ScreenReader as the engine sees it once the library has registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine_host.hpp"

namespace {

// One expected row of the method table. argument_names and argument_types run in parallel, and the
// test compares only the number of names with the declaration before it indexes both, so a row
// must give as many types as names.
struct DeclaredMethod {
	std::string name;
	std::vector<std::string> argument_names;
	std::vector<GDExtensionVariantType> argument_types;
	GDExtensionVariantType result;
	uint32_t flags; // 1 normal, 5 normal and const
};

TEST(ScreenReaderRegistration, DeclaresItsEightMethodsInOrder) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	const host::ClassRegistration *registration = engine.find_class("ScreenReader");
	ASSERT_NE(registration, nullptr);
	EXPECT_EQ(registration->parent, "RefCounted");

	// The rows stand in binding order. is_available and get_last_error carry 5 because they are
	// bound const; the other six carry 1. cancel is declared with NIL, which stands for no result.
	const std::vector<DeclaredMethod> expected = {
			{"is_available", {}, {}, GDEXTENSION_VARIANT_TYPE_BOOL, 5},
			{"try_path", {"absolute_path"}, {GDEXTENSION_VARIANT_TYPE_STRING}, GDEXTENSION_VARIANT_TYPE_BOOL, 1},
			{"is_running", {}, {}, GDEXTENSION_VARIANT_TYPE_BOOL, 1},
			{"which", {}, {}, GDEXTENSION_VARIANT_TYPE_STRING, 1},
			{"a_reader_is_on", {}, {}, GDEXTENSION_VARIANT_TYPE_BOOL, 1},
			{"speak", {"text", "interrupt"}, {GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_BOOL},
					GDEXTENSION_VARIANT_TYPE_BOOL, 1},
			{"cancel", {}, {}, GDEXTENSION_VARIANT_TYPE_NIL, 1},
			{"get_last_error", {}, {}, GDEXTENSION_VARIANT_TYPE_STRING, 5},
	};
	// Methods are matched by position, so a moved binding fails even if nothing else changed. The
	// size is asserted first because the loop indexes declared up to the length of expected.
	const std::vector<host::MethodDeclaration> declared = engine.methods("ScreenReader");
	ASSERT_EQ(declared.size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i) {
		SCOPED_TRACE(expected[i].name);
		const host::MethodDeclaration &method = declared[i];
		EXPECT_EQ(method.name, expected[i].name);
		EXPECT_EQ(method.flags, expected[i].flags);
		EXPECT_EQ(method.result_type(), expected[i].result);
		// With no defaults, a script has to pass both arguments to speak.
		EXPECT_EQ(method.default_count, 0u);
		ASSERT_EQ(method.arguments.size(), expected[i].argument_names.size());
		for (size_t a = 0; a < method.arguments.size(); ++a) {
			EXPECT_EQ(method.arguments[a].info.name, expected[i].argument_names[a]);
			EXPECT_EQ(method.arguments[a].info.type, static_cast<uint32_t>(expected[i].argument_types[a]));
		}
	}
}

} // namespace
