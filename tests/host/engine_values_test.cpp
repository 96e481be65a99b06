// The engine host's own side of the interface: the value types and lookups the library relies on,
// reached through get_proc_address exactly as the library reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine_host.hpp"

namespace {

// The cast to F is unchecked, so each caller must pair a function name with its matching interface
// type. An unknown name comes back as a null F, which must not be called.
template <typename F>
F lookup(const char *name) {
	return reinterpret_cast<F>(host::EngineHost::proc_address()(name));
}

class EngineValues : public ::testing::Test {
protected:
	// GoogleTest builds a new fixture for each test, so every test has a host of its own and can
	// count errors from zero without clearing them first.
	host::EngineHost engine;
};

TEST_F(EngineValues, UnknownAndHiddenFunctionsAnswerNullWithAnError) {
	EXPECT_EQ(host::EngineHost::proc_address()("no_such_function"), nullptr);
	EXPECT_EQ(engine.errors().size(), 1u);
	EXPECT_NE(engine.errors()[0].description.find("no_such_function"), std::string::npos);
	EXPECT_NE(host::EngineHost::proc_address()("mem_alloc"), nullptr);
}

TEST_F(EngineValues, StringsKeepTheToCharsContract) {
	auto new_utf8 = lookup<GDExtensionInterfaceStringNewWithUtf8CharsAndLen2>("string_new_with_utf8_chars_and_len2");
	auto to_utf8 = lookup<GDExtensionInterfaceStringToUtf8Chars>("string_to_utf8_chars");
	auto to_utf16 = lookup<GDExtensionInterfaceStringToUtf16Chars>("string_to_utf16_chars");
	// Two calls in one: the first looks up the getter, the second asks it for the destructor of
	// String. The pointer in destroy therefore fits String slots only.
	auto destroy = lookup<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(GDEXTENSION_VARIANT_TYPE_STRING);
	ASSERT_NE(destroy, nullptr);
	// Taken before the String exists and compared again after destroy, so a payload that destroy
	// failed to give back would show as a difference.
	const host::ValueStats before = host::live_values();
	// Left unset on purpose: new_utf8 constructs the String into this pointer-sized slot. From
	// then on the slot holds a value that has to be destroyed once.
	void *s;
	const std::string text = "h\xC3\xA9llo \xF0\x9F\x8E\xB5"; // é and a musical note (two UTF-16 units)
	EXPECT_EQ(new_utf8(&s, text.c_str(), static_cast<GDExtensionInt>(text.size())), 0);
	// A null buffer only asks for the length. The text is 11 bytes: 1 for h, 2 for é, 3 for llo, 1
	// for the space and 4 for the note.
	EXPECT_EQ(to_utf8(&s, nullptr, 0), static_cast<GDExtensionInt>(text.size()));
	char buffer[4] = {'x', 'x', 'x', 'x'};
	// The answer is the length of the whole text, 11, and not the 3 bytes that fit. A caller must
	// not take it for the number of bytes written.
	EXPECT_EQ(to_utf8(&s, buffer, 3), static_cast<GDExtensionInt>(text.size()));
	EXPECT_EQ(std::string(buffer, 4), "h\xC3\xA9x"); // three bytes written, no terminator
	EXPECT_EQ(to_utf16(&s, nullptr, 0), 8); // seven characters, the last one a surrogate pair
	destroy(&s);
	EXPECT_EQ(host::live_values(), before);
}

TEST_F(EngineValues, StringCopiesShareAndWritesUnshare) {
	host::Value a("abc");
	host::Value b = a;
	// The function returns a writable char32_t pointer into the String. The write below goes
	// through it, so b must already have stopped sharing its payload with a when the pointer is
	// handed out.
	auto index = lookup<char32_t *(*)(GDExtensionStringPtr, GDExtensionInt)>("string_operator_index");
	*index(b.native(), 0) = U'z';
	EXPECT_EQ(a.as_string(), "abc");
	EXPECT_EQ(b.as_string(), "zbc");
	EXPECT_NE(index(b.native(), 3), nullptr); // the terminator slot
	// The text has three characters, so index 3 is the last slot that exists and index 4 is
	// answered with null.
	EXPECT_EQ(index(b.native(), 4), nullptr);
}

// One row of the conversion table. The field to selects both directions of the round trip and the
// destructor, so expected has to be a value of that same type.
struct Conversion {
	host::Value from;
	GDExtensionVariantType to;
	host::Value expected;
};

class Conversions : public ::testing::TestWithParam<Conversion> {
protected:
	host::EngineHost engine;
};

// The source Variant is turned into a native value and that one back into a Variant. Comparing
// Variants lets this single body serve every target type, and a wrong step in either direction
// fails the row.
TEST_P(Conversions, AreTheEnginesLenientOnes) {
	const Conversion &c = GetParam();
	auto to_type = lookup<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor")(c.to);
	auto from_type = lookup<GDExtensionInterfaceGetVariantFromTypeConstructor>("get_variant_from_type_constructor")(c.to);
	ASSERT_NE(to_type, nullptr);
	// Raw storage that to_type constructs into. A new row may only name a target type whose native
	// form fits in 16 bytes with an alignment of 8.
	alignas(8) unsigned char native[16];
	// The interface takes its source as a writable Variant pointer, while the row is const and
	// belongs to GoogleTest, so a copy is converted.
	host::Value source = c.from;
	to_type(native, source.variant());
	alignas(8) unsigned char variant[24];
	from_type(variant, native);
	// The Variant that from_type built in raw storage is handed over to result. It gets no destroy
	// of its own here, unlike native below.
	host::Value result = host::Value::adopt(variant);
	EXPECT_EQ(result, c.expected);
	// Plain types such as int have no destructor and the lookup answers null for them. String,
	// Dictionary and Array natives hold a payload and must be destroyed.
	if (auto destroy = lookup<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(c.to))
		destroy(native);
}

// For integers, "-x-y-7" has three minus signs before its digit and gives -7, while "--7" has two
// and gives 7. The row with 4294967296 + 22050 would come out as 22050 if any step cut the value
// to 32 bits. A StringName is not read as a number: "42" gives 42 as a String but 0 as a
// StringName.
INSTANTIATE_TEST_SUITE_P(Table, Conversions,
		::testing::Values(Conversion{host::Value("42"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(42)},
				Conversion{host::Value(" -7x"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(-7)},
				// Every digit up to the first point counts; each leading '-' turns the sign.
				Conversion{host::Value("1a2"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(12)},
				Conversion{host::Value("abc7"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(7)},
				Conversion{host::Value("--7"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(7)},
				Conversion{host::Value("-x-y-7"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(-7)},
				Conversion{host::Value("-1.9"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(-1)},
				Conversion{host::Value("1.2.3"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(1)},
				Conversion{host::Value::string_name("42"), GDEXTENSION_VARIANT_TYPE_INT, host::Value(0)},
				Conversion{host::Value(), GDEXTENSION_VARIANT_TYPE_INT, host::Value(0)},
				Conversion{host::Value(2.9), GDEXTENSION_VARIANT_TYPE_INT, host::Value(2)},
				Conversion{host::Value(true), GDEXTENSION_VARIANT_TYPE_INT, host::Value(1)},
				Conversion{host::Value(int64_t(4294967296) + 22050), GDEXTENSION_VARIANT_TYPE_INT,
						host::Value(int64_t(4294967296) + 22050)},
				Conversion{host::Value(3), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(3.0)},
				Conversion{host::Value("0.5"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(0.5)},
				// Decimal only: no hexadecimal, no infinity, reading stops where the form ends.
				Conversion{host::Value("0x64"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(0.0)},
				Conversion{host::Value("inf"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(0.0)},
				Conversion{host::Value(" 12.5dB"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(12.5)},
				Conversion{host::Value("-2.5e-1"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(-0.25)},
				Conversion{host::Value("1E3"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(1000.0)},
				Conversion{host::Value("0.1"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(0.1)},
				Conversion{host::Value::string_name("2.5"), GDEXTENSION_VARIANT_TYPE_FLOAT, host::Value(0.0)},
				Conversion{host::Value(0.0), GDEXTENSION_VARIANT_TYPE_BOOL, host::Value(false)},
				Conversion{host::Value("x"), GDEXTENSION_VARIANT_TYPE_BOOL, host::Value(true)},
				Conversion{host::Value(42), GDEXTENSION_VARIANT_TYPE_STRING, host::Value("42")},
				Conversion{host::Value(1.0), GDEXTENSION_VARIANT_TYPE_STRING, host::Value("1.0")},
				Conversion{host::Value(7), GDEXTENSION_VARIANT_TYPE_VECTOR3, host::Value(host::Vector3{})},
				Conversion{host::Value(7), GDEXTENSION_VARIANT_TYPE_DICTIONARY, host::Value::dictionary({})},
				Conversion{host::Value(host::Bytes{1, 2}), GDEXTENSION_VARIANT_TYPE_ARRAY,
						host::Value::array({host::Value(1), host::Value(2)})}));

// Beyond 64 bits the engine reports the text and gives the nearest end of the range.
TEST_F(EngineValues, TextBeyondSixtyFourBitsIsReportedAndSaturates) {
	// The first two texts are the exact ends of the range and must convert without a report. The
	// third is one above the upper end. A null message stands for no report expected.
	const struct {
		const char *text;
		int64_t value;
		const char *message;
	} cases[] = {
			{"9223372036854775807", INT64_MAX, nullptr},
			{"-9223372036854775808", INT64_MIN, nullptr},
			{"9223372036854775808", INT64_MAX,
					"Cannot represent 9223372036854775808 as a 64-bit signed integer, since the value is too big."},
			{"-99999999999999999999", INT64_MIN,
					"Cannot represent -99999999999999999999 as a 64-bit signed integer, since the value is too small."},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// One host serves all the cases, so the reports of the case before have to go or the count
		// below would include them.
		engine.clear_captures();
		EXPECT_EQ(host::Value(c.text).convert(GDEXTENSION_VARIANT_TYPE_INT), host::Value(c.value));
		const auto errors = engine.errors();
		if (!c.message) {
			EXPECT_TRUE(errors.empty());
			continue;
		}
		// An assertion that ends the test, because the next lines read errors[0].
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_EQ(errors[0].message, c.message);
		EXPECT_EQ(errors[0].function, "to_int");
	}
}

// Where the host cannot promise the engine's answer, it ends the test rather than guess.
TEST(EngineValuesDeath, TextsTheHostCannotConvertExactlyEndTheTest) {
	// The first two texts start an exponent but give it no digits. The last two are well formed
	// but lie outside what a double holds, which ends near 1.8e308 at the top and 4.9e-324 at the
	// bottom.
	for (const char *text : {"1.5e", "2e+x", "1e600", "1e-600"}) {
		SCOPED_TRACE(text);
		// EXPECT_DEATH runs the statement in a child process and matches what it wrote to the
		// standard error, so this process survives and the loop goes on to the next text.
		EXPECT_DEATH(host::Value(text).convert(GDEXTENSION_VARIANT_TYPE_FLOAT), "host: refused");
	}
}

// The engine's Dictionary and Array always hold a payload and dereference it; a null slot is an
// unconstructed or destroyed value, which the host refuses at once.
TEST(EngineValuesDeath, NullContainerSlotsEndTheTest) {
	// The calls below get the address of this variable, which is a valid pointer. What is null is
	// the payload pointer stored in the slot, and that is what must be refused.
	void *null_slot = nullptr;
	host::Value key("volume");
	auto index = lookup<GDExtensionInterfaceDictionaryOperatorIndex>("dictionary_operator_index");
	EXPECT_DEATH(index(&null_slot, key.variant()), "host: refused, a null Dictionary slot");
	auto array_index = lookup<GDExtensionInterfaceArrayOperatorIndex>("array_operator_index");
	EXPECT_DEATH(array_index(&null_slot, 0), "host: refused, a null Array slot");
	auto get = lookup<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method");
	// The method is looked up outside EXPECT_DEATH, so that only the call on the null slot can end
	// the child process.
	auto size = get(GDEXTENSION_VARIANT_TYPE_DICTIONARY, host::Value::string_name("size").native(), 3173160232);
	int64_t count = 0;
	EXPECT_DEATH(size(&null_slot, nullptr, &count, 0), "host: refused, a null Dictionary slot");
	// Constructor 1 of Array is the copy constructor. It takes its source through an argument
	// array, so the null slot arrives one pointer further away than in the calls above.
	auto copy = lookup<GDExtensionInterfaceVariantGetPtrConstructor>("variant_get_ptr_constructor")(
			GDEXTENSION_VARIANT_TYPE_ARRAY, 1);
	void *target = nullptr;
	const GDExtensionConstTypePtr from[] = {&null_slot};
	EXPECT_DEATH(copy(&target, from), "host: refused, a null Array slot");
}

TEST_F(EngineValues, DictionariesKeepOrderAndCompareKeysByValue) {
	// "b" goes in before "a", so a dictionary that sorted its keys would fail the checks on order
	// below.
	host::Value d = host::Value::dictionary({{host::Value("b"), host::Value(1)}, {host::Value("a"), host::Value(2)}});
	auto index = lookup<GDExtensionInterfaceDictionaryOperatorIndex>("dictionary_operator_index");
	host::Value key("b"); // another String payload with the same text
	// The result points at the value inside the dictionary. It is copied out before the next index
	// call, which inserts an entry.
	GDExtensionVariantPtr v = index(d.native(), key.variant());
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(host::Value::copy_of(v), host::Value(1));
	EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a"}));
	// Looking up a missing key changes the dictionary, so the key list grows to three. The key is
	// a temporary that dies with this statement, yet the dictionary must still list it on the next
	// line.
	EXPECT_TRUE(index(d.native(), host::Value("c").variant()) != nullptr); // inserts nil
	EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a", "c"}));
	EXPECT_TRUE(d.get(host::Value("c")).is_nil());
	EXPECT_TRUE(d.has(host::Value::string_name("a"))); // a StringName key finds its String
}

TEST_F(EngineValues, ByteArraysCopyOnWrite) {
	host::Value a(host::Bytes{1, 2, 3});
	host::Value b = a;
	auto index = lookup<GDExtensionInterfacePackedByteArrayOperatorIndex>("packed_byte_array_operator_index");
	*index(b.native(), 1) = 9;
	EXPECT_EQ(a.as_bytes(), (host::Bytes{1, 2, 3}));
	EXPECT_EQ(b.as_bytes(), (host::Bytes{1, 9, 3}));
	// A byte array has no terminator slot: with three bytes, index 3 is already outside. A String
	// of three characters still answers for index 3.
	EXPECT_EQ(index(b.native(), 3), nullptr);
}

TEST_F(EngineValues, BuiltinMethodsNeedTheirHash) {
	auto get = lookup<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method");
	host::Value size = host::Value::string_name("size");
	EXPECT_NE(get(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, size.native(), 3173160232), nullptr);
	// The lookup of the right hash came first, so after this clearing the one error counted below
	// can only come from the wrong hash.
	engine.clear_captures();
	EXPECT_EQ(get(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, size.native(), 1), nullptr);
	EXPECT_EQ(engine.errors().size(), 1u);

	auto resize = get(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, host::Value::string_name("resize").native(), 848867239);
	host::Value bytes(host::Bytes{});
	// error starts at -1 so that the 0 expected below must have been written by the call.
	int64_t n = 5, error = -1;
	// A builtin method takes pointers to native values, here a plain int64_t, and writes its
	// result through the third parameter.
	const void *args[] = {&n};
	resize(bytes.native(), args, &error, 1);
	EXPECT_EQ(error, 0);
	EXPECT_EQ(bytes.size(), 5u);
}

TEST_F(EngineValues, PrintAndPushErrorAreCaptured) {
	auto utility = lookup<GDExtensionInterfaceVariantGetPtrUtilityFunction>("variant_get_ptr_utility_function");
	auto print = utility(host::Value::string_name("print").native(), 2648703342);
	auto push_error = utility(host::Value::string_name("push_error").native(), 2648703342);
	ASSERT_NE(print, nullptr);
	host::Value a("level "), b(3), nil;
	// The utility functions take pointers to Variants, not to native values as resize does. The
	// count in the last parameter says how many are read: print joins both without a separator,
	// push_error sees only "level ".
	const void *args[] = {a.variant(), b.variant()};
	print(nil.variant(), args, 2);
	push_error(nil.variant(), args, 1);
	EXPECT_EQ(engine.printed(), std::vector<std::string>{"level 3"});
	EXPECT_EQ(engine.pushed_errors(), std::vector<std::string>{"level "});
}

TEST_F(EngineValues, EngineMemoryIsCounted) {
	auto alloc = lookup<GDExtensionInterfaceMemAlloc>("mem_alloc");
	auto free = lookup<GDExtensionInterfaceMemFree>("mem_free");
	// The counters are read through a free function and not from the fixture's engine, so the test
	// compares against this snapshot instead of expecting zero.
	const host::MemoryStats before = host::memory_stats();
	void *p = alloc(100);
	EXPECT_EQ(host::memory_stats().live_bytes, before.live_bytes + 100);
	free(p);
	EXPECT_EQ(host::memory_stats().live_blocks, before.live_blocks);
	// alloc_calls counts calls made and does not go down with free, unlike live_blocks and
	// live_bytes.
	EXPECT_EQ(host::memory_stats().alloc_calls, before.alloc_calls + 1);
	engine.fail_allocations(true);
	EXPECT_EQ(alloc(8), nullptr);
	// Switched off again right after the one allocation meant to fail, so that nothing later in
	// the test is refused memory.
	engine.fail_allocations(false);
	ASSERT_EQ(engine.errors().size(), 1u); // as the engine's allocator prints it
	EXPECT_EQ(engine.errors()[0].description, "Parameter \"mem\" is null.");
	EXPECT_EQ(engine.errors()[0].function, "alloc_static");
}

// ---- an extension class of the test's own, registered straight through the interface ----------
int fake_instance = 0;

// Makes a RefCounted object as the base and then ties the test's instance to it under the class
// name "Fake". The name is fixed here, so "Fake" is the only class that can be created through
// this callback and match its registration.
GDExtensionObjectPtr fake_create(void *, GDExtensionBool) {
	host::Value base = host::Value::string_name("RefCounted"), name = host::Value::string_name("Fake");
	GDExtensionObjectPtr o = lookup<GDExtensionInterfaceClassdbConstructObject2>("classdb_construct_object2")(base.native());
	// The address of fake_instance serves as a non-null token; none of the callbacks reads through
	// it.
	lookup<GDExtensionInterfaceObjectSetInstance>("object_set_instance")(o, name.native(), &fake_instance);
	return o;
}
// The instance is a global and not an allocation, so there is nothing to give back.
void fake_free(void *, GDExtensionClassInstancePtr) {}
// Writes its text and leaves r_is_valid false.
void fake_to_string(GDExtensionClassInstancePtr, GDExtensionBool *r_is_valid, GDExtensionStringPtr r_out) {
	*r_is_valid = 0;
	// r_out is treated as an already constructed String, while string_new_with_utf8_chars
	// constructs into raw storage. Without this destroy the old payload would be overwritten and
	// lost.
	lookup<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(GDEXTENSION_VARIANT_TYPE_STRING)(r_out);
	lookup<GDExtensionInterfaceStringNewWithUtf8Chars>("string_new_with_utf8_chars")(r_out, "fake text");
}

// The registration call returns nothing, so success is judged afterwards by whether the host can
// find the class.
bool register_fake(host::EngineHost &engine, const std::string &name) {
	// The braces zero the structure, so each callback not set below is null.
	GDExtensionClassCreationInfo4 info{};
	info.create_instance_func = &fake_create;
	info.free_instance_func = &fake_free;
	info.to_string_func = &fake_to_string;
	host::Value class_name = host::Value::string_name(name), parent = host::Value::string_name("RefCounted");
	lookup<GDExtensionInterfaceClassdbRegisterExtensionClass4>("classdb_register_extension_class4")(
			engine.library_handle(), class_name.native(), parent.native(), &info);
	return engine.find_class(name) != nullptr;
}

TEST_F(EngineValues, ClassNamesMustBeIdentifiers) {
	// Accepted are ASCII letters, digits and underscores without a digit in front. The fifth
	// refused name is the empty one, and the fourth holds a letter outside ASCII.
	const struct {
		const char *name;
		bool accepted;
	} cases[] = {{"Fake", true}, {"_Fake_2", true}, {"2Fake", false}, {"Fake Class", false}, {"Fake-Class", false},
			{"F\xC3\xA4ke", false}, {"", false}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		engine.clear_captures();
		EXPECT_EQ(register_fake(engine, c.name), c.accepted);
		if (c.accepted) {
			EXPECT_TRUE(engine.errors().empty());
		} else {
			ASSERT_EQ(engine.errors().size(), 1u);
			EXPECT_EQ(engine.errors()[0].description,
					"Attempt to register extension class '" + std::string(c.name) + "', which is not a valid class identifier.");
		}
	}
}

TEST_F(EngineValues, AnExtensionClassTextIsTakenWhateverItsValidFlagSays) {
	ASSERT_TRUE(register_fake(engine, "Fake"));
	host::Object fake = engine.create("Fake");
	ASSERT_TRUE(fake);
	// to_string passes on the flag as the callback left it, while the two checks below show that
	// the text is used all the same.
	EXPECT_FALSE(engine.to_string(fake).valid);
	EXPECT_EQ(engine.engine_to_string(fake), "fake text");
	EXPECT_EQ(host::Value(fake).to_text(), "fake text");
}

TEST_F(EngineValues, ObjectsCountReferencesLikeRefCounted) {
	auto construct = lookup<GDExtensionInterfaceClassdbConstructObject2>("classdb_construct_object2");
	host::Value refcounted = host::Value::string_name("RefCounted");
	// The new object is alive although no Object holds it yet; its first reference is still
	// pending until from_engine takes it.
	GDExtensionObjectPtr raw = construct(refcounted.native());
	ASSERT_NE(raw, nullptr);
	EXPECT_EQ(engine.live_objects(), 1u);
	{
		host::Object first = host::Object::from_engine(raw); // takes the pending reference
		EXPECT_EQ(first.reference_count(), 1);
		host::Value held(first);
		EXPECT_EQ(first.reference_count(), 2);
		// The id is printed as a signed number. With the top bit set it is negative, so the text
		// has a minus sign after the #.
		EXPECT_EQ(held.to_text(), "<RefCounted#" + std::to_string(static_cast<int64_t>(first.id())) + ">");
		EXPECT_LT(static_cast<int64_t>(first.id()), 0); // RefCounted ids carry the top bit
	}
	// Leaving the block destroys held and then first, which takes the count from 2 to 0 and frees
	// the object.
	EXPECT_EQ(engine.live_objects(), 0u);
}

} // namespace
