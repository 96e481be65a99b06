// The equaliser's edges: sizes, rates, stage switches, clamping and rounding, values that are not numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "pcm_fixture.h"
#include "voice_eq.h"

namespace voice_eq_test {
namespace {

// Both values go through the table as ordinary settings. As a frequency, NaN turns its stage off;
// as peak_db it leaves the bell on and the block comes out as zeros.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every value except input_itself also requires the core to return true and the trailing bytes to
// be 0; TableOfCases checks that before it looks at the whole frames.
enum class Expect {
	input_itself, // the core declines; the result is a copy of the input
	frames_unchanged, // whole frames repeated, trailing bytes 0
	changed, // filtered: some whole-frame sample differs from the input
	all_zero, // every byte 0
};

// After the name, the fields up to peak_db follow the argument order of run_core, so a table row
// reads like a call.
struct EdgeCase {
	const char *name;
	Bytes input;
	int rate;
	bool stereo;
	float highpass_hz, peak_hz, peak_db;
	Expect expect;
};

// Eight samples make 8 mono or 4 stereo frames. Both ends of the 16-bit range are present, so a
// pass with the stages off must carry -32768 and 32767 through the conversion to double and back
// unchanged.
const std::vector<int16_t> kShort = {1000, -32768, 32767, -1, 0, 12345, -20000, 7};
// One second at 48000 Hz. The length matters for the high-pass above half the rate: its output
// needs many samples to grow out of range, while the eight samples of kShort are merely changed at
// 30000 Hz.
const std::vector<int16_t> kSecond = tone(440.0, 20000.0, 48000, 48000);

// The rows are built at each call, from inside a test body, so kShort and kSecond are already
// initialised when they are copied in.
std::vector<EdgeCase> edge_cases() {
	return {
		{"empty mono", {}, 48000, false, 100, 1000, 6, Expect::input_itself},
		{"empty stereo", {}, 48000, true, 100, 1000, 6, Expect::input_itself},
		{"1 byte mono", {0x7f}, 48000, false, 100, 1000, 6, Expect::input_itself},
		{"3 bytes stereo", {1, 2, 3}, 48000, true, 100, 1000, 6, Expect::input_itself},
		{"rate 0", pcm_bytes(kShort), 0, false, 100, 1000, 6, Expect::input_itself},
		{"rate -48000", pcm_bytes(kShort), -48000, true, 100, 1000, 6, Expect::input_itself},
		{"rate INT_MIN", pcm_bytes(kShort), INT_MIN, false, 0, 0, 0, Expect::input_itself},
		{"stages off, 5 bytes mono", {0x34, 0x12, 0x00, 0x80, 0xee}, 48000, false, 0, 1000, 0,
				Expect::frames_unchanged},
		{"stages off, 7 bytes stereo", {0x34, 0x12, 0x00, 0x80, 0xee, 0xdd, 0xcc}, 48000, true, 0, 1000, 0,
				Expect::frames_unchanged},
		{"stages off keep -32768 and 32767", pcm_bytes(kShort, {0x99}), 44100, false, 0, 0, 0,
				Expect::frames_unchanged},
		{"stages off, any peak_hz", pcm_bytes(kShort), 16000, true, 0, kNaN, 0, Expect::frames_unchanged},
		{"peak_hz at 0.45 rate is off", pcm_bytes(kShort), 48000, false, 0, 21600, 6, Expect::frames_unchanged},
		{"peak_hz 1 Hz below 0.45 rate is on", pcm_bytes(kShort), 48000, false, 0, 21599, 6, Expect::changed},
		{"peak_hz 0 is off", pcm_bytes(kShort), 48000, false, 0, 0, 6, Expect::frames_unchanged},
		{"peak_hz negative is off", pcm_bytes(kShort), 48000, false, 0, -1000, 6, Expect::frames_unchanged},
		{"peak_hz NaN is off", pcm_bytes(kShort), 48000, false, 0, kNaN, 6, Expect::frames_unchanged},
		{"peak_hz infinite is off", pcm_bytes(kShort), 48000, false, 0, kInf, 6, Expect::frames_unchanged},
		{"peak_db 0 is off", pcm_bytes(kShort), 48000, false, 0, 1000, 0, Expect::frames_unchanged},
		{"highpass negative is off", pcm_bytes(kShort), 48000, false, -50, 1000, 0, Expect::frames_unchanged},
		{"highpass NaN is off", pcm_bytes(kShort), 48000, false, kNaN, 1000, 0, Expect::frames_unchanged},
		{"highpass on", pcm_bytes(kShort), 48000, false, 100, 1000, 0, Expect::changed},
		{"highpass above half the rate runs", pcm_bytes(kShort), 48000, true, 30000, 0, 0, Expect::changed},
		{"highpass at 3/4 rate over a second", pcm_bytes(kSecond), 48000, false, 36000, 0, 0, Expect::all_zero},
		{"highpass infinite", pcm_bytes(kShort), 48000, false, kInf, 0, 0, Expect::all_zero},
		{"peak_db NaN", pcm_bytes(kSecond), 48000, false, 0, 1000, kNaN, Expect::all_zero},
		{"peak_db NaN after a highpass", pcm_bytes(kShort, {1}), 48000, false, 80, 1000, kNaN, Expect::all_zero},
	};
}

// Each row is run once through run_core, whose 0x5a prefill of the output tells bytes the core
// wrote as 0 from bytes it left alone.
TEST(VoiceEqEdges, TableOfCases) {
	for (const EdgeCase &c : edge_cases()) {
		SCOPED_TRACE(c.name);
		const Bytes before = c.input;
		const Filtered r = run_core(c.input, c.rate, c.stereo, c.highpass_hz, c.peak_hz, c.peak_db);
		EXPECT_EQ(c.input, before) << "input written";

		// Integer division drops the incomplete frame: 7 stereo bytes give 7 / 4 * 4 = 4, so bytes
		// 4 to 6 are trailing and must come out as 0.
		const size_t frame_bytes = c.stereo ? 4 : 2;
		const size_t whole = c.input.size() / frame_bytes * frame_bytes;
		// A declined block must leave the output as it was, so all of it is still 0x5a. The checks
		// further down assume a filtered block, hence the continue.
		if (c.expect == Expect::input_itself) {
			EXPECT_FALSE(r.filtered);
			EXPECT_EQ(r.out, Bytes(c.input.size(), 0x5a)) << "output touched";
			continue;
		}
		// ASSERT leaves the whole test, so a row that is declined unexpectedly also ends the rows
		// after it.
		ASSERT_TRUE(r.filtered);
		ASSERT_EQ(r.out.size(), c.input.size());
		EXPECT_EQ(Bytes(r.out.begin() + whole, r.out.end()), Bytes(c.input.size() - whole, 0))
				<< "trailing bytes";
		// Only whole frames are compared. In the 5-byte mono row the last byte goes from 0xee to
		// 0, which would break frames_unchanged and would let changed pass without any filtering.
		const Bytes frames_in(c.input.begin(), c.input.begin() + whole);
		const Bytes frames_out(r.out.begin(), r.out.begin() + whole);
		switch (c.expect) {
		case Expect::frames_unchanged: EXPECT_EQ(frames_out, frames_in); break;
		case Expect::changed: EXPECT_NE(frames_out, frames_in); break;
		case Expect::all_zero: EXPECT_EQ(frames_out, Bytes(whole, 0)); break;
		default: break;
		}
	}
}

// The expected switches are given separately for each stage, so a row can show that one setting
// leaves the other stage alone.
struct SwitchCase {
	int rate;
	float highpass_hz, peak_hz, peak_db;
	bool highpass_on, peak_on;
};

TEST(VoiceEqEdges, StageSwitchesAreSinglePrecisionTests) {
	const SwitchCase cases[] = {
		{48000, 0, 21600, 6, false, false},
		{48000, 0, 21599, 6, false, true},
		{48000, 0, 21600.002f, 6, false, false},
		{48000, 0, 21599.998f, 6, false, true},
		{44100, 0, 19845, -3, false, false}, // 0.45 * 44100
		{44100, 0, 19844, -3, false, true},
		{16000, 0, 7200, 12, false, false},
		{16000, 0, 7199, 12, false, true},
		{48000, 0, 1000, 0, false, false},
		{48000, 0, 1000, -0.0f, false, false},
		{48000, 0, 1000, 1e-30f, false, true},
		{48000, 0, 1000, kNaN, false, true},
		{48000, 0, kNaN, 6, false, false},
		{48000, 0, 0, 6, false, false},
		{48000, 0, 1e-30f, 6, false, true},
		{1, 0, 0.44f, 6, false, true},
		{1, 0, 0.45f, 6, false, false},
		{48000, 1e-30f, 0, 0, true, false},
		{48000, 1e30f, 0, 0, true, false},
		{48000, kInf, 0, 0, true, false},
		{48000, -kInf, 0, 0, false, false},
		{48000, kNaN, 0, 0, false, false},
		{48000, -0.0f, 0, 0, false, false},
	};
	for (const SwitchCase &c : cases) {
		SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.highpass_hz) + " " +
				std::to_string(c.peak_hz) + " " + std::to_string(c.peak_db));
		// This asks for the switch decision alone; no samples are filtered, so tiny settings such
		// as 1e-30f can be checked even where their effect on the audio would be too small to see.
		const belvarund::VoiceEqStages s = belvarund::voice_eq_stages(c.rate, c.highpass_hz, c.peak_hz, c.peak_db);
		EXPECT_EQ(s.highpass_on, c.highpass_on);
		EXPECT_EQ(s.peak_on, c.peak_on);
	}
}

// A value times g times 32768 becomes the sample. 2.5 / 32768 must give 3, where rounding halves
// to even would give 2. The largest double below 0.5 must give 0, although adding 0.5 to it in
// double arithmetic yields exactly 1. NaN is written as 0.
TEST(VoiceEqEdges, WritePassClampsAndRoundsHalvesAwayFromZero) {
	const struct {
		double value;
		int16_t expected;
	} cases[] = {
		{0.0, 0}, {-0.0, 0}, {1.0, 32767}, {0.999969482421875, 32767}, {0.99998, 32767}, {2.0, 32767},
		{-1.0, -32768}, {-1.5, -32768}, {0.5 / 32768, 1}, {-0.5 / 32768, -1}, {1.5 / 32768, 2},
		{-1.5 / 32768, -2}, {2.5 / 32768, 3}, {0.49999999 / 32768, 0}, {-0.49999999 / 32768, 0},
		{0x1.fffffffffffffp-2 / 32768, 0}, {-0x1.fffffffffffffp-2 / 32768, 0}, {32766.5 / 32768, 32767},
		{-32767.5 / 32768, -32768}, {-32766.5 / 32768, -32767}, {1000.25 / 32768, 1000},
		{-1000.75 / 32768, -1001}, {std::numeric_limits<double>::infinity(), 32767},
		{-std::numeric_limits<double>::infinity(), -32768}, {std::numeric_limits<double>::quiet_NaN(), 0},
		{-std::numeric_limits<double>::quiet_NaN(), 0}, {1e300, 32767}, {-1e300, -32768}, {4.9e-324, 0},
	};
	const size_t count = sizeof cases / sizeof cases[0];
	for (const auto &c : cases) {
		// One value per call, so a wrong result names the value that caused it.
		uint8_t out[2] = {0x5a, 0x5a};
		belvarund::voice_eq_write_pcm(&c.value, 1, 1.0, out);
		EXPECT_EQ(pcm_samples(Bytes(out, out + 2))[0], c.expected) << c.value;
	}
	// The same values as one block, from each starting point: the pass takes several at a time.
	for (size_t shift = 0; shift < 4; ++shift) {
		std::vector<double> values;
		std::vector<int16_t> expected;
		for (size_t i = 0; i < count; ++i) {
			// Value and expected result rotate together: shift 1 starts at -0.0 and puts 0.0 last.
			// There are 29 entries, so groups of two or four leave a remainder, and the rotation
			// changes which values fall there.
			values.push_back(cases[(i + shift) % count].value);
			expected.push_back(cases[(i + shift) % count].expected);
		}
		Bytes out(2 * count, 0x5a);
		belvarund::voice_eq_write_pcm(values.data(), count, 1.0, out.data());
		EXPECT_EQ(pcm_samples(out), expected) << "shift " << shift;
	}
	// g applies before the clamp.
	const double loud[] = {2.0, -2.0, 1.0 / 32768, 0.75 / 32768, 0.5, -0.5};
	Bytes out(sizeof loud / sizeof loud[0] * 2);
	// With g = 0.5, 2.0 becomes 1.0 and is clamped to 32767; clamping first would have given about
	// 16384. One step becomes half a step and rounds up to 1, while 0.75 of a step becomes 0.375
	// and rounds to 0.
	belvarund::voice_eq_write_pcm(loud, 6, 0.5, out.data());
	EXPECT_EQ(pcm_samples(out), (std::vector<int16_t>{32767, -32768, 1, 0, 8192, -8192}));
}

// A step from -1.0 to the top through a high-pass: the filtered step overshoots to about 2, the
// peak rule brings it back to 1.0, and that is written as 32767, not 32768.
TEST(VoiceEqEdges, ValueReachingPlusOneIsWrittenAs32767) {
	// The -32768 half gives the block an input peak of exactly 1.0, so the peak rule allows the
	// output to reach +1.0, which would be 32768 and does not fit in 16 bits.
	std::vector<int16_t> s(400, -32768);
	for (size_t i = 200; i < s.size(); ++i)
		s[i] = 32767;
	const Filtered r = run_core(pcm_bytes(s), 48000, false, 50, 0, 0);
	ASSERT_TRUE(r.filtered);
	const std::vector<int16_t> out = pcm_samples(r.out);
	EXPECT_EQ(out[200], 32767);
	EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
	EXPECT_GE(*std::min_element(out.begin(), out.end()), -32768);
}

// Without memory for the working buffer the result is the input itself; nothing is read or written.
TEST(VoiceEqEdges, NoWorkingBufferLeavesTheInput) {
	uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	uint8_t out[8] = {};
	// The arrays hold 8 bytes while the sizes claim far more, so the core has to decline before it
	// touches either one. The second size times four is 15 below SIZE_MAX, so the multiplication
	// succeeds and the allocation has to fail.
	const size_t sizes[] = {
		SIZE_MAX, // four times the size does not fit in a size_t
		SIZE_MAX / 4 - 3, // fits, but no allocator can give it
	};
	for (size_t size : sizes) {
		EXPECT_FALSE(belvarund::voice_eq_samples(in, size, out, 48000, true, 100, 1000, 6)) << size;
		EXPECT_EQ(Bytes(out, out + 8), Bytes(8, 0));
	}
}

} // namespace
} // namespace voice_eq_test
