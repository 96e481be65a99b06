// The key table's reaction to single Raw Input events, without a window: the branches that a
// desktop cannot produce on demand (events without a device handle, codes Windows folds itself)
// are reached here with prepared events.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "raw_keyboard_keys.h"

namespace raw_keyboard_test {
namespace {

using belvarund::RawKeyEvent;

constexpr std::uint16_t key_a = 0x41;
// Bit 0 alone marks a release; other flag bits may be set alongside it.
constexpr std::uint16_t key_break = 0x1;
constexpr std::uint16_t key_e0 = 0x2; // an extended-key flag: not a release

// The first field says whether the event has a device handle. Events made by device() have one,
// and those made by typed() do not.
RawKeyEvent device(std::uint16_t code, std::uint16_t flags = 0) {
	return RawKeyEvent{true, code, flags};
}
RawKeyEvent typed(std::uint16_t code, std::uint16_t flags = 0) {
	return RawKeyEvent{false, code, flags};
}

int foreground_questions = 0;
bool in_foreground() {
	++foreground_questions;
	return true;
}
bool elsewhere() {
	++foreground_questions;
	return false;
}
// The foreground for the first two questions, then another process's.
bool in_foreground_then_elsewhere() {
	return ++foreground_questions <= 2;
}

struct Sequence {
	const char *name;
	std::vector<RawKeyEvent> events;
	bool count_typed;
	bool (*foreground)();
	// An accepted event counts here even if its entry already had that value: three presses of a
	// held key are all taken, though only the first adds to the presses.
	int taken; // how many of the events changed the table
	std::set<int> down_after;
	std::int32_t presses_after;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Sequence &sequence, std::ostream *out) {
	*out << sequence.name;
}

class KeyEvents : public testing::TestWithParam<Sequence> {};

TEST_P(KeyEvents, TableAndCountFollowTheEvents) {
	const Sequence &sequence = GetParam();
	std::uint8_t keys_down[256] = {};
	std::int32_t presses = 0;
	int taken = 0;
	foreground_questions = 0;
	for (const RawKeyEvent &event : sequence.events) {
		taken += belvarund::take_key_event(event, sequence.count_typed, sequence.foreground, keys_down, presses) ? 1 : 0;
	}
	EXPECT_EQ(taken, sequence.taken);
	EXPECT_EQ(presses, sequence.presses_after);
	for (int code = 0; code < 256; ++code) {
		EXPECT_EQ(keys_down[code], sequence.down_after.count(code) ? 1 : 0) << "code " << code;
	}
}

const Sequence sequences[] = {
		{"MakeMarksDownAndCounts", {device(key_a)}, false, in_foreground, 1, {key_a}, 1},
		{"AutoRepeatCountsOnce", {device(key_a), device(key_a), device(key_a)}, false, in_foreground, 3, {key_a}, 1},
		{"BreakMarksUp", {device(key_a), device(key_a, key_break)}, false, in_foreground, 2, {}, 1},
		{"PressAgainAfterBreakCounts", {device(key_a), device(key_a, key_break), device(key_a)}, false, in_foreground,
				3, {key_a}, 2},
		{"BreakOfAKeyNeverSeenDown", {device(key_a, key_break)}, false, in_foreground, 1, {}, 0},
		{"OnlyBitZeroMeansRelease", {device(key_a, key_e0), device(0x42, key_e0 | key_break)}, false, in_foreground, 2,
				{key_a}, 1},
		{"CodesOutsideOneTo254AreIgnored",
				{device(0), device(0xFF), device(256), device(0x141), device(0xFFFF), device(0, key_break),
						device(0xFF, key_break)},
				false, in_foreground, 0, {}, 0},
		{"LeftAndRightShiftShareTheShiftEntry", {device(0xA0), device(0xA1)}, false, in_foreground, 2, {0x10}, 1},
		{"ReleasingOneShiftWhileTheOtherIsHeldMarksUp", {device(0xA0), device(0xA1), device(0xA1, key_break)}, false,
				in_foreground, 3, {}, 1},
		{"ShiftAndItsSidesMix", {device(0x10), device(0xA1, key_break), device(0xA0)}, false, in_foreground, 3, {0x10},
				2},
		{"NoOtherCodeIsFolded", {device(0xA2), device(0xA3), device(0x5B)}, false, in_foreground, 3,
				{0xA2, 0xA3, 0x5B}, 3},
		{"TypedEventsAreDroppedByDefault", {typed(key_a), typed(key_a, key_break), typed(0x42)}, false, in_foreground,
				0, {}, 0},
		{"TypedEventsCountWhenAsked", {typed(key_a), typed(0x42), typed(key_a, key_break), device(0x43)}, true,
				in_foreground, 4, {0x42, 0x43}, 3},
		{"NoPressCountsWithoutTheForeground", {device(key_a), typed(0x42), device(0x43, key_e0)}, true, elsewhere, 0, {},
				0},
		{"ReleasesClearKeysWithoutTheForeground", {device(key_a), device(0xA0), device(key_a, key_break),
				device(0xA1, key_break), device(0x43, key_break)}, true, in_foreground_then_elsewhere, 5, {}, 2},
};

// The name becomes part of the test's name, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyEvents, testing::ValuesIn(sequences),
		[](const testing::TestParamInfo<Sequence> &info) { return std::string(info.param.name); });

TEST(KeyEventOrder, DroppedTypedEventsDoNotAskForTheForeground) {
	std::uint8_t keys_down[256] = {};
	std::int32_t presses = 0;
	// Earlier cases have already raised the counter.
	foreground_questions = 0;
	EXPECT_FALSE(belvarund::take_key_event(typed(key_a), false, in_foreground, keys_down, presses));
	// A typed event that is not wanted must be dropped before the foreground is looked up; a
	// wanted one asks exactly once.
	EXPECT_EQ(foreground_questions, 0);
	EXPECT_TRUE(belvarund::take_key_event(typed(key_a), true, in_foreground, keys_down, presses));
	EXPECT_EQ(foreground_questions, 1);
}

TEST(KeyEventOrder, ReleasesDoNotAskForTheForeground) {
	std::uint8_t keys_down[256] = {};
	std::int32_t presses = 0;
	foreground_questions = 0;
	EXPECT_TRUE(belvarund::take_key_event(device(key_a, key_break), false, elsewhere, keys_down, presses));
	EXPECT_EQ(foreground_questions, 0);
}

TEST(KeyEventOrder, ThePressCountWrapsInsteadOfOverflowing) {
	std::uint8_t keys_down[256] = {};
	// One more press passes the largest value. A plain signed increment would be undefined there,
	// so the count has to wrap to the smallest value, and the event is still taken.
	std::int32_t presses = INT32_MAX;
	EXPECT_TRUE(belvarund::take_key_event(device(key_a), false, in_foreground, keys_down, presses));
	EXPECT_EQ(presses, INT32_MIN);
}

} // namespace
} // namespace raw_keyboard_test
