// OpenALBackend's lifecycle, sticky error and reports, on OpenAL Soft's null device.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "al_probe.h"
#include "library_texts.h"
#include "openal_script.h"

namespace openal_test {
namespace {

// Walks OpenALBackend objects through initialise, use and shutdown, and compares what the status
// report, the sticky last error and the pushed engine errors say at each stage. Every test runs
// once per Road, so both call paths must give the same answers. A test makes its own Backend
// objects, which start uninitialised, while the engine host behind them is shared by the whole
// program; SetUp therefore empties the captured errors that an earlier test left. Only one object
// at a time can be initialised, so tests with several must shut down or free the holder first.
class Lifecycle : public ::testing::TestWithParam<Road> {
protected:
	void SetUp() override { Engine::get().clear_captures(); }
};

// The keys come back in the dictionary's own order, and the tests compare whole vectors, so a key
// that moves fails just like one that is missing.
std::vector<std::string> keys_of(const Value &dictionary) {
	return dictionary.keys();
}

TEST_P(Lifecycle, NewObjectGivesTheShortReportAndDefaults) {
	Backend b(GetParam());
	const Value status = b.status();
	// The short report stops at four keys: device, counts and gains are left out while the object
	// has never been initialised. expected_keys lists the full report.
	EXPECT_EQ(keys_of(status), (std::vector<std::string>{"initialised", "hrtf_requested", "hrtf_enabled", "hrtf_status"}));
	EXPECT_EQ(status.get("initialised"), Value(false));
	EXPECT_EQ(status.get("hrtf_requested"), Value(false));
	EXPECT_EQ(status.get("hrtf_enabled"), Value(false));
	EXPECT_EQ(status.get("hrtf_status").as_string(), "not initialised");
	EXPECT_FALSE(b.is_initialised());
	EXPECT_EQ(b.call("get_available_hrtfs").size(), 0u);
	EXPECT_FALSE(b.call("is_efx_available").as_bool());
	EXPECT_TRUE(b.call("is_distance_law_enabled").as_bool());
	EXPECT_EQ(b.call("master_gain_db").as_float(), 0.0);
	EXPECT_EQ(b.active(), 0);
	EXPECT_EQ(b.reap(), 0);
	EXPECT_EQ(b.last_error(), "");
	EXPECT_FALSE(b.had_error());
	b.clear_error();
	EXPECT_EQ(b.last_error(), "");
	EXPECT_FALSE(b.had_error());
	EXPECT_TRUE(pushed_errors().empty());
}

TEST_P(Lifecycle, UninitialisedObjectRefusesBuffersAndSourcesWithTheMethodsName) {
	Backend b(GetParam());
	struct Case {
		const char *what;
		std::function<int64_t(Backend &)> call;
		const char *message;
	};
	// Two of the cases also pass arguments that are wrong in themselves: no data, rate 0 and 12
	// bits, or buffer 0. They must still get the "not initialised" text, which shows that this
	// check comes before the argument checks; on an initialised object buffer 0 gives "play:
	// invalid buffer".
	const std::vector<Case> cases = {
		{"create_buffer", [](Backend &o) { return o.create_buffer(Bytes{1, 2}, 44100, false, 16); }, "create_buffer: not initialised"},
		{"create_buffer with no data", [](Backend &o) { return o.create_buffer(Bytes{}, 0, true, 12); }, "create_buffer: not initialised"},
		{"play", [](Backend &o) { return o.play(1, at(0, 0, 0)); }, "play: not initialised"},
		{"play of buffer 0", [](Backend &o) { return o.play(0, at(0, 0, 0)); }, "play: not initialised"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// All cases share one object and one capture list, so without this the second case would
		// find two pushed errors where exactly one is expected below.
		Engine::get().clear_captures();
		EXPECT_EQ(c.call(b), 0);
		EXPECT_EQ(b.last_error(), c.message);
		EXPECT_TRUE(b.had_error());
		EXPECT_EQ(pushed_errors(), std::vector<std::string>{std::string("OpenALBackend: ") + c.message});
	}
}

TEST_P(Lifecycle, UninitialisedObjectIgnoresEveryOtherCallSilently) {
	Backend b(GetParam());
	b.destroy_buffer(1);
	b.set_listener(at(3, 0, 0));
	b.call("set_source_position", {1, Value(at(1, 2, 3))});
	b.call("set_source_gain_db", {1, -3.0f});
	b.call("set_source_pitch", {1, 2.0f});
	b.stop(1);
	EXPECT_FALSE(b.is_playing(1));
	// Minus infinity means that there is no such source. A held source that is merely silent
	// reports -60 dB instead, so callers can tell the two apart.
	EXPECT_EQ(b.source_gain_db(1), -INFINITY);
	EXPECT_EQ(b.source_gain_db(0), -INFINITY);
	EXPECT_EQ(b.reap(), 0);
	EXPECT_FALSE(b.had_error());
	EXPECT_TRUE(pushed_errors().empty());
}

TEST_P(Lifecycle, SecondInitialiseReportsAndKeepsTheDevice) {
	Backend b(GetParam());
	ASSERT_TRUE(b.initialise(false));
	EXPECT_EQ(b.last_error(), "");
	const int64_t buffer = b.tone_buffer();
	ASSERT_NE(buffer, 0);
	// Asks for the opposite HRTF setting: had the refused call stored its wish, hrtf_requested
	// would read true below.
	EXPECT_FALSE(b.initialise(true));
	EXPECT_TRUE(b.is_initialised());
	EXPECT_EQ(b.last_error(), "already initialised");
	EXPECT_TRUE(b.had_error());
	EXPECT_EQ(pushed_errors().back(), "OpenALBackend: already initialised");
	// Still the first device and context: the buffer is there and the HRTF wish unchanged.
	EXPECT_EQ(b.status_int("buffers"), 1);
	EXPECT_EQ(b.status().get("hrtf_requested"), Value(false));
	EXPECT_NE(b.play(buffer, at(0, 0, -1)), 0);
	EXPECT_EQ(b.last_error(), "already initialised"); // success leaves the sticky error
}

TEST_P(Lifecycle, InitialiseOfAnUninitialisedObjectClearsAnOldError) {
	Backend b(GetParam());
	b.play(1, at(0, 0, 0));
	ASSERT_TRUE(b.had_error());
	ASSERT_TRUE(b.initialise(false));
	EXPECT_EQ(b.last_error(), "");
	EXPECT_FALSE(b.had_error());
}

TEST_P(Lifecycle, ShutdownWhenNeverInitialisedOrTwiceChangesNothing) {
	Backend b(GetParam());
	b.play(0, at(0, 0, 0)); // leaves "play: not initialised"
	Engine::get().clear_captures();
	b.shutdown();
	b.shutdown();
	EXPECT_EQ(b.last_error(), "play: not initialised");
	ASSERT_TRUE(b.initialise(false));
	b.shutdown();
	b.shutdown();
	EXPECT_FALSE(b.is_initialised());
	EXPECT_EQ(b.last_error(), "");
	EXPECT_TRUE(pushed_errors().empty());
}

TEST_P(Lifecycle, ShutdownKeepsTheErrorTheSettingsAndTheEffectsFlag) {
	Backend b(GetParam());
	// Both settings are made without a device and must outlive initialise, shutdown and a second
	// initialise. -6.5 has an exact float form, so it compares equal after widening to double.
	b.call("set_distance_law_enabled", {false});
	b.call("set_master_gain_db", {-6.5f});
	ASSERT_TRUE(b.initialise(true));
	const bool efx = b.call("is_efx_available").as_bool();
	EXPECT_EQ(b.status().get("efx_available"), Value(efx));
	EXPECT_TRUE(efx); // OpenAL Soft offers ALC_EXT_EFX on every device
	b.play(0, at(0, 0, 0));
	b.shutdown();
	EXPECT_FALSE(b.is_initialised());
	EXPECT_EQ(b.last_error(), "play: invalid buffer");
	EXPECT_TRUE(b.had_error());
	EXPECT_EQ(b.call("is_efx_available").as_bool(), efx);
	// The report still gives the wish of the last successful initialise; it turns false only when
	// the next initialise below asks for false.
	EXPECT_EQ(b.status().get("hrtf_requested"), Value(true));
	EXPECT_FALSE(b.call("is_distance_law_enabled").as_bool());
	EXPECT_EQ(b.call("master_gain_db").as_float(), -6.5);
	ASSERT_TRUE(b.initialise(false));
	const Value status = b.status();
	EXPECT_EQ(status.get("distance_law"), Value(false));
	EXPECT_EQ(status.get("master_gain_db"), Value(-6.5f));
	EXPECT_EQ(status.get("hrtf_requested"), Value(false));
}

// The fifteen shared keys in their order, with the two output-mode keys where the library has them.
std::vector<std::string> expected_keys(bool with_output_mode) {
	std::vector<std::string> keys = {"initialised", "hrtf_requested", "device", "hrtf_enabled", "hrtf_status",
		"hrtf_name", "mix_rate"};
	// The optional keys belong in the middle, between mix_rate and audio_backend, so the list is
	// built in three steps: 7 keys, then 0 or 2, then 8, which makes 15 or 17.
	if (with_output_mode) {
		keys.push_back("audio_mix_channels");
		keys.push_back("audio_output_mode");
	}
	for (const char *k : {"audio_backend", "buffers", "sources", "distance_law", "master_gain_db", "efx_available",
				 "vendor", "version"}) {
		keys.push_back(k);
	}
	return keys;
}

TEST_P(Lifecycle, FullReportTellsWhatOpenALSoftReports) {
	for (bool hrtf : {false, true}) {
		SCOPED_TRACE(hrtf ? "HRTF asked for" : "HRTF off");
		// Made inside the loop so that it is freed at the end of each pass; an object still
		// holding the context would make the second initialise fail.
		Backend b(GetParam());
		ASSERT_TRUE(b.initialise(hrtf));
		const Value status = b.status();
		const LibraryTexts *texts = library_texts(status.get("version").as_string());
		ASSERT_NE(texts, nullptr);
		EXPECT_EQ(keys_of(status), expected_keys(texts->output_modes));
		if (texts->output_modes) {
			// The null device mixes stereo: plain panning, or HRTF when it is on.
			EXPECT_EQ(status.get("audio_output_mode").as_string(), hrtf ? "stereo HRTF" : "stereo basic");
			EXPECT_EQ(status.get("audio_mix_channels"), Value(int64_t(2)));
		}
		EXPECT_EQ(status.get("initialised"), Value(true));
		EXPECT_EQ(status.get("hrtf_requested"), Value(hrtf));
		EXPECT_EQ(status.get("device").as_string(), kDevicePrefix + "No Output");
		EXPECT_EQ(status.get("hrtf_enabled"), Value(hrtf));
		EXPECT_EQ(status.get("hrtf_status").as_string(), hrtf ? "enabled" : "disabled");
		const std::string hrtf_name = status.get("hrtf_name").as_string();
		if (hrtf) {
			EXPECT_NE(hrtf_name, "none");
		}
		EXPECT_EQ(status.get("mix_rate").type(), GDEXTENSION_VARIANT_TYPE_INT);
		EXPECT_GT(status.get("mix_rate").as_int(), 0);
		EXPECT_EQ(status.get("audio_backend").as_string(), "openal");
		EXPECT_EQ(status.get("buffers"), Value(int64_t(0)));
		EXPECT_EQ(status.get("sources"), Value(int64_t(0)));
		EXPECT_EQ(status.get("distance_law"), Value(true));
		EXPECT_EQ(status.get("master_gain_db"), Value(0.0f));
		EXPECT_EQ(status.get("vendor").as_string(), "OpenAL Community");
		EXPECT_NE(status.get("version").as_string().find("ALSOFT"), std::string::npos);

		const std::vector<Value> names = b.call("get_available_hrtfs").as_array();
		EXPECT_FALSE(names.empty()); // Debian's libopenal-data brings HRTF data sets; 1.24 has one built in
		bool listed = !hrtf;
		for (const Value &name : names) {
			EXPECT_EQ(name.type(), GDEXTENSION_VARIANT_TYPE_STRING);
			listed = listed || name.as_string() == hrtf_name;
		}
		EXPECT_TRUE(listed) << "the data set in use is one of those offered: " << hrtf_name;
		EXPECT_FALSE(b.had_error());
	}
}

TEST_P(Lifecycle, ReportsCountHeldBuffersAndSourcesAndWidenTheMasterGain) {
	Backend b(GetParam());
	ASSERT_TRUE(b.initialise(false));
	const int64_t one = b.tone_buffer();
	const int64_t two = b.tone_buffer();
	b.play(one, at(0, 0, -1), 0.0f, 1.0f, true);
	// 0.1 has no exact binary form: the float widens to about 0.1000000015, which is not the
	// double 0.1. The expected value must therefore start from the same float.
	b.call("set_master_gain_db", {0.1f});
	const Value status = b.status();
	EXPECT_EQ(status.get("buffers"), Value(int64_t(2)));
	EXPECT_EQ(status.get("sources"), Value(int64_t(1)));
	EXPECT_EQ(status.get("master_gain_db"), Value(0.1f)); // the float, widened exactly
	EXPECT_EQ(status.get("master_gain_db"), b.call("master_gain_db"));
	b.destroy_buffer(two);
	EXPECT_EQ(b.status_int("buffers"), 1);
}

TEST_P(Lifecycle, OneObjectAtATimeHoldsOpenALsContext) {
	const std::string refusal = "initialise: another OpenALBackend holds OpenAL's context; shut it down first";
	Backend first(GetParam());
	Backend second(GetParam());
	ASSERT_TRUE(first.initialise(false));
	const int64_t tone = first.tone_buffer();
	Engine::get().clear_captures();
	EXPECT_FALSE(second.initialise(true));
	EXPECT_FALSE(second.is_initialised());
	EXPECT_EQ(second.last_error(), refusal);
	EXPECT_EQ(pushed_errors(), std::vector<std::string>{"OpenALBackend: " + refusal});
	EXPECT_EQ(second.status().get("hrtf_requested"), Value(false)) << "refused before it took the wish";
	second.shutdown(); // holds nothing, so changes nothing for the first
	const int64_t source = first.play(tone, at(0, 0, -1), 0.0f, 1.0f, true);
	EXPECT_NE(source, 0) << first.last_error();
	EXPECT_TRUE(first.is_playing(source));
	EXPECT_EQ(first.status_int("buffers"), 1);
	EXPECT_FALSE(first.had_error()) << first.last_error();

	first.shutdown();
	ASSERT_TRUE(second.initialise(false)) << second.last_error();
	// The roles are swapped: the former holder is now refused in the same words, so the hold
	// belongs to whoever is initialised, not to the first object made.
	EXPECT_FALSE(first.initialise(false));
	EXPECT_EQ(first.last_error(), refusal);
	second.shutdown();
	{
		// An object that is freed while initialised lets go as well.
		Backend short_lived(GetParam());
		// The closing brace destroys this object without a shutdown call; the initialise after it
		// succeeds only if the context was let go.
		ASSERT_TRUE(short_lived.initialise(false));
	}
	EXPECT_TRUE(first.initialise(false)) << first.last_error();
}

TEST_P(Lifecycle, ShutdownLeavesNoSourceOrBufferBehindInOpenAL) {
	Backend b(GetParam());
	ASSERT_TRUE(b.initialise(false));
	const LibraryTexts *texts = library_texts(b.status().get("version").as_string());
	ASSERT_NE(texts, nullptr);
	// What OpenAL Soft logs when a context or device closes with objects left in it.
	const std::string leftovers = probe_log_during(probe_close_with_leftovers);
	// Proves that the probe really catches the library's leftover message. Without it, a changed
	// wording would make the check for its absence after shutdown pass for nothing.
	ASSERT_NE(leftovers.find(texts->leftovers_logged), std::string::npos) << leftovers;

	const int64_t kept = b.tone_buffer();
	const int64_t released = b.tone_buffer();
	const int64_t short_one = b.tone_buffer(441);
	b.play(kept, at(0, 0, -1), 0.0f, 1.0f, true);
	b.play(released, at(0, 0, -1), 0.0f, 1.0f, true);
	// 441 frames at 44100 Hz last 10 ms. This source ends by itself but is not reaped, so shutdown
	// has a finished source to delete besides the two looping ones.
	const int64_t finished = b.play(short_one, at(0, 0, -1), 0.0f, 1.0f, false);
	b.destroy_buffer(released); // a source holds it: deleted later, here at shutdown
	EXPECT_TRUE(b.wait_until_finished(finished));
	// Nothing is gone yet: the finished source is still held, and the buffer given to
	// destroy_buffer is kept alive by the source that plays it. That makes three of each for
	// shutdown to remove.
	EXPECT_EQ(probe_live_sources().size(), 3u);
	EXPECT_EQ(probe_live_buffers().size(), 3u);
	const std::string log = probe_log_during([&b] { b.shutdown(); });
	EXPECT_EQ(log.find(texts->leftovers_logged), std::string::npos) << log;
	EXPECT_TRUE(probe_live_sources().empty()); // no context is current any more
}

INSTANTIATE_TEST_SUITE_P(Roads, Lifecycle, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
