// The library's entry, its levels and class registration, seen from the engine's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/engine_host.hpp"

namespace {

// The order matters: it is the expected order of registration, and its reverse is the expected
// order of unregistration.
const std::vector<std::string> kClasses = {
		"BelvarundAudioNative", "OpenALBackend", "SteamAudioBackend", "ScreenReader", "RawKeyboard"};

host::HostOptions engine_of(uint32_t major, uint32_t minor, uint32_t patch) {
	host::HostOptions options;
	options.version = {major, minor, patch};
	return options;
}

std::vector<std::string> descriptions(const std::vector<host::ErrorRecord> &errors) {
	std::vector<std::string> out;
	for (const auto &e : errors)
		out.push_back(e.description);
	return out;
}

// ---- the version check --------------------------------------------------------------------------
struct VersionCase {
	uint32_t major, minor, patch;
	bool accepted;
};

// Each case builds its own engine, because the version has to be set before the library's entry is
// called.
class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, RefusesEnginesOlderThan441) {
	const VersionCase c = GetParam();
	host::EngineHost engine(engine_of(c.major, c.minor, c.patch));
	EXPECT_EQ(engine.load(), c.accepted) << engine.load_error();
	// Also run after a refusal, to show that a refused library registers nothing even when the
	// engine goes on through its levels.
	engine.initialize_all();
	if (c.accepted) {
		EXPECT_TRUE(engine.errors().empty());
		EXPECT_EQ(engine.initialization().minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
		EXPECT_EQ(engine.class_names(), kClasses);
	} else {
		const std::string expected = "Cannot load a GDExtension built for Godot 4.4.1 using an older version of Godot (" +
				std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.patch) + ").";
		// Comparing the whole list demands this message and no second one.
		EXPECT_EQ(descriptions(engine.errors()), std::vector<std::string>{expected});
		// The entry must leave the structure unfilled when it refuses, so the engine gets no
		// callback to run.
		EXPECT_EQ(engine.initialization().initialize, nullptr);
		EXPECT_TRUE(engine.registrations().empty());
	}
}

// The cases tell an ordered comparison from one made field by field. 4.3.9 is refused although its
// patch 9 is above 1, because minor 3 decides first; 4.5.0 and 5.0.0 are accepted although their
// later numbers are smaller than those of 4.4.1.
INSTANTIATE_TEST_SUITE_P(Engines, VersionCheck,
		::testing::Values(VersionCase{4, 4, 0, false}, VersionCase{4, 3, 9, false}, VersionCase{4, 1, 0, false},
				VersionCase{4, 4, 1, true}, VersionCase{4, 4, 2, true}, VersionCase{4, 5, 0, true},
				VersionCase{5, 0, 0, true}));

// A 4.0 engine hands the entry its interface record, which begins with the version numbers.
TEST(Entry, AGodot40EngineIsRefusedBeforeAnyLookup) {
	host::HostOptions options;
	options.godot_4_0_interface = true;
	host::EngineHost engine(options);
	::testing::internal::CaptureStdout();
	const bool accepted = engine.load();
	EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR: Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.\n");
	EXPECT_FALSE(accepted);
	EXPECT_TRUE(engine.requested_functions().empty());
	EXPECT_EQ(engine.version_queries(), 0);
	EXPECT_TRUE(engine.errors().empty());
	EXPECT_EQ(engine.initialization().initialize, nullptr);
}

TEST(Entry, SecondCallAfterSuccessAnswersTrueWithoutAskingTheVersionAgain) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	// The baseline for the second call: the count must still be 1 afterwards, which proves that
	// the version was not fetched again.
	EXPECT_EQ(engine.version_queries(), 1);
	engine.set_version({4, 4, 0}); // would be refused if it were checked again
	EXPECT_TRUE(engine.call_entry_again());
	EXPECT_EQ(engine.version_queries(), 1);
	EXPECT_NE(engine.initialization().initialize, nullptr);
	EXPECT_TRUE(engine.errors().empty());
}

// ---- levels and registration --------------------------------------------------------------------
TEST(Levels, OnlySceneRegistersAndDeinitializationUnregistersLastFirst) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	// These levels come before the scene level and must pass without registering a class or, as
	// the last check shows, raising an error.
	for (auto level : {GDEXTENSION_INITIALIZATION_CORE, GDEXTENSION_INITIALIZATION_SERVERS}) {
		engine.initialize(level);
		EXPECT_TRUE(engine.registrations().empty()) << "level " << level;
	}
	engine.initialize(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.class_names(), kClasses);
	engine.initialize(GDEXTENSION_INITIALIZATION_EDITOR);
	// The editor level comes after the scene level; an unchanged count shows that it neither adds
	// a class nor registers the five again.
	EXPECT_EQ(engine.registrations().size(), kClasses.size());

	engine.deinitialize(GDEXTENSION_INITIALIZATION_EDITOR);
	// Leaving the editor level must not touch the classes, since they belong to the scene level.
	EXPECT_TRUE(engine.unregistration_order().empty());
	engine.deinitialize(GDEXTENSION_INITIALIZATION_SCENE);
	std::vector<std::string> reversed(kClasses.rbegin(), kClasses.rend());
	EXPECT_EQ(engine.unregistration_order(), reversed);
	EXPECT_TRUE(engine.class_names().empty());
	engine.deinitialize(GDEXTENSION_INITIALIZATION_SERVERS);
	engine.deinitialize(GDEXTENSION_INITIALIZATION_CORE);
	// Still the same list, so the two lower levels have unregistered nothing a second time.
	EXPECT_EQ(engine.unregistration_order(), reversed);
	EXPECT_TRUE(engine.errors().empty());
}

TEST(Levels, TheEngineRaisesThemOnceEachAndRefusesTheRest) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all(); // a game: EDITOR is never reached
	EXPECT_EQ(engine.level_initialized(), GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.class_names(), kClasses);
	EXPECT_TRUE(engine.errors().empty());

	const struct {
		bool initialize;
		GDExtensionInitializationLevel level;
		const char *message;
	} refused[] = {
			{true, GDEXTENSION_INITIALIZATION_SCENE, "Level '2' must be higher than the current level '2'"},
			{true, GDEXTENSION_INITIALIZATION_CORE, "Level '0' must be higher than the current level '2'"},
			{false, GDEXTENSION_INITIALIZATION_EDITOR, ""},
	};
	for (const auto &r : refused) {
		SCOPED_TRACE(std::string(r.initialize ? "initialize " : "deinitialize ") + std::to_string(r.level));
		engine.clear_captures();
		r.initialize ? engine.initialize(r.level) : engine.deinitialize(r.level);
		const auto errors = engine.errors();
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_EQ(errors[0].message, r.message);
		EXPECT_EQ(engine.registrations().size(), kClasses.size()); // the library was not called
		EXPECT_TRUE(engine.unregistration_order().empty());
		EXPECT_EQ(engine.level_initialized(), GDEXTENSION_INITIALIZATION_SCENE);
	}
	engine.clear_captures();
	engine.deinitialize_all();
	EXPECT_EQ(engine.level_initialized(), -1);
	EXPECT_EQ(engine.unregistration_order(), std::vector<std::string>(kClasses.rbegin(), kClasses.rend()));
	EXPECT_TRUE(engine.errors().empty());
}

TEST(Levels, AnEditorAlsoReachesEditor) {
	host::HostOptions options;
	options.editor = true;
	host::EngineHost engine(options);
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	EXPECT_EQ(engine.level_initialized(), GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_EQ(engine.class_names(), kClasses);
	EXPECT_TRUE(engine.errors().empty());
}

// The engine never passes a level from MAX on; the binding layer's callbacks refuse one all the same.
TEST(Levels, TheLibraryRefusesLevelsFromFourOnWithAnError) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	const GDExtensionInitialization &record = engine.initialization();
	for (int level : {4, 5}) {
		engine.clear_captures();
		record.initialize(record.userdata, GDExtensionInitializationLevel(level));
		EXPECT_EQ(engine.errors().size(), 1u) << "initialize " << level;
		engine.clear_captures();
		record.deinitialize(record.userdata, GDExtensionInitializationLevel(level));
		EXPECT_EQ(engine.errors().size(), 1u) << "deinitialize " << level;
	}
	EXPECT_TRUE(engine.registrations().empty());
}

// A second initialization of SCENE, as a second loader of the same library might make (the engine
// refuses one itself): the classes stay registered once, and the last deinitialization frees all.
TEST(Levels, ARepeatedSceneInitializationRegistersOnceAndLeaksNothing) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	const GDExtensionInitialization &record = engine.initialization();
	const int64_t blocks_before = host::memory_stats().live_blocks;
	record.initialize(record.userdata, GDEXTENSION_INITIALIZATION_SCENE);
	record.initialize(record.userdata, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.registrations().size(), kClasses.size());
	EXPECT_EQ(engine.class_names(), kClasses);
	size_t methods = 0;
	for (const std::string &name : kClasses)
		methods += engine.methods(name).size();
	EXPECT_EQ(methods, 74u);

	record.deinitialize(record.userdata, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(engine.class_names(), kClasses); // one initialization is still open
	record.deinitialize(record.userdata, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_TRUE(engine.class_names().empty());
	EXPECT_EQ(host::memory_stats().live_blocks, blocks_before); // every binding object freed
	EXPECT_TRUE(engine.errors().empty());
}

TEST(Registration, EveryClassIsAConcreteExposedRefCountedWithItsCallbacks) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	const auto registrations = engine.registrations();
	// Fatal, because the loop below indexes registrations by the positions in kClasses.
	ASSERT_EQ(registrations.size(), kClasses.size());
	for (size_t i = 0; i < kClasses.size(); i++) {
		const host::ClassRegistration &r = registrations[i];
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.name, kClasses[i]);
		EXPECT_EQ(r.parent, "RefCounted");
		EXPECT_EQ(r.level, GDEXTENSION_INITIALIZATION_SCENE);
		const GDExtensionClassCreationInfo4 &info = r.info;
		EXPECT_EQ(info.is_virtual, 0);
		EXPECT_EQ(info.is_abstract, 0);
		EXPECT_EQ(info.is_exposed, 1);
		EXPECT_EQ(info.is_runtime, 0);
		// The pointers from here to call_virtual_with_data_func are optional features that these
		// classes leave unset; the loop below covers the callbacks that must be present.
		EXPECT_EQ(info.icon_path, nullptr);
		EXPECT_EQ(info.reference_func, nullptr);
		EXPECT_EQ(info.unreference_func, nullptr);
		EXPECT_EQ(info.get_virtual_call_data_func, nullptr);
		EXPECT_EQ(info.call_virtual_with_data_func, nullptr);
		for (const void *callback : {(const void *)info.set_func, (const void *)info.get_func,
					 (const void *)info.get_property_list_func, (const void *)info.free_property_list_func,
					 (const void *)info.property_can_revert_func, (const void *)info.property_get_revert_func,
					 (const void *)info.validate_property_func, (const void *)info.notification_func,
					 (const void *)info.to_string_func, (const void *)info.create_instance_func,
					 (const void *)info.free_instance_func, (const void *)info.get_virtual_func})
			EXPECT_NE(callback, nullptr);
		// The user data is the class's interned name.
		EXPECT_EQ(host::read_string_name(info.class_userdata), r.name);
		// None of the classes overrides a virtual method, so even a name as common as _ready must
		// give null.
		host::Value method = host::Value::string_name("_ready");
		EXPECT_EQ(info.get_virtual_func(info.class_userdata, method.native(), 0), nullptr);
	}
}

// ---- instances ------------------------------------------------------------------------------------
struct InstanceCase {
	std::string class_name;
	bool notify;
};

class Instances : public ::testing::TestWithParam<InstanceCase> {
protected:
	void SetUp() override {
		// If loading fails, gtest skips the test body, so the tests can rely on registered
		// classes.
		ASSERT_TRUE(engine.load()) << engine.load_error();
		engine.initialize_all();
	}
	host::EngineHost engine;
};

// Filters by object and by code, so notifications sent to other objects do not count.
size_t count_notifications(const host::EngineHost &engine, uint64_t id, int32_t what) {
	auto all = engine.notifications();
	return std::count_if(all.begin(), all.end(), [&](const host::NotificationRecord &n) {
		return n.object_id == id && n.what == what;
	});
}

TEST_P(Instances, LiveOnEngineMemoryAndAreDestroyedOnceWhenTheLastReferenceGoes) {
	const InstanceCase c = GetParam();
	// The three baselines are taken after SetUp has registered the classes, so that what
	// registration allocated is not mistaken for a leak of the instance.
	const host::MemoryStats memory_before = host::memory_stats();
	const host::ValueStats values_before = host::live_values();
	const size_t objects_before = engine.live_objects();
	// Kept outside the block because the id is needed once the object is gone. The block itself
	// ends the life of every handle and value made in it, before the totals are compared.
	uint64_t id = 0;
	{
		host::Object object = engine.create(c.class_name, c.notify);
		ASSERT_TRUE(object);
		id = object.id();
		EXPECT_EQ(object.class_name(), c.class_name);
		EXPECT_NE(object.instance(), nullptr);
		EXPECT_GT(host::memory_stats().live_blocks, memory_before.live_blocks);
		EXPECT_EQ(count_notifications(engine, id, 0), c.notify ? 1u : 0u); // post-initialisation

		const host::ObjectText text = engine.to_string(object);
		EXPECT_TRUE(text.valid);
		// The id is printed as a signed number, so one with its top bit set comes out negative:
		// 0x8000000000000001 gives -9223372036854775807.
		EXPECT_EQ(text.text, "<" + c.class_name + "#" + std::to_string(static_cast<int64_t>(id)) + ">");

		// Asked twice before either list is released: both empty.
		host::PropertyList first = engine.get_property_list(object);
		host::PropertyList second = engine.get_property_list(object);
		EXPECT_EQ(first.count, 0u);
		EXPECT_EQ(second.count, 0u);
		// Each list goes back through the object it came from, including the empty ones.
		engine.free_property_list(object, first);
		engine.free_property_list(object, second);

		host::Value out(7);
		// A class without properties must report an unknown name as not handled, for writing as
		// well as for reading.
		EXPECT_FALSE(engine.set_property(object, "anything", host::Value(1)));
		EXPECT_FALSE(engine.get_property(object, "anything", &out));

		host::Object second_reference = object; // a second script reference keeps it alive
		object.reset();
		// The first handle is gone but second_reference still holds the object, so nothing may be
		// freed until the block ends.
		EXPECT_TRUE(engine.frees().empty());
	}
	auto frees = engine.frees();
	// Exactly one entry rules out both a leak and a double free; it is fatal because the next
	// lines read frees[0].
	ASSERT_EQ(frees.size(), 1u);
	EXPECT_EQ(frees[0].object_id, id);
	EXPECT_EQ(frees[0].class_name, c.class_name);
	// The id must no longer lead to an object, so a stale id cannot reach freed memory.
	EXPECT_FALSE(engine.object_from_id(id));
	EXPECT_EQ(engine.live_objects(), objects_before);
	EXPECT_EQ(host::memory_stats().live_blocks, memory_before.live_blocks);
	EXPECT_EQ(host::memory_stats().live_bytes, memory_before.live_bytes);
	EXPECT_EQ(host::live_values(), values_before);
	EXPECT_TRUE(engine.errors().empty());
}

// Calls the registered function pointers directly, which allows arguments such as a null instance.
TEST_P(Instances, CallbacksAnswerAsAClassWithoutProperties) {
	const InstanceCase c = GetParam();
	const host::ClassRegistration *r = engine.find_class(c.class_name);
	ASSERT_NE(r, nullptr);
	const GDExtensionClassCreationInfo4 &info = r->info;
	host::Object object = engine.create(c.class_name, c.notify);
	ASSERT_TRUE(object);
	host::Value name = host::Value::string_name("volume");
	host::Value value(1.5);
	EXPECT_EQ(info.property_can_revert_func(object.instance(), name.native()), 0);
	EXPECT_EQ(info.property_get_revert_func(object.instance(), name.native(), value.variant()), 0);
	// A refused revert must not write to the output, so the value put in before the call is still
	// there.
	EXPECT_EQ(value, host::Value(1.5));

	host::Value hint_string("Resource"), class_name = host::Value::string_name("Texture");
	// Every field gets a recognisable value, so that the checks below would notice a callback that
	// rewrote the type, name, hint or usage.
	GDExtensionPropertyInfo property{GDEXTENSION_VARIANT_TYPE_INT, name.native(), class_name.native(), 17,
			hint_string.native(), 6};
	EXPECT_EQ(info.validate_property_func(object.instance(), &property), 1);
	EXPECT_EQ(property.type, GDEXTENSION_VARIANT_TYPE_INT);
	EXPECT_EQ(host::read_string_name(property.name), "volume");
	EXPECT_EQ(property.hint, 17u);
	EXPECT_EQ(property.usage, 6u);

	// Without an instance: nothing there, nothing touched.
	uint32_t count = 99;
	// The count starts at 99 so that the 0 below can only have been written by the callback; the
	// engine would otherwise read entries behind a null list.
	EXPECT_EQ(info.get_property_list_func(nullptr, &count), nullptr);
	EXPECT_EQ(count, 0u);
	// Gives 0 without an instance, where the same property gave 1 with one.
	EXPECT_EQ(info.validate_property_func(nullptr, &property), 0);
	GDExtensionBool valid = 0;
	host::Value text("");
	info.to_string_func(nullptr, &valid, text.native());
	EXPECT_EQ(valid, 0);
	EXPECT_EQ(text.as_string(), "");
	// Freeing a null instance must do nothing and, as the next check shows, report nothing.
	info.free_instance_func(info.class_userdata, nullptr);
	EXPECT_TRUE(engine.errors().empty());
}

// Pairs each class with both ways of creation, with and without the notification: 5 classes give
// 10 cases.
std::vector<InstanceCase> instance_cases() {
	std::vector<InstanceCase> cases;
	for (const std::string &name : kClasses)
		for (bool notify : {true, false})
			cases.push_back({name, notify});
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Classes, Instances, ::testing::ValuesIn(instance_cases()),
		[](const ::testing::TestParamInfo<InstanceCase> &info) {
			// Gives readable names such as ScreenReader_silent. gtest allows only letters, digits
			// and underscores here, and the names must be unique, hence the suffix.
			return info.param.class_name + (info.param.notify ? "_notified" : "_silent");
		});

// The resource-type hint (17) names its class in the hint text: validation writes the class name
// there. Every other field, and the hint text under any other hint, comes back as it went in.
TEST(Instances, PropertyValidationWritesTheClassNameAsAResourceTypeHintText) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	host::Object object = engine.create("BelvarundAudioNative");
	ASSERT_TRUE(object);
	const GDExtensionClassValidateProperty validate = engine.find_class("BelvarundAudioNative")->info.validate_property_func;
	const struct {
		uint32_t hint;
		const char *hint_text_after;
	} cases[] = {{17, "Texture2D"}, {0, "Resource"}, {18, "Resource"}, {16, "Resource"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.hint);
		host::Value name = host::Value::string_name("cover"), class_name = host::Value::string_name("Texture2D");
		host::Value hint_text("Resource");
		GDExtensionPropertyInfo property{GDEXTENSION_VARIANT_TYPE_OBJECT, name.native(), class_name.native(), c.hint,
				hint_text.native(), 4102};
		EXPECT_EQ(validate(object.instance(), &property), 1);
		EXPECT_EQ(property.type, GDEXTENSION_VARIANT_TYPE_OBJECT);
		EXPECT_EQ(host::read_string_name(property.name), "cover");
		EXPECT_EQ(host::read_string_name(property.class_name), "Texture2D");
		EXPECT_EQ(property.hint, c.hint);
		EXPECT_EQ(host::read_string(property.hint_string), c.hint_text_after);
		EXPECT_EQ(property.usage, 4102u);
	}
	EXPECT_TRUE(engine.errors().empty());
}

TEST(Instances, ExhaustedEngineMemoryGivesNoObjectAndAMessage) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	const size_t objects_before = engine.live_objects();
	engine.fail_allocations(true);
	host::Object object = engine.create("BelvarundAudioNative");
	engine.fail_allocations(false);
	EXPECT_FALSE(object);
	EXPECT_EQ(engine.live_objects(), objects_before);
	// Printed once, by the engine's allocator; the library adds no second copy.
	const auto errors = engine.errors();
	EXPECT_EQ(descriptions(errors), std::vector<std::string>{"Parameter \"mem\" is null."});
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_EQ(errors[0].function, "alloc_static");
}

// ---- an engine without one of the interface functions ---------------------------------------------
TEST(MissingInterfaceFunction, EachOneIsReportedByNameAndRefused) {
	// The names are gathered from a successful load instead of a fixed list, so an interface
	// function the library starts to use later is covered without a change here.
	std::vector<std::string> asked;
	{
		host::EngineHost engine;
		ASSERT_TRUE(engine.load()) << engine.load_error();
		// The set only drops repeats; the vector keeps the order in which the names were first
		// asked for.
		std::set<std::string> seen;
		for (const std::string &name : engine.requested_functions())
			if (seen.insert(name).second)
				asked.push_back(name);
	}
	ASSERT_FALSE(asked.empty());
	for (const std::string &name : asked) {
		SCOPED_TRACE(name);
		host::HostOptions options;
		// Hides one function at a time in a fresh engine, so each refusal has a single cause.
		options.hidden_functions = {name};
		host::EngineHost engine(options);
		::testing::internal::CaptureStdout();
		// Standard output is captured around the load because a library that has no print_error
		// cannot report through the engine.
		const bool accepted = engine.load();
		const std::string out = ::testing::internal::GetCapturedStdout();
		EXPECT_FALSE(accepted);
		const std::string message = "Unable to load GDExtension interface function " + name + "()";
		if (name == "print_error") {
			// The fallback is one complete line: it has the prefix and a closing full stop that
			// the engine's error description lacks.
			EXPECT_EQ(out, "ERROR: " + message + ".\n");
		} else {
			auto all = descriptions(engine.errors());
			// Counts the exact message, so other errors may stand beside it, but this one must
			// appear once.
			EXPECT_EQ(std::count(all.begin(), all.end(), message), 1) << ::testing::PrintToString(all);
		}
		engine.initialize_all();
		// After the refusal the levels must find no callback that registers classes through an
		// incomplete interface.
		EXPECT_TRUE(engine.registrations().empty());
	}
}

} // namespace
