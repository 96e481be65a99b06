// SteamAudioBackend.voice_eq as scripts call it: on the class and on an object, on both roads,
// with every kind of bad input a script can pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cookbook_reference.h"
#include "digest_cases.h"
#include "host/engine_host.hpp"
#include "loaded_library.hpp"
#include "pcm_fixture.h"

namespace voice_eq_test {
namespace {

using host::Value;

// Scripts pass doubles, so these are double here, and ScriptArgs::expected narrows them to float
// for the reference.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class VoiceEqScript : public test_support::LoadedLibrary {};

// One script call together with the means to judge it: values() gives the arguments in the
// method's order, and expected() works out the answer without calling the library.
struct ScriptArgs {
	Bytes data;
	int64_t rate;
	bool stereo;
	double highpass_hz, peak_hz, peak_db;

	std::vector<Value> values() const { return {Value(data), rate, stereo, highpass_hz, peak_hz, peak_db}; }

	// What the method must give, from the independent reference, with the arguments narrowed as
	// the engine's call glue narrows them.
	Bytes expected() const {
		// The unsigned casts keep the low 32 bits: 2^32 + 48000 becomes 48000, and 2^32 - 1
		// becomes 0xffffffff, which reads as -1.
		const int rate32 = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rate)));
		const Bytes filtered = reference_voice_eq(data, rate32, stereo, static_cast<float>(highpass_hz),
				static_cast<float>(peak_hz), static_cast<float>(peak_db));
		// The reference returns nothing for a block it declines; the method must then return its
		// input, here data.
		return filtered.empty() ? data : filtered;
	}
};

std::string describe(const ScriptArgs &a) {
	return std::to_string(a.data.size()) + " bytes, rate " + std::to_string(a.rate) + (a.stereo ? " stereo" : " mono") +
			", hp " + std::to_string(a.highpass_hz) + ", peak " + std::to_string(a.peak_hz) + " Hz " +
			std::to_string(a.peak_db) + " dB";
}

// An odd size ends in a single 0x77 byte: voice(4097) is 2048 samples plus that byte.
Bytes voice(size_t bytes) {
	Bytes out = pcm_bytes(tone(210.0, 18000.0, 48000, bytes / 2), Bytes(bytes % 2, 0x77));
	return out;
}

// Besides ordinary voice settings, the rows cover blocks shorter than a frame, rates that change
// when cut to 32 bits, and doubles that turn into infinity or zero as floats.
std::vector<ScriptArgs> script_cases() {
	std::vector<ScriptArgs> cases = {
		{voice(19200), 48000, true, 120, 3000, 6},
		{voice(9600), 16000, false, 80, 2500, -4},
		{{}, 48000, true, 120, 3000, 6},
		{{0x55}, 48000, false, 120, 3000, 6},
		{{1, 2, 3}, 48000, true, 120, 3000, 6},
		{{1, 2, 3, 4, 5}, 48000, false, 0, 3000, 0},
		{{1, 2, 3, 4, 5, 6, 7}, 48000, true, 0, 3000, 0},
		{voice(4097), 0, false, 120, 3000, 6},
		{voice(4097), -48000, true, 120, 3000, 6},
		{voice(4096), (int64_t(1) << 32) + 48000, true, 120, 3000, 6}, // the low 32 bits: 48000
		{voice(4096), (int64_t(1) << 32) - 1, true, 120, 3000, 6}, // the low 32 bits: -1
		{voice(4096), 2147483647, false, 120, 3000, 6},
		{voice(4096), 1, false, 0.2, 0.3, 6},
		{voice(4096), 48000, false, kNaN, kNaN, kNaN},
		{voice(4096), 48000, false, 0, 1000, kNaN},
		{voice(4096), 48000, true, kInf, kInf, kInf},
		{voice(4096), 48000, true, -kInf, 1000, -kInf},
		{voice(4096), 48000, false, -120, -3000, -6},
		{voice(4096), 48000, false, 1e300, 1e300, 1e300}, // beyond float: infinities
		{voice(4096), 48000, false, -1e300, 2000, -1e300},
		{voice(4096), 48000, true, 1e-300, 1e-300, 1e-300}, // below float: zeros
		{voice(4096), 48000, false, 36000, 0, 0},
		{voice(48000 * 4), 48000, true, 30000, 21599, 24},
		{voice(4096), 48000, false, 0, 21600, 6},
		{voice(4096), 48000, false, 0, 21599, 6},
		{voice(4096), 44100, true, 3.4e38, 1000, 3.4e38},
	};
	return cases;
}

// Each case is called on the class and on an object, by the variant road and the pointer road, and
// the four results must be the same bytes.
TEST_F(VoiceEqScript, BothRoadsOnTheClassAndOnAnObject) {
	ASSERT_NE(engine().find_method("SteamAudioBackend", "voice_eq"), nullptr);
	host::Object backend = engine().create("SteamAudioBackend");
	ASSERT_TRUE(backend);
	// Taken after the object is created, so the object does not count as a leftover while it is
	// still alive at the final comparison.
	const host::ValueStats before = host::live_values();
	for (const ScriptArgs &a : script_cases()) {
		SCOPED_TRACE(describe(a));
		const Bytes expected = a.expected();
		// The same argument list serves both calls, so the check of args[0] at the end of the loop
		// body notices a write by either.
		const std::vector<Value> args = a.values();

		// The two roads are compared with the expected bytes separately, so a failure shows which
		// one is wrong.
		const host::BothRoads on_class = engine().call_both_static("SteamAudioBackend", "voice_eq", args);
		ASSERT_TRUE(on_class.variant.ok());
		ASSERT_TRUE(on_class.pointer.called);
		EXPECT_EQ(on_class.variant.value.type(), GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
		EXPECT_EQ(on_class.variant.value.as_bytes(), expected);
		EXPECT_EQ(on_class.pointer.value.as_bytes(), expected);

		const host::BothRoads on_object = engine().call_both(backend, "voice_eq", args);
		EXPECT_TRUE(on_object.agree());
		// Together with agree(), this ties both object results to the class result already checked
		// against the reference.
		EXPECT_EQ(on_object.variant.value, on_class.variant.value);

		EXPECT_EQ(args[0].as_bytes(), a.data) << "the script's array was written";
	}
	// The arguments and results of each case are gone by the end of its loop pass, so the count
	// must be back where it started.
	EXPECT_EQ(host::live_values(), before) << "payloads left behind";
}

// The pointer road assigns the result over whatever the engine's array held.
TEST_F(VoiceEqScript, PointerCallReplacesTheResultsEarlierContent) {
	const host::ValueStats before = host::live_values();
	for (const ScriptArgs &a : {ScriptArgs{voice(9600), 48000, true, 120, 3000, 6}, ScriptArgs{{9}, 48000, true, 120, 3000, 6}}) {
		SCOPED_TRACE(describe(a));
		host::PtrCallOptions options;
		// 777 bytes is shorter than the filtered 9600-byte result and longer than the declined
		// 1-byte one, so leftovers would show whether the array has to grow or shrink.
		options.initial_result = Value(Bytes(777, 0xee));
		const host::PointerResult r = engine().ptrcall_static("SteamAudioBackend", "voice_eq", a.values(), options);
		ASSERT_TRUE(r.called);
		EXPECT_EQ(r.value.as_bytes(), a.expected());
	}
	EXPECT_EQ(host::live_values(), before) << "payloads left behind";
}

// A random table of blocks and settings: every size, rate and value reaches the filter the same
// way on both roads and gives the reference's bytes.
TEST_F(VoiceEqScript, RandomBlocksOnBothRoads) {
	// Unsigned 32-bit arithmetic wraps by definition, so this small generator gives the same
	// sequence on every build.
	uint32_t state = 12345;
	auto next = [&state] { return state = state * 1664525u + 1013904223u; };
	// Narrowed to float, 1e40 becomes infinity, while 1e-40 stays above zero as a subnormal value
	// and so still counts as a positive frequency.
	const double specials[] = {0, -0.0, 1, -1, 50, 440, 3000, 23999, 24000, 30000, 1e9, kNaN, kInf, -kInf, 1e-40, 1e40};
	for (int n = 0; n < 60; ++n) {
		ScriptArgs a;
		const size_t bytes = next() % 3000;
		for (size_t i = 0; i < bytes; ++i)
			a.data.push_back(static_cast<uint8_t>(next() >> 24));
		// 2^40 has only zeros in its low 32 bits, so it arrives as rate 0 and the block is
		// declined.
		const int64_t rates[] = {48000, 44100, 16000, 8000, 1, 0, -7, int64_t(1) << 40};
		a.rate = rates[next() % 8];
		a.stereo = next() % 2 == 1;
		a.highpass_hz = specials[next() % 16];
		a.peak_hz = specials[next() % 16];
		// Two times in three the gain is a signed 32-bit draw divided by 1e8, about -21.5 to 21.5
		// dB; otherwise it is one of the special values.
		a.peak_db = (next() % 3 == 0) ? specials[next() % 16] : (static_cast<int32_t>(next()) / 1e8);
		SCOPED_TRACE(describe(a));
		const host::BothRoads r = engine().call_both_static("SteamAudioBackend", "voice_eq", a.values());
		// Once the roads agree, checking the variant result against the reference settles both.
		ASSERT_TRUE(r.agree());
		EXPECT_EQ(r.variant.value.as_bytes(), a.expected());
	}
}

// The library itself, on this build, gives the bytes the Linux build gave for the digest table.
TEST_F(VoiceEqScript, SameBytesAsTheLinuxBuild) {
	// The digest test runs this table through the core directly; here the same cases pass through
	// the engine's call path and must hash to the same values.
	for (const DigestCase &c : digest_cases()) {
		const host::BothRoads r = engine().call_both_static("SteamAudioBackend", "voice_eq",
				{Value(c.pcm), c.rate, c.stereo, c.highpass_hz, c.peak_hz, c.peak_db});
		ASSERT_TRUE(r.agree()) << c.name;
		EXPECT_EQ(fnv1a(r.variant.value.as_bytes()), c.digest) << c.name;
	}
}

} // namespace
} // namespace voice_eq_test
