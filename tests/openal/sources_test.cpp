// OpenALBackend's sources, listener and gain law on OpenAL Soft's null device. The source
// properties are read back from OpenAL itself (al_probe.h).
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "al_probe.h"
#include "openal_script.h"

namespace openal_test {
namespace {

// Starts sources on an initialised backend and checks them from two sides: what the backend
// answers for a handle, and what the probes read from OpenAL for the name behind it. SetUp gives
// each test a fresh initialised object without HRTF and one tone buffer; play and play_on start a
// source and return handle and name together. The two gains differ, since the reported one leaves
// out the master gain and OpenAL's includes it. The object b holds the one OpenAL context, so a
// test that wants another object must shut b down first.
class Sources : public ::testing::TestWithParam<Road> {
public: // the case tables below reach into the fixture
	void SetUp() override {
		Engine::get().clear_captures();
		ASSERT_TRUE(b.initialise(false));
		buffer = b.tone_buffer();
		ASSERT_NE(buffer, 0);
	}
	float al_gain(uint32_t name) const { return probe_source_float(name, AL_GAIN); }

	// A started source: the handle that the script holds and the OpenAL name behind it, the
	// one name that the start added.
	struct Played {
		int64_t handle = 0;
		uint32_t name = 0;
	};
	// Loops by default, unlike Backend::play, so the source cannot end while a test is still
	// reading it.
	Played play(host::Vector3 position, float gain_db = 0.0f, float pitch = 1.0f, bool looping = true) {
		return play_on(buffer, position, gain_db, pitch, looping);
	}
	Played play_on(int64_t buffer_id, host::Vector3 position, float gain_db = 0.0f, float pitch = 1.0f, bool looping = true) {
		// The handle is not the OpenAL name, so the name is found by comparing the live names
		// before and after the call. This holds only while nothing else starts or deletes a source
		// in between.
		const std::vector<uint32_t> before = probe_live_sources();
		Played played;
		played.handle = b.play(buffer_id, position, gain_db, pitch, looping);
		for (uint32_t name : probe_live_sources()) {
			if (std::find(before.begin(), before.end(), name) == before.end()) {
				played.name = name;
			}
		}
		return played;
	}

	Backend b{GetParam()};
	int64_t buffer = 0;
};

// One row of the gain table. linear is what OpenAL must hold, master gain included; reported_db
// leaves the master gain out. The last row shows both: own gain -3 dB and distance -20 dB report
// -23 dB, and the master's +3 dB brings OpenAL to -20 dB, a factor of 0.1.
struct GainCase {
	const char *what;
	host::Vector3 position;
	float gain_db;
	float master_db;
	bool law;
	float linear; // AL_GAIN
	double reported_db; // get_source_gain_db
};

TEST_P(Sources, EachSourceGetsMasterOwnGainAndTheDistanceLaw) {
	// The law takes 20 * log10(distance) off: (6, 0, -8) is sqrt(36 + 64) = 10 units away, so -20
	// dB and a factor of 0.1. The report stops at -60 dB, and there the factor becomes exactly 0:
	// 2000 units would be about -66 dB and give silence, while 500 units, at -53.98 dB, still give
	// 0.002.
	const std::vector<GainCase> cases = {
		{"on the listener", at(0, 0, 0), 0, 0, true, 1.0f, 0.0},
		{"exactly 1 unit away", at(0, 0, -1), 0, 0, true, 1.0f, 0.0},
		{"2 units away: half the amplitude", at(0, 2, 0), 0, 0, true, 0.5f, -6.0206},
		{"10 units away", at(6, 0, -8), 0, 0, true, 0.1f, -20.0},
		{"10 units away, law off", at(6, 0, -8), 0, 0, false, 1.0f, 0.0},
		{"500 units away", at(500, 0, 0), 0, 0, true, 0.002f, -53.9794},
		{"2000 units away is silence", at(0, -2000, 0), 0, 0, true, 0.0f, -60.0},
		{"own gain -20 dB", at(0, 0, -1), -20, 0, true, 0.1f, -20.0},
		{"own gain +6 dB", at(0, 0, -1), 6, 0, true, 1.99526f, 6.0},
		{"own gain -100 dB floors at -60", at(0, 0, -1), -100, 0, true, 0.0f, -60.0},
		{"own gain NaN is silence", at(0, 0, -1), kNaN, 0, true, 0.0f, -60.0},
		{"master -10 dB is left out of the report", at(0, 0, -1), 0, -10, true, 0.316228f, 0.0},
		{"master -60 dB silences", at(0, 0, -1), 0, -60, true, 0.0f, 0.0},
		{"master +3 and 10 units", at(10, 0, 0), -3, 3, true, 0.1f, -23.0},
	};
	for (const GainCase &c : cases) {
		SCOPED_TRACE(c.what);
		b.call("set_master_gain_db", {c.master_db});
		b.call("set_distance_law_enabled", {c.law});
		const Played source = play(c.position, c.gain_db);
		ASSERT_NE(source.handle, 0) << b.last_error();
		EXPECT_NEAR(b.source_gain_db(source.handle), c.reported_db, 1e-3);
		EXPECT_NEAR(al_gain(source.name), c.linear, 1e-5);
		// No cap of OpenAL's own below ours: a gain above 1 is heard as such.
		EXPECT_EQ(probe_source_float(source.name, AL_MAX_GAIN), FLT_MAX);
		// Distance is already in AL_GAIN. With a rolloff above 0, OpenAL's distance model could
		// weaken the source a second time.
		EXPECT_EQ(probe_source_float(source.name, AL_ROLLOFF_FACTOR), 0.0f);
		EXPECT_EQ(probe_source_int(source.name, AL_SOURCE_RELATIVE), AL_FALSE);
		EXPECT_EQ(probe_source_int(source.name, AL_LOOPING), AL_TRUE);
		// A buffer id is the OpenAL buffer name itself, unlike a source handle, which the backend
		// numbers apart.
		EXPECT_EQ(probe_source_int(source.name, AL_BUFFER), buffer);
		b.stop(source.handle);
	}
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

TEST_P(Sources, MasterGainAndTheLawSwitchReachEveryHeldSource) {
	const Played near_source = play(at(0, 0, -1));
	const Played far_source = play(at(0, 0, -10));
	b.call("set_master_gain_db", {-60.0f});
	EXPECT_EQ(b.call("master_gain_db").as_float(), -60.0);
	EXPECT_EQ(al_gain(near_source.name), 0.0f);
	EXPECT_EQ(al_gain(far_source.name), 0.0f);
	// Coming back from a gain of 0 works only if the gain is worked out anew from the stored
	// parts; scaling the value in OpenAL would stay at 0. 6 dB is 10^(6/20) = 1.99526.
	b.call("set_master_gain_db", {6.0f});
	EXPECT_NEAR(al_gain(near_source.name), 1.99526f, 1e-5);
	b.call("set_master_gain_db", {0.0f});
	b.call("set_distance_law_enabled", {false});
	EXPECT_EQ(b.source_gain_db(far_source.handle), 0.0);
	EXPECT_FLOAT_EQ(al_gain(near_source.name), 1.0f);
	EXPECT_FLOAT_EQ(al_gain(far_source.name), 1.0f);
	b.call("set_distance_law_enabled", {true});
	EXPECT_NEAR(b.source_gain_db(far_source.handle), -20.0, 1e-4);
	EXPECT_NEAR(al_gain(far_source.name), 0.1f, 1e-6);
	EXPECT_FALSE(b.had_error());
}

TEST_P(Sources, MovingASourceOrTheListenerRegainsIt) {
	const Played source = play(at(0, 0, -1));
	b.call("set_source_position", {source.handle, Value(at(0, 0, -10))});
	EXPECT_NEAR(b.source_gain_db(source.handle), -20.0, 1e-4);
	b.set_listener(at(0, 0, -9), at(1, 0, 0), at(0, 0, 1)); // orientation passes unnormalised too
	EXPECT_NEAR(b.source_gain_db(source.handle), 0.0, 1e-6);
	b.call("set_source_gain_db", {source.handle, -12.0f});
	EXPECT_NEAR(b.source_gain_db(source.handle), -12.0, 1e-6);
	EXPECT_NEAR(al_gain(source.name), 0.251189f, 1e-5);
	EXPECT_EQ(probe_listener_z(), -9.0f);
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

TEST_P(Sources, PitchNotAboveZeroPlaysAtTheRecordedRate) {
	// NaN is the awkward one: it compares false with everything, so a test for pitch <= 0 would
	// let it through, while demanding pitch > 0 turns it away.
	for (float pitch : {0.0f, -1.0f, kNaN, -kInf, -0.0f}) {
		SCOPED_TRACE(pitch);
		const Played source = play(at(0, 0, -1), 0, pitch);
		ASSERT_NE(source.handle, 0) << b.last_error();
		EXPECT_EQ(probe_source_float(source.name, AL_PITCH), 1.0f);
		// Moves the pitch away from 1 first, so that the bad value afterwards must really write 1
		// and not just be ignored.
		b.call("set_source_pitch", {source.handle, 2.0f});
		EXPECT_EQ(probe_source_float(source.name, AL_PITCH), 2.0f);
		b.call("set_source_pitch", {source.handle, pitch});
		EXPECT_EQ(probe_source_float(source.name, AL_PITCH), 1.0f);
		b.stop(source.handle);
	}
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

TEST_P(Sources, PlayRefusals) {
	struct Case {
		int64_t buffer_id;
		host::Vector3 position;
		const char *message_start;
	};
	// Buffer 0 is refused before a source is made. The other rows get as far as configuring a new
	// source, so the backend must take back the name it has just generated. For those only the
	// start of the message is given; the text after the colon is left open.
	const std::vector<Case> cases = {
		{0, at(0, 0, 0), "play: invalid buffer"},
		{12345, at(0, 0, 0), "configure source: "},
		{-1, at(0, 0, 0), "configure source: "},
		{INT_MAX, at(0, 0, 0), "configure source: "},
		{buffer, at(kNaN, 0, 0), "configure source: "},
		{buffer, at(0, kInf, 0), "configure source: "},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.buffer_id);
		Engine::get().clear_captures();
		EXPECT_EQ(b.play(c.buffer_id, c.position), 0);
		EXPECT_EQ(b.last_error().rfind(c.message_start, 0), 0u) << b.last_error();
		EXPECT_EQ(b.active(), 0);
		EXPECT_EQ(pushed_errors().size(), 1u);
		EXPECT_TRUE(probe_live_sources().empty()) << "a refused play deletes the source it made";
	}
	EXPECT_EQ(b.status_int("sources"), 0);
}

TEST_P(Sources, APendingOpenALErrorIsReportedByTheNextCheckUnderItsName) {
	// An error that another caller on the context left: play with buffer 0 makes no OpenAL
	// call, so it neither reads nor clears it...
	probe_leave_error();
	EXPECT_EQ(b.play(0, at(0, 0, 0)), 0);
	EXPECT_EQ(b.last_error(), "play: invalid buffer");
	// ...and the next play finds it at its first check, and deletes the name it did make.
	EXPECT_EQ(b.play(buffer, at(0, 0, -1)), 0);
	EXPECT_EQ(b.last_error(), "alGenSources: AL_INVALID_NAME");
	EXPECT_EQ(b.active(), 0);
	EXPECT_TRUE(probe_live_sources().empty());
	EXPECT_EQ(probe_pending_error(), AL_NO_ERROR);
	b.clear_error();
	EXPECT_NE(b.play(buffer, at(0, 0, -1)), 0);
	EXPECT_FALSE(b.had_error());
}

TEST_P(Sources, PendingErrorsAreReportedUnderTheCallThatFindsThemWhichStillDoesItsWork) {
	const int64_t short_buffer = b.tone_buffer(441); // 10 ms
	struct Case {
		const char *message;
		std::function<void(Sources &, const Played &)> act;
		std::function<void(Sources &, const Played &)> check;
	};
	const std::vector<Case> cases = {
		{"stop: AL_INVALID_NAME", [](Sources &t, const Played &p) { t.b.stop(p.handle); },
			[](Sources &t, const Played &) {
				EXPECT_EQ(t.b.active(), 0);
				EXPECT_TRUE(probe_live_sources().empty());
			}},
		{"reap_finished: AL_INVALID_NAME", [](Sources &t, const Played &) { EXPECT_EQ(t.b.reap(), 1); },
			[](Sources &t, const Played &) {
				EXPECT_EQ(t.b.active(), 0);
				EXPECT_TRUE(probe_live_sources().empty());
			}},
		{"set_source_gain_db: AL_INVALID_NAME", [](Sources &t, const Played &p) { t.b.call("set_source_gain_db", {p.handle, -20.0f}); },
			[](Sources &t, const Played &p) {
				EXPECT_NEAR(t.b.source_gain_db(p.handle), -20.0, 1e-6);
				EXPECT_NEAR(t.al_gain(p.name), 0.1f, 1e-6);
				t.b.stop(p.handle);
			}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		b.clear_error();
		const Played source = play_on(short_buffer, at(0, 0, -1), 0, 1, false);
		ASSERT_NE(source.handle, 0) << b.last_error();
		// The source must have ended before the error is left: reap_finished removes only finished
		// sources, and a later is_playing poll could meet the error before the call under test.
		EXPECT_TRUE(b.wait_until_finished(source.handle));
		probe_leave_error();
		c.act(*this, source);
		EXPECT_EQ(b.last_error(), c.message);
		c.check(*this, source);
	}
}

TEST_P(Sources, HandlesThatNameNoHeldSourceAreIgnoredAndReachNoOpenALName) {
	// The gain and pitch differ from everything sent to the dead handles below, so a write that
	// went astray would show: -6 dB is a factor of 0.501187, and -3 dB would give about 0.708.
	const Played held = play(at(0, 0, -1), -6.0f, 1.5f);
	const Played stopped = play(at(0, 0, -1));
	b.stop(stopped.handle);
	for (int64_t handle : {int64_t(0), stopped.handle, int64_t(777), int64_t(-5), int64_t(INT_MIN)}) {
		SCOPED_TRACE(handle);
		Engine::get().clear_captures();
		b.call("set_source_gain_db", {handle, -3.0f});
		b.call("set_source_position", {handle, Value(at(1, 1, 1))});
		b.call("set_source_pitch", {handle, 0.5f});
		b.stop(handle);
		EXPECT_FALSE(b.is_playing(handle));
		EXPECT_EQ(b.source_gain_db(handle), -INFINITY);
		EXPECT_FALSE(b.had_error()) << b.last_error();
		EXPECT_TRUE(pushed_errors().empty());
		EXPECT_EQ(probe_pending_error(), AL_NO_ERROR) << "no OpenAL call on a name the object does not hold";
	}
	EXPECT_EQ(b.active(), 1);
	EXPECT_TRUE(b.is_playing(held.handle));
	EXPECT_NEAR(al_gain(held.name), 0.501187f, 1e-5);
	EXPECT_EQ(probe_source_float(held.name, AL_PITCH), 1.5f);
	EXPECT_EQ(probe_listener_z(), 0.0f);
}

TEST_P(Sources, StaleHandlesNeverReachALaterSound) {
	// OpenAL Soft hands a freed source name out again at once; the handles stay apart. A few
	// hundred cycles show it: thousands in a burst can make OpenAL Soft 1.24.2 itself fault in
	// alSourcePlay on a loaded machine (it finds no free voice), which is not what this tests.
	constexpr int cycles = 300;
	std::set<int64_t> handles;
	std::set<uint32_t> names;
	for (int i = 0; i < cycles; ++i) {
		const Played p = play(at(0, 0, -1));
		ASSERT_GT(p.handle, 0) << b.last_error();
		ASSERT_LE(p.handle, INT_MAX);
		handles.insert(p.handle);
		names.insert(p.name);
		b.stop(p.handle);
	}
	// 300 starts give 300 different handles but a single OpenAL name, which is why a script must
	// not be given the name itself: an old one would point at a newer sound.
	EXPECT_EQ(handles.size(), static_cast<size_t>(cycles));
	EXPECT_EQ(names.size(), 1u) << "OpenAL reused its name, as it does";

	struct Case {
		const char *how_the_first_ended;
		std::function<void(Sources &, const Played &)> end;
	};
	const int64_t short_buffer = b.tone_buffer(441);
	const std::vector<Case> cases = {
		{"stopped", [](Sources &t, const Played &p) { t.b.stop(p.handle); }},
		{"finished and reaped", [](Sources &t, const Played &p) {
			 EXPECT_TRUE(t.b.wait_until_finished(p.handle));
			 EXPECT_EQ(t.b.reap(), 1);
		 }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.how_the_first_ended);
		const Played first = play_on(short_buffer, at(0, 0, -1), 0, 1, false);
		c.end(*this, first);
		const Played later = play(at(0, 0, -2), -6.0f);
		// The premise of the case: unless OpenAL hands the same name out again, the old handle
		// could not hit the later sound and the checks would prove nothing.
		ASSERT_EQ(later.name, first.name) << "the later sound has the first one's OpenAL name";
		ASSERT_NE(later.handle, first.handle);
		// If the old handle got through, it would lift the gain, move the source to 100 units,
		// triple the pitch and stop it. The later sound must instead keep -6.02 dB for 2 units and
		// -6 dB of its own, together -12.02 dB, or a factor of 0.5 * 0.501187 = 0.250594.
		b.call("set_source_gain_db", {first.handle, 0.0f});
		b.call("set_source_position", {first.handle, Value(at(0, 0, -100))});
		b.call("set_source_pitch", {first.handle, 3.0f});
		b.stop(first.handle);
		EXPECT_FALSE(b.is_playing(first.handle));
		EXPECT_EQ(b.source_gain_db(first.handle), -INFINITY);
		EXPECT_TRUE(b.is_playing(later.handle));
		EXPECT_NEAR(b.source_gain_db(later.handle), -12.0206, 1e-3);
		EXPECT_NEAR(al_gain(later.name), 0.250594f, 1e-5);
		EXPECT_EQ(probe_source_float(later.name, AL_PITCH), 1.0f);
		b.stop(later.handle);
	}

	// Nor across shutdown: the next object life gives new handles.
	const Played before = play(at(0, 0, -1));
	b.shutdown();
	ASSERT_TRUE(b.initialise(false));
	const int64_t tone = b.tone_buffer();
	const Played after = play_on(tone, at(0, 0, -1));
	// Shutdown must not restart the numbering, or the stop below would end the new sound.
	EXPECT_NE(after.handle, before.handle);
	b.stop(before.handle);
	EXPECT_TRUE(b.is_playing(after.handle));
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

TEST_P(Sources, FinishedSourcesCountUntilReapedAndLoopingOnesNeverFinish) {
	const int64_t short_buffer = b.tone_buffer(441); // 10 ms
	const int64_t looping = b.play(short_buffer, at(0, 0, -1), 0, 1, true);
	const int64_t once = b.play(short_buffer, at(0, 0, -1), 0, 1, false);
	ASSERT_NE(once, 0);
	ASSERT_TRUE(b.wait_until_finished(once)) << "the 10 ms source should have ended within 3 s";
	// A finished source stays held, in the backend and in OpenAL, until reap_finished or stop
	// takes it; is_playing already answers false.
	EXPECT_EQ(b.active(), 2);
	EXPECT_EQ(b.status_int("sources"), 2);
	EXPECT_EQ(probe_live_sources().size(), 2u);
	EXPECT_EQ(b.reap(), 1);
	EXPECT_EQ(probe_live_sources().size(), 1u) << "the reaped source is deleted";
	EXPECT_EQ(b.reap(), 0);
	EXPECT_EQ(b.active(), 1);
	EXPECT_TRUE(b.is_playing(looping));
	b.stop(looping);
	EXPECT_TRUE(probe_live_sources().empty()) << "the stopped source is deleted";
	EXPECT_FALSE(b.is_playing(looping));
	EXPECT_EQ(b.active(), 0);
	EXPECT_EQ(b.reap(), 0);
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

TEST_P(Sources, ListenerAndLawSettingsMadeBeforeInitialise) {
	b.shutdown(); // one initialised object at a time
	Backend fresh(GetParam());
	fresh.set_listener(at(10, 0, 0)); // not stored: the object is not initialised
	ASSERT_TRUE(fresh.initialise(false));
	const int64_t tone = fresh.tone_buffer();
	// Had the early listener position been kept, the distance would be 0 and the gain 0 dB; from
	// the origin it is 10 units and -20 dB.
	const int64_t source = fresh.play(tone, at(10, 0, 0), 0, 1, true);
	EXPECT_NEAR(fresh.source_gain_db(source), -20.0, 1e-4); // measured from (0, 0, 0)
	fresh.set_listener(at(5, 0, 0));
	fresh.shutdown();
	fresh.call("set_distance_law_enabled", {false});
	ASSERT_TRUE(fresh.initialise(false));
	EXPECT_EQ(fresh.status().get("distance_law"), Value(false));
	// x = 15 tells the two possible listeners apart: 10 units from the kept one at x = 5, which is
	// -20 dB, but 15 units and about -23.5 dB from the origin.
	const int64_t again = fresh.play(fresh.tone_buffer(), at(15, 0, 0), 0, 1, true);
	EXPECT_EQ(fresh.source_gain_db(again), 0.0);
	fresh.call("set_distance_law_enabled", {true});
	EXPECT_NEAR(fresh.source_gain_db(again), -20.0, 1e-4); // still from the listener of before
	EXPECT_FALSE(fresh.had_error()) << fresh.last_error();
}

TEST_P(Sources, NonFinitePositionsLeaveThePreviousPositionInForce) {
	const Played source = play(at(0, 0, -10));
	b.set_listener(at(0, 0, 0));
	for (const host::Vector3 &bad : {at(kNaN, 0, 0), at(0, kInf, 0), at(0, 0, -kInf), at(kNaN, kNaN, kNaN)}) {
		SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z);
		b.clear_error();
		Engine::get().clear_captures();
		b.call("set_source_position", {source.handle, Value(bad)});
		EXPECT_EQ(b.last_error(), "set_source_position: position must be finite");
		EXPECT_EQ(pushed_errors(), std::vector<std::string>{"OpenALBackend: set_source_position: position must be finite"});
		EXPECT_NEAR(b.source_gain_db(source.handle), -20.0, 1e-4) << "still 10 units away";
		EXPECT_NEAR(al_gain(source.name), 0.1f, 1e-6);
		b.clear_error();
		b.set_listener(bad);
		EXPECT_EQ(b.last_error(), "set_listener: position must be finite");
		EXPECT_NEAR(b.source_gain_db(source.handle), -20.0, 1e-4) << "the listener stays where it was";
		EXPECT_EQ(probe_listener_z(), 0.0f);
		// The backend turned both positions away itself; had they reached OpenAL, an error could
		// be waiting here.
		EXPECT_EQ(probe_pending_error(), AL_NO_ERROR);
	}
	// A direction that OpenAL refuses is reported under set_listener; the position holds.
	b.clear_error();
	// Position and direction are not taken as one: the listener does move to z = -9, 1 unit from
	// the source, which gives 0 dB although the call reports an error.
	b.set_listener(at(0, 0, -9), at(kInf, 0, 0));
	EXPECT_EQ(b.last_error(), "set_listener: AL_INVALID_VALUE");
	EXPECT_NEAR(b.source_gain_db(source.handle), 0.0, 1e-4);
}

TEST_P(Sources, AttenuationIsAStaticLawThatIgnoresTheSwitch) {
	struct Case {
		float distance;
		double db;
	};
	// Below 1 unit the law is flat at 0 dB, and negative or NaN distances count as such. At the
	// far end there is no floor: infinity gives minus infinity, while the gain of a held source
	// stops at -60 dB.
	const std::vector<Case> cases = {{0.5f, 0.0},  {-3.0f, 0.0}, {0.0f, 0.0},    {1.0f, 0.0},     {kNaN, 0.0},
		{2.0f, -6.0206}, {10.0f, -20.0}, {100.0f, -40.0}, {1000.0f, -60.0}, {kInf, -INFINITY}};
	for (bool law : {true, false}) {
		b.call("set_distance_law_enabled", {law});
		for (const Case &c : cases) {
			SCOPED_TRACE(c.distance);
			const Value answer = call_static_on(GetParam(), "attenuation_db_at", {c.distance});
			// The difference of two equal infinities is NaN, which lies within no tolerance, so
			// this row needs an exact comparison.
			if (std::isinf(c.db)) {
				EXPECT_EQ(answer.as_float(), c.db);
			} else {
				EXPECT_NEAR(answer.as_float(), c.db, 1e-4);
			}
		}
	}
}

TEST_P(Sources, ArgumentsOfTheWrongTypeAreConvertedNeverFatal) {
	// The glue converts each argument with the engine's own conversion; none of these may crash.
	const std::vector<std::pair<const char *, std::vector<Value>>> calls = {
		{"play", {Value("12"), Value(int64_t(5)), Value("loud"), Value::array({}), Value(2.5)}},
		{"play", {Value(buffer), Value(Bytes{1, 2, 3}), Value(), Value(), Value()}},
		{"create_buffer", {Value("pcm"), Value("44100"), Value(1.5), Value(at(1, 2, 3))}},
		{"create_buffer", {Value(), Value(), Value(), Value()}},
		{"set_listener", {Value("here"), Value(), Value::dictionary({})}},
		{"set_source_position", {Value(at(1, 1, 1)), Value(3.0)}},
		{"destroy_buffer", {Value(1e300)}},
		{"get_source_gain_db", {Value(-1e300)}},
		{"set_master_gain_db", {Value("-6")}},
		{"initialise", {Value("yes")}},
	};
	// Neither results nor error texts are checked, since refusing the converted values is as good
	// as accepting them; what counts is that every call returns.
	for (const auto &c : calls) {
		SCOPED_TRACE(c.first);
		b.call(c.first, c.second);
	}
	EXPECT_TRUE(b.is_initialised());
	EXPECT_EQ(b.status().get("audio_backend").as_string(), "openal");
}

INSTANTIATE_TEST_SUITE_P(Roads, Sources, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
