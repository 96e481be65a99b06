// The two roads of a script call: argument counts, conversions and result writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "loaded_library.hpp"
#include "method_table.hpp"

namespace {
using host::Value;
using namespace glue_table;

// The tests call bound methods through the engine host and check what comes back. A Variant call
// goes through `call` and gives an error record with a value; a pointer call goes through
// `ptrcall` and writes raw bytes into prefilled storage, so bytes the method left alone can be
// told from written ones. `call_both` makes the two calls so that a test can compare them. Two
// tests walk the shared method table, while the others name their methods. Settings live in the
// backend object, so a test that sets a value reads it back from the same object.
const char *const BACKENDS[] = { "OpenALBackend", "SteamAudioBackend" };

class CallGlue : public test_support::LoadedLibrary {
protected:
	host::Object make(const std::string &cls) {
		host::Object object = engine().create(cls);
		// A fatal assertion cannot be used in a function that returns a value, so a failed
		// creation is recorded here and the test goes on with an empty object.
		EXPECT_TRUE(object) << cls;
		return object;
	}
};

// Comparing bits tells -0.0 from 0.0, which == treats as equal. The copy through memcpy avoids
// reading a double through a pointer of another type.
uint64_t bits_of(double value) {
	uint64_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// Walks the method table and calls each method that takes arguments with the last one left out.
// Objects are made once for a class and reused, which works because a refused call should not
// change them.
TEST_F(CallGlue, EveryMethodRefusesOneArgumentTooFew) {
	std::map<std::string, host::Object> objects;
	for (const Method &m : all_methods()) {
		if (m.arguments.empty()) {
			continue;
		}
		SCOPED_TRACE(std::string(m.class_name) + "::" + m.name);
		std::vector<Value> args;
		// Writing i + 1 < size leaves out the last argument: a method with five gets four, and a
		// method with one gets an empty list.
		for (size_t i = 0; i + 1 < m.arguments.size(); i++) {
			args.push_back(Value::default_of(m.arguments[i].type));
		}
		host::CallResult r;
		if (m.flags == STATIC) {
			r = engine().call_static(m.class_name, m.name, args);
		} else {
			// The lookup inserts an empty object for a class not met before, and that empty object
			// is what makes the condition true.
			if (!objects[m.class_name]) {
				objects[m.class_name] = make(m.class_name);
			}
			r = engine().call(objects[m.class_name], m.name, args);
		}
		EXPECT_EQ(r.error.error, GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS);
		// The error names the full declared count, not the number missing: a five-argument method
		// called with four reports 5.
		EXPECT_EQ(r.error.expected, int32_t(m.arguments.size()));
		EXPECT_EQ(r.error.argument, 0);
		EXPECT_TRUE(r.value.is_nil());
	}
}

TEST_F(CallGlue, PlayWithFourArgumentsDoesNotRun) {
	for (const char *cls : BACKENDS) {
		SCOPED_TRACE(cls);
		host::Object backend = make(cls);
		// Run, play would fail on a backend that is not initialised and set the sticky error.
		const host::CallResult r = engine().call(backend, "play", { 1, Value(host::Vector3{}), 0.0, 1.0 });
		EXPECT_EQ(r.error.error, GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS);
		EXPECT_EQ(r.error.expected, 5);
		EXPECT_TRUE(r.value.is_nil());
		// These two reads are the proof that the body was skipped: no sticky error was set and no
		// source was started.
		EXPECT_EQ(engine().call(backend, "had_error", {}).value, Value(false));
		EXPECT_EQ(engine().call(backend, "active_source_count", {}).value, Value(0));
	}
}

TEST_F(CallGlue, ExtraArgumentsAreIgnored) {
	host::Object backend = make("OpenALBackend");
	// The second extra argument is a String, so an attempt to convert the surplus to some declared
	// type would have something unsuitable to meet.
	const host::CallResult playing = engine().call(backend, "is_playing", { 7, "never read" });
	EXPECT_EQ(playing.error.error, GDEXTENSION_CALL_OK);
	EXPECT_EQ(playing.value, Value(false));

	host::Object native = make("BelvarundAudioNative");
	const host::CallResult hello = engine().call(native, "hello", { 1, 2.5, "three" });
	EXPECT_EQ(hello.error.error, GDEXTENSION_CALL_OK);
	EXPECT_EQ(hello.value, Value("belvarund_audio native extension is loaded"));
}

TEST_F(CallGlue, ArgumentsOfAnotherTypeGoThroughTheEngineConversion) {
	host::Object backend = make("OpenALBackend");
	// The handle is given as text, so the call succeeds only if the String is converted to an
	// integer before the method runs.
	const host::CallResult stop = engine().call(backend, "stop", { "12" });
	EXPECT_EQ(stop.error.error, GDEXTENSION_CALL_OK);
	EXPECT_TRUE(stop.value.is_nil());
	const host::CallResult playing = engine().call(backend, "is_playing", { "7" });
	EXPECT_EQ(playing.error.error, GDEXTENSION_CALL_OK);
	EXPECT_EQ(playing.value, Value(false));
	// A String where a float is declared: the engine's conversion decides, the call is made.
	EXPECT_EQ(engine().call(backend, "set_master_gain_db", { "2.5" }).error.error, GDEXTENSION_CALL_OK);
	// A nil Value is accepted for the float parameter as well; the check is on the call's error
	// code, not on the gain that results.
	EXPECT_EQ(engine().call(backend, "set_master_gain_db", { Value() }).error.error, GDEXTENSION_CALL_OK);
	// The engine reads decimals only: "0x64" and "inf" both arrive as 0, where no attenuation applies.
	for (const char *text : { "0x64", "inf" }) {
		SCOPED_TRACE(text);
		const host::CallResult at = engine().call_static("OpenALBackend", "attenuation_db_at", { text });
		EXPECT_EQ(at.error.error, GDEXTENSION_CALL_OK);
		EXPECT_EQ(at.value, Value(0.0));
	}
	// Reading stops where the number ends: "1e1 metres" is a distance of 10.
	EXPECT_EQ(engine().call_static("OpenALBackend", "attenuation_db_at", { "1e1 metres" }).value, Value(-20.0));
}

// Held as a double, which represents it exactly. It equals (2^24 - 1) * 2^104; adding half of its
// step, 2^103, gives (2^25 - 1) * 2^103, the tie defined below.
const double FLOAT_MAX = std::numeric_limits<float>::max();
// Halfway between the largest float and 2^128; the largest float's last mantissa bit is odd.
const double FLOAT_OVERFLOW_TIE = std::ldexp(double((1 << 25) - 1), 103);

// One value passed to a float parameter and the value expected back. The result is the stored
// float widened to double, so 0.1 returns as 0.10000000149011612 and not as 0.1.
struct FloatCase {
	double given;
	double received;
};

// The float nearest to the engine's double, ties to even, beyond the range to infinity.
const FloatCase FLOAT_CASES[] = {
	{ 0.1, 0.10000000149011612 },
	{ 1e40, std::numeric_limits<double>::infinity() },
	{ -1e40, -std::numeric_limits<double>::infinity() },
	{ 1.0 + std::ldexp(1.0, -24), 1.0 }, // halfway: down to the even neighbour
	{ 1.0 + 3 * std::ldexp(1.0, -24), 1.0 + std::ldexp(1.0, -22) }, // halfway: up to the even neighbour
	{ std::nextafter(FLOAT_OVERFLOW_TIE, 0.0), FLOAT_MAX }, // just below the tie: back to the largest float
	{ FLOAT_OVERFLOW_TIE, std::numeric_limits<double>::infinity() }, // the tie goes to the even side: infinity
	{ -0.0, -0.0 },
	{ 1e-50, 0.0 },
};

TEST_F(CallGlue, RealsArriveAsTheNearestFloatOnBothRoads) {
	for (const char *cls : BACKENDS) {
		host::Object backend = make(cls);
		for (const FloatCase &c : FLOAT_CASES) {
			SCOPED_TRACE(std::string(cls) + " given " + std::to_string(c.given));
			// Stops the test when the setter fails, since the reads below would otherwise compare
			// a gain left by an earlier case.
			ASSERT_TRUE(engine().call(backend, "set_master_gain_db", { c.given }).ok());
			host::BothRoads read = engine().call_both(backend, "master_gain_db", {});
			EXPECT_TRUE(read.agree());
			// The comparison is by bits because the table holds a -0.0 case, whose lost sign a
			// plain == would not notice.
			EXPECT_EQ(bits_of(read.variant.value.as_float()), bits_of(c.received));

			ASSERT_TRUE(engine().ptrcall(backend, "set_master_gain_db", { c.given }).called);
			read = engine().call_both(backend, "master_gain_db", {});
			EXPECT_TRUE(read.agree());
			EXPECT_EQ(bits_of(read.pointer.value.as_float()), bits_of(c.received));
		}
	}
}

// A method may keep a float or a 32-bit integer inside, but the engine's slot is a double or an
// int64. A four-byte write would leave fill bytes in the other half of the slot.
TEST_F(CallGlue, FloatAndIntResultsFillAllEightBytes) {
	host::Object backend = make("OpenALBackend");
	ASSERT_TRUE(engine().call(backend, "set_master_gain_db", { -0.5 }).ok());
	const host::PointerResult gain = engine().ptrcall(backend, "master_gain_db", {});
	double written;
	std::memcpy(&written, gain.payload(), sizeof(written));
	// Plain equality is enough here: -0.5 is exact in both float and double, so no rounding comes
	// between setting and reading.
	EXPECT_EQ(written, -0.5);
	// Byte 8 is the first one past the result; if it still holds the fill, the write was not wider
	// than eight bytes.
	EXPECT_EQ(gain.payload()[8], host::kResultFill);

	const host::PointerResult count = engine().ptrcall(backend, "active_source_count", {});
	int64_t value;
	std::memcpy(&value, count.payload(), sizeof(value));
	EXPECT_EQ(value, 0);
	EXPECT_EQ(count.payload()[8], host::kResultFill);
}

// The engine hands a method without a result its nil result Variant itself: nothing may be written to it.
TEST_F(CallGlue, MethodsWithoutAResultLeaveTheResultVariantAlone) {
	std::map<std::string, host::Object> objects;
	int checked = 0;
	for (const Method &m : all_methods()) {
		if (m.result != NONE) {
			continue;
		}
		SCOPED_TRACE(std::string(m.class_name) + "::" + m.name);
		std::vector<Value> args;
		for (const Argument &a : m.arguments) {
			// Default values are enough as arguments, because the test looks at the result storage
			// and not at what the method does.
			args.push_back(Value::default_of(a.type));
		}
		if (!objects[m.class_name]) {
			objects[m.class_name] = make(m.class_name);
		}
		const host::PointerResult r = engine().ptrcall(objects[m.class_name], m.name, args);
		ASSERT_TRUE(r.called);
		// The first eight raw bytes are the Variant's header. Zero there means the type tag still
		// says nil, and the loop below checks that the payload behind it still holds the fill.
		for (size_t i = 0; i < 8; i++) {
			EXPECT_EQ(r.raw[i], 0) << "type tag or padding byte " << i;
		}
		for (size_t i = 0; i < host::kPayloadBytes; i++) {
			EXPECT_EQ(r.payload()[i], host::kResultFill) << "payload byte " << i;
		}
		checked++;
	}
	// Guards against a filter that silently skips methods, which would let the loop pass with
	// little or nothing checked. Adding or removing a method without a result changes this number.
	EXPECT_EQ(checked, 24);
}

TEST_F(CallGlue, BoolBytesReadAsNonZeroAndWriteOneByte) {
	for (const char *cls : BACKENDS) {
		SCOPED_TRACE(cls);
		host::Object backend = make(cls);
		// Starting from false makes the later byte 2 a real change, so the final true cannot be a
		// value left from before.
		ASSERT_TRUE(engine().ptrcall(backend, "set_distance_law_enabled", { Value::bool_byte(0) }).called);
		EXPECT_EQ(engine().call(backend, "is_distance_law_enabled", {}).value, Value(false));
		ASSERT_TRUE(engine().ptrcall(backend, "set_distance_law_enabled", { Value::bool_byte(2) }).called);
		const host::PointerResult enabled = engine().ptrcall(backend, "is_distance_law_enabled", {});
		// The flag went in as 2 and must come out as 1: the byte is turned into a bool on the way
		// in, not stored and handed back.
		EXPECT_EQ(enabled.payload()[0], 1);
		for (size_t i = 1; i < host::kPayloadBytes; i++) {
			EXPECT_EQ(enabled.payload()[i], host::kResultFill) << "byte " << i;
		}
	}
}

TEST_F(CallGlue, StaticMethodsAnswerWithoutAnInstance) {
	// Pairs of distance and expected decibels. At 10 the law gives -20 * log10(10) = -20. At 0.5
	// the same formula would give about +6, and at -3 it has no value, so both are expected as 0.
	const std::pair<double, double> cases[] = { { 10.0, -20.0 }, { 0.5, 0.0 }, { -3.0, 0.0 }, { 1.0, 0.0 } };
	for (const char *cls : BACKENDS) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(cls) + " at " + std::to_string(c.first));
			const host::BothRoads r = engine().call_both_static(cls, "attenuation_db_at", { c.first });
			EXPECT_TRUE(r.agree());
			EXPECT_EQ(r.variant.value, Value(c.second));
		}
	}
}

TEST_F(CallGlue, EchoVectorReturnsItsArgumentBitForBit) {
	const float inf = std::numeric_limits<float>::infinity();
	const float quiet_nan = std::numeric_limits<float>::quiet_NaN();
	// The values are ones that a careless conversion changes: signed zeros, infinities, the
	// smallest denormal, which flushing to zero would lose, and a NaN.
	const host::Vector3 cases[] = {
		{ 1.0f, -2.5f, 3.25f }, { -0.0f, 0.0f, -0.0f }, { inf, -inf, 0.0f }, { 1e-45f, -3.4028235e38f, quiet_nan },
	};
	host::Object native = make("BelvarundAudioNative");
	for (const host::Vector3 &v : cases) {
		const host::BothRoads r = engine().call_both(native, "echo_vector", { Value(v) });
		EXPECT_TRUE(r.variant.ok());
		// Each road is compared with the input by bits, since a NaN never equals itself and -0.0
		// equals 0.0 under ==.
		EXPECT_TRUE(host::same_bits(r.variant.value.as_vector3(), v));
		EXPECT_TRUE(host::same_bits(r.pointer.value.as_vector3(), v));
	}
}

// A script integer reaches a 32-bit parameter as its low 32 bits, never clamped.
TEST_F(CallGlue, IntegersArriveAsTheirLow32Bits) {
	const int64_t two_to_32 = int64_t(1) << 32;
	const Value pcm(host::Bytes(64, 0));
	host::Object backend;
	for (const char *cls : BACKENDS) {
		host::Object candidate = make(cls);
		// Takes the first backend that initialises. The others are not needed, as the narrowing of
		// the argument is what is tested, not the backend.
		if (engine().call(candidate, "initialise", { false }).value == Value(true)) {
			backend = candidate;
			break;
		}
	}
	if (!backend) {
		GTEST_SKIP() << "no backend could open a device here";
	}
	// The mix rate is the one argument that varies, so acceptance shows which 32-bit value
	// arrived. For example, 2^32 - 22050 is 4294945246, whose low 32 bits read as a signed number
	// are -22050.
	const struct {
		int64_t mix_rate;
		bool accepted;
	} cases[] = {
		{ two_to_32 + 22050, true }, // arrives as 22050
		{ two_to_32, false }, // arrives as 0
		{ two_to_32 - 22050, false }, // arrives as -22050, where clamping would give a positive rate
		{ int64_t(2147483648), false }, // arrives as -2147483648
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mix_rate);
		for (int road = 0; road < 2; road++) {
			const std::vector<Value> args = { pcm, c.mix_rate, false, 16 };
			const Value id = road == 0 ? engine().call(backend, "create_buffer", args).value
									   : engine().ptrcall(backend, "create_buffer", args).value;
			// An id of 0 means the buffer was refused. The check is not fatal, so a failed case
			// still lets the loop finish and the shutdown below run.
			EXPECT_EQ(id.as_int() != 0, c.accepted) << (road == 0 ? "Variant road" : "pointer road");
			// An accepted buffer is destroyed at once, so none is left over for the next road or
			// for the shutdown.
			if (id.as_int() != 0) {
				engine().call(backend, "destroy_buffer", { id });
			}
		}
	}
	engine().call(backend, "shutdown", {});
}

// Engine objects given as the result storage are assigned, not written through: the old payload
// is released and whoever else shares it keeps it unchanged.
TEST_F(CallGlue, ObjectResultsAreAssignedIntoTheEnginesObject) {
	// Counted before the inner scope opens and compared after it closes, when the objects, options
	// and results are gone. A payload that was not released, or was released twice, would make the
	// counts differ.
	const host::ValueStats before = host::live_values();
	{
		host::Object native = make("BelvarundAudioNative");
		const Value old_dictionary = Value::dictionary({ { "old", 1 } });
		host::PtrCallOptions options;
		// The result slot now starts with the same dictionary that the test still holds, so a
		// write into the shared payload would show in old_dictionary.
		options.initial_result = old_dictionary;
		const host::PointerResult info = engine().ptrcall(native, "build_info", {}, options);
		EXPECT_EQ(info.value, engine().call(native, "build_info", {}).value);
		// The old key must be gone: the result replaces the previous dictionary and is not merged
		// into it.
		EXPECT_FALSE(info.value.has("old"));
		EXPECT_EQ(old_dictionary, Value::dictionary({ { "old", 1 } }));

		const Value old_bytes(host::Bytes{ 9, 9, 9 });
		// The same options are used again with another starting value, this time for a method that
		// returns bytes.
		options.initial_result = old_bytes;
		const std::vector<Value> eq_args = { Value(host::Bytes{ 0, 16, 0, 240, 255, 127, 1, 128 }), 48000, false, 80.0, 3000.0, 3.0 };
		const host::PointerResult filtered = engine().ptrcall_static("SteamAudioBackend", "voice_eq", eq_args, options);
		EXPECT_EQ(filtered.value, engine().call_static("SteamAudioBackend", "voice_eq", eq_args).value);
		EXPECT_EQ(filtered.value.type(), BYTES);
		EXPECT_EQ(old_bytes, Value(host::Bytes{ 9, 9, 9 }));

		host::Object backend = make("OpenALBackend");
		const host::BothRoads status = engine().call_both(backend, "get_status", {});
		EXPECT_TRUE(status.agree());
		EXPECT_EQ(status.variant.value.type(), DICTIONARY);
	}
	EXPECT_EQ(host::live_values(), before);
}

// A call to be made on both roads. The shape number is used in the trace text alone; the class and
// method names select what is called.
struct ShapeCase {
	int shape;
	const char *class_name;
	const char *method;
	std::vector<Value> args;
};

// One method of each of the 28 signature shapes, made on both roads from a fresh object.
std::vector<ShapeCase> shape_cases() {
	const Value v(host::Vector3{ 1.0f, 2.0f, 3.0f });
	const Value pcm(host::Bytes{ 0, 16, 0, 240 });
	return {
		{ 1, "OpenALBackend", "clear_error", {} },
		{ 2, "SteamAudioBackend", "stop", { 5 } },
		{ 3, "OpenALBackend", "set_source_pitch", { 5, 1.5 } },
		{ 4, "SteamAudioBackend", "set_source_position", { 5, v } },
		{ 5, "SteamAudioBackend", "set_listener", { v, v, v } },
		{ 6, "RawKeyboard", "count_typed_keys", { true } },
		{ 7, "OpenALBackend", "set_master_gain_db", { -3.0 } },
		{ 8, "OpenALBackend", "initialise", { false } },
		{ 9, "ScreenReader", "a_reader_is_on", {} },
		{ 10, "RawKeyboard", "is_down", { 65 } },
		{ 11, "ScreenReader", "try_path", { "/nowhere/nvdaControllerClient.dll" } },
		{ 12, "ScreenReader", "speak", { "hello", false } },
		{ 13, "SteamAudioBackend", "reap_finished", {} },
		{ 14, "SteamAudioBackend", "create_buffer", { pcm, 22050, false, 16 } },
		{ 15, "OpenALBackend", "play", { 1, v, 0.0, 1.0, false } },
		{ 16, "ScreenReader", "which", {} },
		{ 17, "SteamAudioBackend", "get_levels", {} },
		{ 18, "RawKeyboard", "is_running", {} },
		{ 19, "SteamAudioBackend", "is_playing", { 3 } },
		{ 20, "RawKeyboard", "presses_seen", {} },
		{ 21, "SteamAudioBackend", "master_gain_db", {} },
		{ 22, "SteamAudioBackend", "get_source_gain_db", { 3 } },
		{ 23, "BelvarundAudioNative", "hello", {} },
		{ 24, "BelvarundAudioNative", "echo_vector", { v } },
		{ 25, "BelvarundAudioNative", "build_info", {} },
		{ 26, "OpenALBackend", "get_available_hrtfs", {} },
		{ 27, "OpenALBackend", "attenuation_db_at", { 4.0 } },
		{ 28, "SteamAudioBackend", "voice_eq", { pcm, 44100, false, 100.0, 2500.0, -2.0 } },
	};
}

TEST_F(CallGlue, EveryShapeGivesTheSameAnswerOnBothRoads) {
	for (const ShapeCase &c : shape_cases()) {
		SCOPED_TRACE("shape " + std::to_string(c.shape) + ": " + c.class_name + "::" + c.method);
		const host::MethodDeclaration *declared = engine().find_method(c.class_name, c.method);
		// Fatal, because the declaration is dereferenced just below to choose between the static
		// and the instance call.
		ASSERT_NE(declared, nullptr);
		host::CallResult variant;
		host::PointerResult pointer;
		if (declared->is_static()) {
			variant = engine().call_static(c.class_name, c.method, c.args);
			pointer = engine().ptrcall_static(c.class_name, c.method, c.args);
		} else {
			// Each road gets an object of its own, so a change made by the first call cannot alter
			// the answer of the second. The temporary object lives until the call's statement
			// ends.
			variant = engine().call(make(c.class_name), c.method, c.args);
			pointer = engine().ptrcall(make(c.class_name), c.method, c.args);
		}
		EXPECT_EQ(variant.error.error, GDEXTENSION_CALL_OK);
		EXPECT_TRUE(pointer.called);
		// The type is checked against the declaration too, since two roads that gave the same
		// wrong type would still agree with each other.
		EXPECT_EQ(variant.value.type(), declared->result_type());
		EXPECT_EQ(variant.value, pointer.value);
	}
}
} // namespace
