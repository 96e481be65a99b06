// SteamAudioBackend as a script sees it, on ALSA's null device: lifecycle, sticky error,
// buffers, voices and reports. Every case runs on both call roads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alsa_config.h"
#include "host/engine_host.hpp"
#include "loaded_library.hpp"
#include "steam_script.h"

using host::Value;
using steam_test::Road;
using steam_test::SteamScript;
using steam_test::tone_pcm;

namespace {

// Each case gets a new SteamScript around the suite's engine and works through it alone, on the
// road given as the test parameter. Calls from the script side and the rendering on the audio
// thread overlap, so a case that needs something rendered or freed first polls with a bounded loop
// or calls let_the_audio_thread_run. The exact buffer ids and handles expected below, such as 1
// and 256, hold because no object is shared between cases.
class SteamBackend : public test_support::LoadedLibraryWithParam<Road> {
protected:
	static void SetUpTestSuite() {
		// The device configuration comes before the base class's suite set-up, so that it is
		// already in the process's environment when a case opens a device. Under Wine this call
		// does nothing and the test's environment has to bring the configuration.
		steam_test::use_null_device();
		LoadedLibraryFor::SetUpTestSuite();
	}

	void SetUp() override { script = std::make_unique<SteamScript>(engine(), GetParam()); }
	void TearDown() override { script.reset(); }

	// Waits (bounded) until the audio thread has rendered at least one more block.
	void let_the_audio_thread_run() {
		// Two more callbacks, not one: the first may belong to a block that was already under way
		// when the count was read. With 7 read here the loop waits for 9, by which time one whole
		// block was rendered after the call. After 2000 naps of 1 ms it gives up silently, and the
		// caller's own expectations have to notice.
		const int64_t before = script->status().get("callbacks").as_int();
		for (int i = 0; i < 2000 && script->status().get("callbacks").as_int() < before + 2; i++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}

	std::unique_ptr<SteamScript> script;
};

// The keys are compared as a vector, so the expectations pin their order as well as their names.
std::vector<std::string> keys_of(const Value &p_dictionary) {
	return p_dictionary.keys();
}

TEST_P(SteamBackend, FreshObjectAnswersInEveryState) {
	EXPECT_FALSE(script->is_initialised());
	EXPECT_FALSE(script->keep_the_device());
	// Before initialise the status has a short form of three keys, and "available" is among them;
	// the long form of an initialised backend has no such key. A script can therefore tell the two
	// apart by the keys alone.
	const Value status = script->status();
	EXPECT_EQ(keys_of(status), (std::vector<std::string>{"available", "hrtf_enabled", "hrtf_status"}));
	EXPECT_FALSE(status.get("available").as_bool());
	EXPECT_FALSE(status.get("hrtf_enabled").as_bool());
	EXPECT_EQ(status.get("hrtf_status").as_string(), "not initialised");
	const Value levels = script->levels();
	EXPECT_EQ(keys_of(levels), (std::vector<std::string>{"left_db", "right_db", "right_minus_left_db"}));
	// -120 dB is the reading when nothing has been rendered, and with both sides equal the
	// difference is 0. The values are compared exactly, as they are fixed answers and not
	// measurements.
	EXPECT_EQ(levels.get("left_db").as_float(), -120.0);
	EXPECT_EQ(levels.get("right_db").as_float(), -120.0);
	EXPECT_EQ(levels.get("right_minus_left_db").as_float(), 0.0);
	EXPECT_EQ(script->call("get_available_hrtfs"), Value::array({Value("Steam Audio built-in")}));
	EXPECT_FALSE(script->call("is_efx_available").as_bool());
	EXPECT_EQ(script->active_source_count(), 0);
	EXPECT_EQ(script->reap_finished(), 0);
	EXPECT_FALSE(script->had_error());
	// Shutting down an object that was never initialised, even twice, must leave no error behind.
	script->shutdown();
	script->shutdown();
	EXPECT_FALSE(script->had_error());
}

TEST_P(SteamBackend, InitialiseAndItsMessages) {
	EXPECT_FALSE(script->initialise(false));
	EXPECT_EQ(script->last_error(), "initialise(false): this backend is the HRTF. Use OpenALBackend for plain panning.");
	EXPECT_FALSE(script->is_initialised());

	// An earlier error stays through a successful initialise.
	ASSERT_TRUE(script->initialise(true)) << script->last_error();
	EXPECT_TRUE(script->is_initialised());
	EXPECT_TRUE(script->had_error());
	// A second initialise fails and replaces the message, but it must not disturb the running
	// backend, as the last check of this group shows.
	EXPECT_FALSE(script->initialise(true));
	EXPECT_EQ(script->last_error(), "already initialised");
	EXPECT_TRUE(script->is_initialised());

	script->clear_error();
	EXPECT_FALSE(script->had_error());
	EXPECT_EQ(script->last_error(), "");
	script->shutdown();
	EXPECT_FALSE(script->is_initialised());
	// The same object can be initialised again after a shutdown. The error was cleared before both
	// calls, so a message raised by either of them would show in the next check.
	ASSERT_TRUE(script->initialise(true));
	EXPECT_FALSE(script->had_error());
}

TEST_P(SteamBackend, StatusOfAnInitialisedBackend) {
	// Set before initialise on purpose: the gain must be kept until the backend starts, and it is
	// read back below as -6.
	script->set_master_gain_db(-6.0f);
	ASSERT_TRUE(script->initialise());
	// Without this wait the callback count could still be 0. The helper waits for two more than it
	// first read, which is what makes the check for at least 2 below hold from any starting count.
	let_the_audio_thread_run();
	const Value status = script->status();
	EXPECT_EQ(keys_of(status),
			(std::vector<std::string>{"hrtf_enabled", "hrtf_status", "hrtf_name", "hrtf_requested", "device_reopens",
					"device_reroutes", "device", "audio_mix_channels", "audio_device_channels", "audio_backend", "mix_rate",
					"frame_size", "buffers", "sources", "max_sources", "distance_law", "master_gain_db", "clipped_samples",
					"limited_samples", "limiter_max_reduction_db", "callbacks", "late_callbacks", "worst_gap_ms",
					"device_period_frames", "device_sample_rate", "efx_available", "vendor", "version"}));
	EXPECT_TRUE(status.get("hrtf_enabled").as_bool());
	EXPECT_EQ(status.get("hrtf_status").as_string(), "enabled - Steam Audio binaural effect");
	EXPECT_EQ(status.get("hrtf_name").as_string(), "Steam Audio built-in");
	EXPECT_EQ(status.get("device_reopens").as_int(), 0);
	EXPECT_EQ(status.get("audio_mix_channels").as_int(), 2);
	EXPECT_EQ(status.get("audio_backend").as_string(), steam_test::expected_audio_backend());
	EXPECT_EQ(status.get("mix_rate").as_int(), 48000);
	EXPECT_EQ(status.get("frame_size").as_int(), 256);
	EXPECT_EQ(status.get("buffers").as_int(), 0);
	EXPECT_EQ(status.get("max_sources").as_int(), 32);
	EXPECT_TRUE(status.get("distance_law").as_bool());
	EXPECT_EQ(status.get("master_gain_db").as_float(), -6.0);
	EXPECT_GE(status.get("callbacks").as_int(), 2);
	EXPECT_GT(status.get("device_period_frames").as_int(), 0);
	EXPECT_EQ(status.get("device_sample_rate").as_int(), 48000);
	EXPECT_FALSE(status.get("efx_available").as_bool());
	EXPECT_EQ(status.get("vendor").as_string(), "Valve - Steam Audio");
	EXPECT_EQ(status.get("version").as_string(), "4.8.1");
	// The types are checked apart from the values, since a script sees a float and an int as
	// different Variant types even where the numbers are equal.
	EXPECT_EQ(status.get("master_gain_db").type(), GDEXTENSION_VARIANT_TYPE_FLOAT);
	EXPECT_EQ(status.get("callbacks").type(), GDEXTENSION_VARIANT_TYPE_INT);

	script->shutdown();
	// Shutdown brings back the three-key status and the silent levels of a fresh object.
	EXPECT_EQ(keys_of(script->status()).size(), 3u);
	EXPECT_EQ(script->levels().get("left_db").as_float(), -120.0);
}

// One rejected create_buffer call with the message it must leave; the name only labels a failed
// expectation.
struct CreateFailure {
	const char *name;
	host::Bytes pcm;
	int32_t rate;
	bool stereo;
	int32_t bits;
	const char *message;
};

TEST_P(SteamBackend, CreateBufferChecksInOrderAndChangesNothingOnFailure) {
	// The first row breaks two rules at once, no data and 12 bits, and expects the message about
	// the data, which fixes the order of those two checks. The frame rows follow from the frame
	// size: 16-bit stereo takes 4 bytes, so 2 bytes are half a frame, and 8-bit stereo takes 2, so
	// 1 byte is half.
	const CreateFailure failures[] = {
			{"empty_before_bits", {}, 48000, false, 12, "create_buffer: no sample data"},
			{"bits", {1, 2}, 48000, false, 12, "create_buffer: bits_per_sample must be 8 or 16"},
			{"zero_rate", {1, 2}, 0, false, 16, "create_buffer: mix_rate must be positive"},
			{"negative_rate", {1, 2}, -44100, false, 16, "create_buffer: mix_rate must be positive"},
			{"one_byte_of_16_bit", {1}, 48000, false, 16, "create_buffer: sample data is shorter than one frame"},
			{"half_a_stereo_frame", {1, 2}, 48000, true, 16, "create_buffer: sample data is shorter than one frame"},
			{"half_an_8_bit_frame", {1}, 48000, true, 8, "create_buffer: sample data is shorter than one frame"},
	};
	// Valid data, but no initialise yet: the call returns 0, the value that stands for no buffer.
	EXPECT_EQ(script->create_buffer({1, 2}), 0);
	EXPECT_EQ(script->last_error(), "create_buffer: backend is not initialised");
	ASSERT_TRUE(script->initialise());
	for (const CreateFailure &failure : failures) {
		// Errors stay until cleared, so without this a row that set no error at all could pass on
		// the message of the row before it.
		script->clear_error();
		EXPECT_EQ(script->create_buffer(failure.pcm, failure.rate, failure.stereo, failure.bits), 0) << failure.name;
		EXPECT_EQ(script->last_error(), failure.message) << failure.name;
		EXPECT_TRUE(script->had_error());
	}
	EXPECT_EQ(script->status().get("buffers").as_int(), 0);
	EXPECT_EQ(script->create_buffer({0, 0, 0}), 1) << "the failures took no id; 3 bytes of 16-bit mono are one frame";
	EXPECT_EQ(script->create_buffer({0, 0, 0, 0, 0, 0}, 48000, true), 2) << "6 bytes of 16-bit stereo are one frame";
}

TEST_P(SteamBackend, SoundTooLargeAfterResamplingIsAFailedCall) {
	ASSERT_TRUE(script->initialise());
	const int64_t first = script->create_buffer(tone_pcm(100));
	ASSERT_EQ(first, 1);
	// 1 MB at 1 Hz would be 24 billion samples at 48000 Hz.
	EXPECT_EQ(script->create_buffer(host::Bytes(1 << 20, 0x40), 1, false, 16), 0);
	EXPECT_EQ(script->last_error(), "create_buffer: not enough memory for the sound resampled to 48000 Hz");
	// The failed call leaves the earlier buffer in place and takes no id, so the next sound gets
	// 2.
	EXPECT_EQ(script->status().get("buffers").as_int(), 1);
	EXPECT_EQ(script->create_buffer(tone_pcm(100)), 2);
	EXPECT_TRUE(script->is_initialised());
}

TEST_P(SteamBackend, BufferIdsAreNeverReused) {
	ASSERT_TRUE(script->initialise());
	EXPECT_EQ(script->create_buffer(tone_pcm(10)), 1);
	EXPECT_EQ(script->create_buffer(tone_pcm(10), 22050, false, 16), 2);
	script->destroy_buffer(1);
	script->destroy_buffer(1); // no longer held: ignored without a message
	// 0 is what a failed create_buffer returns, so destroying such a result is ignored like any id
	// that is not held.
	script->destroy_buffer(0);
	EXPECT_FALSE(script->had_error());
	EXPECT_EQ(script->status().get("buffers").as_int(), 1);
	// Shutdown drops the buffers but not the id counter: after 1 and 2 the next id is 3, so an id
	// kept from before the shutdown can't name a new sound.
	script->shutdown();
	ASSERT_TRUE(script->initialise());
	EXPECT_EQ(script->status().get("buffers").as_int(), 0);
	EXPECT_EQ(script->create_buffer(tone_pcm(10)), 3);
}

TEST_P(SteamBackend, HandlesCarryGenerationAndSlot) {
	EXPECT_EQ(script->play(1), 0);
	EXPECT_EQ(script->last_error(), "play: backend is not initialised");
	ASSERT_TRUE(script->initialise());
	const int64_t buffer = script->create_buffer(tone_pcm(48000));
	EXPECT_EQ(script->play(0), 0);
	EXPECT_EQ(script->last_error(), "play: invalid buffer");
	EXPECT_EQ(script->play(buffer + 7), 0);
	EXPECT_EQ(script->last_error(), "play: invalid buffer");

	const int64_t first = script->play(buffer, {}, 0.0f, 1.0f, true);
	const int64_t second = script->play(buffer, {}, 0.0f, 1.0f, true);
	// A handle is generation * 256 + slot: 1 * 256 + 0 = 256 and 2 * 256 + 1 = 513. The generation
	// counts plays over the whole backend and not per slot, which is why the first use of slot 1
	// already carries generation 2.
	EXPECT_EQ(first, 256);
	EXPECT_EQ(second, 513);
	EXPECT_TRUE(script->is_playing(first));
	EXPECT_EQ(script->active_source_count(), 2);

	// In turn: no voice; slot 32, one past the last; slot 255; slot 0 with generation 2 where it
	// holds 1; slot 1 with generation 3 where it holds 2; and a negative number. Each must be
	// ignored by every call in the loop, without touching the two voices that do sound.
	const int64_t ignored[] = {0, 256 + 32, 256 + 255, 512 + 0, 3 * 256 + 1, -1};
	for (int64_t handle : ignored) {
		EXPECT_FALSE(script->is_playing(handle)) << handle;
		EXPECT_EQ(script->call("get_source_gain_db", {handle}).as_float(), -60.0) << handle;
		script->stop(handle);
		script->call("set_source_gain_db", {handle, 3.0f});
	}
	EXPECT_TRUE(script->is_playing(first));
	EXPECT_TRUE(script->is_playing(second));
	// The message of the refused play above was never cleared, so an error as such is expected
	// here. The check fails only if one of the ignored handles replaced that message with another.
	EXPECT_FALSE(script->had_error() && script->last_error() != "play: invalid buffer");

	script->stop(first);
	EXPECT_FALSE(script->is_playing(first));
	EXPECT_EQ(script->active_source_count(), 1) << "a stopping voice is not active";
	// stop only asks for the end of the voice, and the slot comes free on the audio thread. A play
	// straight after stop could find slot 0 still taken and land in another slot.
	let_the_audio_thread_run(); // frees the stopped slot
	const int64_t third = script->play(buffer, {}, 0.0f, 1.0f, true);
	EXPECT_EQ(third, 3 * 256 + 0) << "slot 0 again, next generation";
	EXPECT_FALSE(script->is_playing(first)) << "a handle of an earlier use of the slot";
	EXPECT_TRUE(script->is_playing(third));
}

TEST_P(SteamBackend, AllThirtyTwoVoicesAndReapingInPlay) {
	ASSERT_TRUE(script->initialise());
	const int64_t long_sound = script->create_buffer(tone_pcm(48000));
	const int64_t short_sound = script->create_buffer(tone_pcm(10));
	// The first play takes slot 0, which is the slot the low byte of the reused handle is checked
	// for further down.
	const int64_t ending = script->play(short_sound);
	ASSERT_NE(ending, 0);
	// These 31 voices loop so that none of them ends during the case; the short sound is then the
	// only voice that can finish and be reaped.
	for (int i = 1; i < 32; i++) {
		ASSERT_NE(script->play(long_sound, {}, -20.0f, 1.0f, true), 0) << i;
	}
	for (int i = 0; i < 5000 && script->is_playing(ending); i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_FALSE(script->is_playing(ending));
	EXPECT_EQ(script->active_source_count(), 32) << "finished counts until reaped";
	script->stop(ending); // a finished voice stays finished
	EXPECT_EQ(script->active_source_count(), 32);

	const int64_t reused = script->play(long_sound, {}, -20.0f, 1.0f, true);
	EXPECT_EQ(reused & 0xFF, 0) << "play reaped the finished voice by itself";
	// Now every slot holds a looping voice, so play finds nothing to reap and has to fail, and the
	// reap_finished call below has nothing to count.
	EXPECT_EQ(script->play(long_sound), 0);
	EXPECT_EQ(script->last_error(), "play: no free voice; all 32 are sounding at once");
	EXPECT_EQ(script->reap_finished(), 0);
	script->shutdown();
	EXPECT_EQ(script->active_source_count(), 0);
	EXPECT_FALSE(script->is_playing(reused));
}

TEST_P(SteamBackend, FinishedAndStoppedVoicesHoldTheirBuffer) {
	ASSERT_TRUE(script->initialise());
	const int64_t short_sound = script->create_buffer(tone_pcm(100));
	const int64_t handle = script->play(short_sound);
	for (int i = 0; i < 5000 && script->is_playing(handle); i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_FALSE(script->is_playing(handle));
	EXPECT_EQ(script->active_source_count(), 1);
	// The voice has ended but was not reaped, and it still counts as a user of the buffer, so the
	// buffer stays. Only after reap_finished does the same call succeed.
	script->destroy_buffer(short_sound);
	EXPECT_EQ(script->last_error(), "destroy_buffer: still playing; stop the source first");
	EXPECT_EQ(script->reap_finished(), 1);
	EXPECT_EQ(script->reap_finished(), 0);
	script->clear_error();
	script->destroy_buffer(short_sound);
	EXPECT_FALSE(script->had_error());
	EXPECT_EQ(script->status().get("buffers").as_int(), 0);

	const int64_t looping_sound = script->create_buffer(tone_pcm(1000));
	const int64_t looping = script->play(looping_sound, {}, 0.0f, 1.0f, true);
	script->stop(looping);
	// A stopped voice needs no reaping: the audio thread frees it in its next block and its hold
	// on the buffer ends there. Destroying the buffer before this wait could still be refused.
	let_the_audio_thread_run();
	script->destroy_buffer(looping_sound);
	EXPECT_FALSE(script->had_error()) << script->last_error();
	EXPECT_EQ(script->status().get("buffers").as_int(), 0);
}

TEST_P(SteamBackend, GainLawListenerAndMasterGain) {
	ASSERT_TRUE(script->initialise());
	const int64_t buffer = script->create_buffer(tone_pcm(48000));
	const int64_t handle = script->play(buffer, {2.0f, 0.0f, 0.0f}, -6.0f, 1.0f, true);
	auto gain = [&] { return script->call("get_source_gain_db", {handle}).as_float(); };
	// The voice is 2 units from the listener at the origin, so the law gives 20 * log10(1/2),
	// about -6.02 dB, and the voice reads about -12.02 dB with its own -6.
	const double law_at_two = 20.0 * std::log10(0.5);
	EXPECT_NEAR(gain(), -6.0 + law_at_two, 1e-4);
	script->call("set_distance_law_enabled", {false});
	EXPECT_FALSE(script->call("is_distance_law_enabled").as_bool());
	EXPECT_NEAR(gain(), -6.0, 1e-4);
	script->call("set_distance_law_enabled", {true});
	EXPECT_NEAR(gain(), -6.0 + law_at_two, 1e-4);

	script->set_master_gain_db(-20.0f);
	EXPECT_NEAR(gain(), -6.0 + law_at_two, 1e-4) << "the master gain scales the mix, not the voice";
	// The master gain is reported as it was set, even at -75, whereas a voice's gain reads no
	// lower than -60, as the checks with -70 below show.
	script->set_master_gain_db(-75.0f);
	EXPECT_EQ(script->call("master_gain_db").as_float(), -75.0);
	EXPECT_EQ(script->status().get("master_gain_db").as_float(), -75.0);

	script->call("set_listener", {host::Vector3{2.0f, 0.0f, 0.0f}, host::Vector3{}, host::Vector3{}});
	EXPECT_NEAR(gain(), -6.0, 1e-4) << "the listener moved onto the voice";
	// The listener stands at (2, 0, 0), so the voice is now 10 units away: -6 for its own gain and
	// -20 from the law make -26.
	script->call("set_source_position", {handle, host::Vector3{2.0f, 0.0f, 10.0f}});
	EXPECT_NEAR(gain(), -26.0, 1e-4);
	script->call("set_source_gain_db", {handle, -70.0f});
	EXPECT_EQ(gain(), -60.0);
	const int64_t quiet = script->play(buffer, {}, -70.0f);
	EXPECT_EQ(script->call("get_source_gain_db", {quiet}).as_float(), -60.0);
	// Here the voices only have to keep sounding with such a pitch; the rate they play at is
	// tested in a case of its own below.
	const float odd_pitches[] = {0.0f, -1.0f, NAN};
	for (float pitch : odd_pitches) {
		const int64_t voice = script->play(buffer, {}, 0.0f, pitch, true);
		EXPECT_TRUE(script->is_playing(voice)) << pitch;
		script->call("set_source_pitch", {voice, pitch});
		EXPECT_TRUE(script->is_playing(voice)) << pitch;
	}
}

// The listener's forward and up are taken as unit vectors: scaled ones give the same
// binaural balance as the unit ones, for a voice off every axis.
TEST_P(SteamBackend, ListenerDirectionsOfAnyLengthTurnTheListenerAlike) {
	ASSERT_TRUE(script->initialise());
	const int64_t burst = script->create_buffer(tone_pcm(2400, 0.3, 700.0 / 48000.0));
	// Plays the burst once under the given listener directions and returns how much louder the
	// right side was, in dB.
	auto balance_db = [&](host::Vector3 p_forward, host::Vector3 p_up) {
		script->call("set_listener", {host::Vector3{}, p_forward, p_up});
		// The result is dropped: this reading comes before the burst, and the one returned at the
		// end comes after it. get_levels is bound without the const flag, unlike get_status, so a
		// call to it is not to be taken for a plain query.
		script->levels();
		const int64_t handle = script->play(burst, {1.0f, 1.0f, -1.0f});
		for (int i = 0; i < 3000 && script->is_playing(handle); i++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// The voice has ended by now; the wait lets one more whole block pass before its slot is
		// reaped and the levels are read.
		let_the_audio_thread_run();
		script->reap_finished();
		return script->levels().get("right_minus_left_db").as_float();
	};
	const double unit = balance_db({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
	EXPECT_GT(unit, 1.0) << "the voice is at the right";
	// Once with vectors longer than 1 and once with shorter ones. Used at their given lengths,
	// forward 5 and up 3 would stretch the listener's axes unequally and shift the direction of a
	// voice at (1, 1, -1), which lies off all of them.
	EXPECT_NEAR(balance_db({0.0f, 0.0f, -5.0f}, {0.0f, 3.0f, 0.0f}), unit, 0.01);
	EXPECT_NEAR(balance_db({0.0f, 0.0f, -0.2f}, {0.0f, 0.5f, 0.0f}), unit, 0.01);
}

// A pitch of 0, below 0 or NaN plays at rate 1, in play and in set_source_pitch: a sound of
// 0.1 s ends within the wait, while one at pitch 0.01 would last 10 s.
TEST_P(SteamBackend, PitchesThatAreNoRatePlayAtRateOne) {
	ASSERT_TRUE(script->initialise());
	const int64_t buffer = script->create_buffer(tone_pcm(4800));
	auto ends_soon = [&](int64_t p_handle) {
		for (int i = 0; i < 3000 && script->is_playing(p_handle); i++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return !script->is_playing(p_handle);
	};
	// Started first and left alone: it must still sound at the end, which shows that pitch 0.01
	// really is slow and that the other voices did not end merely because every voice does.
	const int64_t crawling = script->play(buffer, {}, 0.0f, 0.01f);
	const float odd_pitches[] = {0.0f, -1.0f, NAN};
	for (float pitch : odd_pitches) {
		EXPECT_TRUE(ends_soon(script->play(buffer, {}, 0.0f, pitch))) << "play with pitch " << pitch;
		// Starting at 0.01 makes the later pitch change the thing that is tested: if
		// set_source_pitch ignored the odd value, the voice would go on crawling.
		const int64_t voice = script->play(buffer, {}, 0.0f, 0.01f);
		script->call("set_source_pitch", {voice, pitch});
		EXPECT_TRUE(ends_soon(voice)) << "set_source_pitch with " << pitch;
	}
	// The same change with an ordinary pitch: at 2 the 4800 samples need only about 0.05 s.
	const int64_t sped_up = script->play(buffer, {}, 0.0f, 0.01f);
	script->call("set_source_pitch", {sped_up, 2.0f});
	EXPECT_TRUE(ends_soon(sped_up));
	EXPECT_TRUE(script->is_playing(crawling)) << "the slow voice still sounds";
}

// A stopped voice is neither active nor free until the audio thread's next block: with no
// device running (a reopen under way), 31 playing voices and one stopped leave no voice.
TEST_P(SteamBackend, StoppedVoiceIsNotFreeBeforeTheAudioThreadFreesIt) {
	ASSERT_TRUE(script->initialise());
	const int64_t buffer = script->create_buffer(tone_pcm(4800));
	// The delay has to be set before the device is lost, so that the reopen which follows is slow
	// enough for the whole middle part of the case to run without a device.
	script->call("slow_reopens_for_a_probe", {1000});
	script->call("lose_the_device_for_a_probe");
	EXPECT_FALSE(script->keep_the_device());
	// An assertion and not an expectation, as everything up to the wait depends on no audio thread
	// running; with one, the stopped voice could be freed at any moment.
	ASSERT_EQ(script->status().get("device").as_string(), "reopening the sound card");
	std::vector<int64_t> handles;
	for (int i = 0; i < 32; i++) {
		// play also takes voices while the device is away. They loop, so none can finish and be
		// reaped by the later play.
		handles.push_back(script->play(buffer, {}, -30.0f, 1.0f, true));
		ASSERT_NE(handles.back(), 0) << i;
	}
	script->stop(handles[5]);
	EXPECT_EQ(script->active_source_count(), 31);
	EXPECT_EQ(script->play(buffer), 0);
	EXPECT_EQ(script->last_error(), "play: no free voice; all 32 are sounding at once");
	// The refused play changed nothing: the count is still 31, with the stopped voice in neither
	// group.
	EXPECT_EQ(script->active_source_count(), 31);

	// keep_the_device is called again and again because it is what collects the finished reopen;
	// it returns true once the device is back.
	for (int i = 0; i < 5000 && !script->keep_the_device(); i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	let_the_audio_thread_run();
	// The 32 plays filled slots 0 to 31, so handles[5] sat in slot 5, and that is the one slot the
	// audio thread has freed.
	EXPECT_EQ(script->play(buffer) & 0xFF, 5) << "the freed slot";
}

TEST_P(SteamBackend, StaticMethodsNeedNoObject) {
	// Up to a distance of 1, negative values included, the attenuation is 0 dB. Beyond that it is
	// -20 * log10(distance): -20 at 10 and about -6.0206 at 2.
	const std::pair<float, double> distances[] = {{0.5f, 0.0}, {-3.0f, 0.0}, {1.0f, 0.0}, {10.0f, -20.0}, {2.0f, -6.0206}};
	for (const auto &[distance, expected] : distances) {
		// The static call follows the road of the test parameter. The pointer road's value is
		// wrapped in a CallResult so that both branches have the same type.
		host::CallResult result = GetParam() == Road::variant_call
				? engine().call_static("SteamAudioBackend", "attenuation_db_at", {distance})
				: host::CallResult{engine().ptrcall_static("SteamAudioBackend", "attenuation_db_at", {distance}).value};
		EXPECT_NEAR(result.value.as_float(), expected, 1e-4) << distance;
	}
	// call_both_static takes both roads in one go and compares them, whatever the test parameter
	// is.
	const host::BothRoads eq = engine().call_both_static("SteamAudioBackend", "voice_eq",
			{tone_pcm(64), 48000, false, 100.0f, 2000.0f, 3.0f});
	EXPECT_TRUE(eq.agree());
	EXPECT_EQ(eq.variant.value.type(), GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
}

// A plain TEST with an engine of its own: declarations are read and no method is called, so the
// roads make no difference.
TEST(SteamBackendDeclarations, ThirtyOneMethodsInBindingOrder) {
	host::EngineHost engine;
	ASSERT_TRUE(engine.load()) << engine.load_error();
	engine.initialize_all();
	struct Expected {
		const char *name;
		std::vector<std::string> args;
		uint32_t flags;
	};
	// The flags are Godot's method flags: 1 is a normal method, 5 adds const (1 + 4), and 32 is
	// static. A new, renamed or moved binding needs the same change in this table, because rows
	// and methods are compared index by index.
	const Expected expected[] = {{"initialise", {"want_hrtf"}, 1}, {"shutdown", {}, 1}, {"keep_the_device", {}, 1},
			{"lose_the_device_for_a_probe", {}, 1}, {"slow_reopens_for_a_probe", {"milliseconds"}, 1},
			{"is_initialised", {}, 5}, {"get_status", {}, 5}, {"get_levels", {}, 1},
			{"create_buffer", {"pcm", "mix_rate", "stereo", "bits_per_sample"}, 1}, {"destroy_buffer", {"buffer_id"}, 1},
			{"play", {"buffer_id", "position", "gain_db", "pitch", "looping"}, 1},
			{"set_source_position", {"source_handle", "position"}, 1}, {"set_source_gain_db", {"source_handle", "gain_db"}, 1},
			{"set_source_pitch", {"source_handle", "pitch"}, 1}, {"stop", {"source_handle"}, 1},
			{"is_playing", {"source_handle"}, 5}, {"reap_finished", {}, 1}, {"active_source_count", {}, 5},
			{"set_listener", {"position", "forward", "up"}, 1}, {"set_distance_law_enabled", {"enabled"}, 1},
			{"is_distance_law_enabled", {}, 5}, {"set_master_gain_db", {"db"}, 1}, {"master_gain_db", {}, 5},
			{"get_source_gain_db", {"source_handle"}, 5}, {"attenuation_db_at", {"distance"}, 32},
			{"voice_eq", {"data", "rate", "stereo", "highpass_hz", "peak_hz", "peak_db"}, 32},
			{"get_available_hrtfs", {}, 5}, {"is_efx_available", {}, 5}, {"get_last_error", {}, 5}, {"had_error", {}, 5},
			{"clear_error", {}, 1}};
	const std::vector<host::MethodDeclaration> methods = engine.methods("SteamAudioBackend");
	// This must stop the test on a mismatch, since the loop runs over the declared methods and
	// would read past the end of the table if there were more of them than rows.
	ASSERT_EQ(methods.size(), std::size(expected));
	for (size_t i = 0; i < methods.size(); i++) {
		EXPECT_EQ(methods[i].name, expected[i].name) << i;
		EXPECT_EQ(methods[i].flags, expected[i].flags) << expected[i].name;
		std::vector<std::string> args;
		for (const host::ArgumentRecord &arg : methods[i].arguments) {
			args.push_back(arg.info.name);
		}
		EXPECT_EQ(args, expected[i].args) << expected[i].name;
	}
}

// Each TEST_P above runs once per road, and road_name turns the parameter into the readable part
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Roads, SteamBackend, ::testing::Values(Road::variant_call, Road::pointer_call), steam_test::road_name);

} // namespace
