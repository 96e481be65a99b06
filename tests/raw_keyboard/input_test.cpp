// Keys sent through SendInput reach a started RawKeyboard while the test's window is the
// foreground window, and only then.
#include <gtest/gtest.h>

#include "desktop_keyboard_test.h"

namespace raw_keyboard_test {
namespace {

using KeysInTheForeground = DesktopKeyboardTest;
using KeysElsewhere = DesktopKeyboardTest;

TEST_P(KeysInTheForeground, AHeldKeyIsCountedOnceThroughItsRepeats) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	// Presses with no release between them are what a held key's auto-repeat looks like.
	press(key_a);
	press(key_a);
	press(key_a);
	pump_messages();
	EXPECT_EQ(keyboard.presses_seen(), 1);
	EXPECT_TRUE(keyboard.is_down(key_a));
	EXPECT_FALSE(keyboard.is_down(key_b));

	release(key_a);
	pump_messages();
	EXPECT_FALSE(keyboard.is_down(key_a));
	// After a release the entry is up, so the same key counts again.
	press(key_a);
	pump_messages();
	EXPECT_TRUE(keyboard.is_down(key_a));
	EXPECT_EQ(keyboard.presses_seen(), 2);
}

TEST_P(KeysInTheForeground, CodesOutsideTheTableAndCodeZeroReadUpWhileKeysAreHeld) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(key_a);
	press(shift);
	pump_messages();
	ASSERT_TRUE(keyboard.is_down(key_a));
	EXPECT_FALSE(keyboard.is_down(0));
	for (std::int64_t code : codes_outside_the_table) {
		EXPECT_FALSE(keyboard.is_down(code)) << "code " << code;
	}
	// A write through a masked or wrapped index would have disturbed the held keys.
	EXPECT_TRUE(keyboard.is_down(key_a)) << "out-of-range reads must leave the table alone";
	EXPECT_TRUE(keyboard.is_down(shift));
}

TEST_P(KeysInTheForeground, BothShiftKeysShareOneEntry) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(left_shift);
	pump_messages();
	EXPECT_TRUE(keyboard.is_down(shift));
	// Each side is folded into the VK_SHIFT entry. The first press marks it down, so the second
	// looks like a repeat and is not counted.
	press(right_shift);
	pump_messages();
	EXPECT_TRUE(keyboard.is_down(shift));
	EXPECT_EQ(keyboard.presses_seen(), 1) << "the second shift finds the shared entry down";

	// One shared entry cannot remember two keys, so either side's release marks it up. The side
	// codes read up throughout, since presses are never stored under them.
	release(right_shift); // the left one is still held
	pump_messages();
	EXPECT_FALSE(keyboard.is_down(shift));
	EXPECT_FALSE(keyboard.is_down(left_shift));
	EXPECT_FALSE(keyboard.is_down(right_shift));
}

// Code 255 is what Windows sends for an overrun or as an escape, not a key.
TEST_P(KeysInTheForeground, Code255IsNoKey) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(0xFF);
	pump_messages();
	EXPECT_FALSE(keyboard.is_down(0xFF));
	EXPECT_EQ(keyboard.presses_seen(), 0);
	release(0xFF);
	press(key_a);
	pump_messages();
	EXPECT_EQ(keyboard.presses_seen(), 1);
	EXPECT_TRUE(keyboard.is_down(key_a));
}

// Events from SendInput carry a device handle under Wine, so here the option changes nothing;
// events without one are covered by the key-event cases.
TEST_P(KeysInTheForeground, TheTypedKeyOptionLeavesTableAndCountAlone) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(key_a);
	pump_messages();
	// Switching the option must neither clear keys already down nor restart the count: A is
	// pressed before, B during and C after, which makes three.
	keyboard.count_typed_keys(true);
	EXPECT_TRUE(keyboard.is_down(key_a));
	EXPECT_EQ(keyboard.presses_seen(), 1);
	press(key_b);
	pump_messages();
	keyboard.count_typed_keys(false);
	press(key_c);
	pump_messages();
	EXPECT_EQ(keyboard.presses_seen(), 3);
	EXPECT_TRUE(keyboard.is_down(key_b));
	EXPECT_TRUE(keyboard.is_down(key_c));
}

// Releases count wherever the foreground is: a key let go in another process must not stay down.
TEST_P(KeysElsewhere, PressesElsewhereCountNothingAndReleasesElsewhereClearTheirKeys) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(key_a);
	press(key_d);
	pump_messages();
	ASSERT_EQ(keyboard.presses_seen(), 2);
	{
		OtherProcessForeground other;
		ASSERT_TRUE(other.holds_foreground());
		press(key_b);
		release(key_a);
		press(key_c);
		release(key_c);
		pump_messages();
		EXPECT_EQ(keyboard.presses_seen(), 2);
	}
	ASSERT_TRUE(game.take_foreground());
	EXPECT_EQ(keyboard.presses_seen(), 2);
	EXPECT_FALSE(keyboard.is_down(key_a)) << "released in the other process";
	EXPECT_FALSE(keyboard.is_down(key_b)) << "pressed in the other process";
	EXPECT_FALSE(keyboard.is_down(key_c));
	EXPECT_TRUE(keyboard.is_down(key_d)) << "still held";
}

TEST_P(KeysElsewhere, AskingWhileAnotherProcessHasTheForegroundClearsTheTable) {
	ScriptKeyboard keyboard = make_keyboard();
	ASSERT_TRUE(keyboard.start());
	press(key_a);
	press(shift);
	pump_messages();
	ASSERT_EQ(keyboard.presses_seen(), 2);
	{
		OtherProcessForeground other;
		ASSERT_TRUE(other.holds_foreground());
		// Asking for any key is enough. D was never pressed, yet the question clears the entries
		// of A and shift too.
		EXPECT_FALSE(keyboard.is_down(key_d)) << "a key that was never down";
		EXPECT_FALSE(keyboard.is_down(key_a));
		EXPECT_EQ(keyboard.presses_seen(), 2);
	}
	ASSERT_TRUE(game.take_foreground());
	// The keys were never released, but the table does not recover them when the foreground
	// returns.
	EXPECT_FALSE(keyboard.is_down(key_a));
	EXPECT_FALSE(keyboard.is_down(shift));
	EXPECT_EQ(keyboard.presses_seen(), 2);

	// New events are taken again; a key that was marked up counts when pressed anew.
	press(key_a);
	// The count was 2. A counts anew because its entry was cleared, and D is a first press, which
	// makes 4.
	press(key_d);
	pump_messages();
	EXPECT_TRUE(keyboard.is_down(key_a));
	EXPECT_TRUE(keyboard.is_down(key_d));
	EXPECT_EQ(keyboard.presses_seen(), 4);
}

// Both suites run every case twice, once for each way of calling the script methods.
const auto roads = testing::Values(Road::variant_call, Road::pointer_call);
INSTANTIATE_TEST_SUITE_P(Roads, KeysInTheForeground, roads, road_name);
INSTANTIATE_TEST_SUITE_P(Roads, KeysElsewhere, roads, road_name);

} // namespace
} // namespace raw_keyboard_test
