// OpenALBackend's buffers on OpenAL Soft's null device: the order of create_buffer's checks,
// what OpenAL refuses, and destroy_buffer's quiet cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "al_probe.h"
#include "openal_script.h"

namespace openal_test {
namespace {

// Each test in this class runs once per Road with a fresh Backend. The captures are cleared before
// initialise because Engine::get() hands every test the same engine.
class Buffers : public ::testing::TestWithParam<Road> {
protected:
	void SetUp() override {
		Engine::get().clear_captures();
		ASSERT_TRUE(b.initialise(false));
	}
	Backend b{GetParam()};
};

// A row with several bad arguments shows the order of the checks: its message names the one that
// must be reported first.
struct CreateCase {
	const char *what;
	size_t bytes;
	int64_t rate;
	bool stereo;
	int64_t bits;
	const char *message; // null: a buffer is made
};

// The checks run in the order data, width, rate, and whole frames are left to alBufferData. A
// 16-bit stereo frame is 4 bytes, so 8 bytes pass and 6 do not. Width and rate are cut to 32 bits
// before they are checked: 2^32 + 16 becomes 16 and passes, 2^32 becomes 0 and is refused.
TEST_P(Buffers, CreateBufferChecksInOrderAndOpenALJudgesTheByteCount) {
	const std::vector<CreateCase> cases = {
		{"no data comes before the width", 0, 44100, false, 12, "create_buffer: no sample data"},
		{"no data comes before the rate", 0, 0, true, 16, "create_buffer: no sample data"},
		{"width before rate", 4, 0, false, 12, "create_buffer: bits_per_sample must be 8 or 16"},
		{"width 0", 4, 44100, false, 0, "create_buffer: bits_per_sample must be 8 or 16"},
		{"width 24", 6, 44100, false, 24, "create_buffer: bits_per_sample must be 8 or 16"},
		{"width -8", 4, 44100, false, -8, "create_buffer: bits_per_sample must be 8 or 16"},
		{"width 2^32 + 16 reads as 16", 4, 44100, false, (int64_t(1) << 32) + 16, nullptr},
		{"rate 0", 4, 0, false, 16, "create_buffer: mix_rate must be positive"},
		{"rate -44100", 4, -44100, true, 8, "create_buffer: mix_rate must be positive"},
		{"rate INT_MIN", 4, INT_MIN, false, 8, "create_buffer: mix_rate must be positive"},
		{"rate 2^32 reads as 0", 4, int64_t(1) << 32, false, 8, "create_buffer: mix_rate must be positive"},
		{"3 bytes of 16-bit mono", 3, 44100, false, 16, "alBufferData: AL_INVALID_VALUE"},
		{"3 bytes of 8-bit stereo", 3, 44100, true, 8, "alBufferData: AL_INVALID_VALUE"},
		{"6 bytes of 16-bit stereo", 6, 44100, true, 16, "alBufferData: AL_INVALID_VALUE"},
		{"1 byte of 8-bit mono", 1, 8000, false, 8, nullptr},
		{"4 bytes of 8-bit stereo: 2 frames", 4, 22050, true, 8, nullptr},
		{"2 bytes of 16-bit mono", 2, 48000, false, 16, nullptr},
		{"8 bytes of 16-bit stereo", 8, 96000, true, 16, nullptr},
		{"an odd but positive rate", 2, 1, false, 16, nullptr},
	};
	for (const CreateCase &c : cases) {
		SCOPED_TRACE(c.what);
		// The same Backend serves all rows, so the error of the row before must go or a successful
		// row would seem to have failed.
		b.clear_error();
		Engine::get().clear_captures();
		const int64_t before = b.status_int("buffers");
		const int64_t id = b.create_buffer(Bytes(c.bytes, 0x80), c.rate, c.stereo, c.bits);
		// Compares the names OpenAL knows with the backend's own count. A buffer generated but
		// left behind after alBufferData refused it would make the first number larger.
		EXPECT_EQ(int64_t(probe_live_buffers().size()), b.status_int("buffers")) << "a refused buffer is deleted";
		if (c.message == nullptr) {
			EXPECT_GT(id, 0);
			EXPECT_EQ(b.status_int("buffers"), before + 1);
			EXPECT_FALSE(b.had_error()) << b.last_error();
		} else {
			EXPECT_EQ(id, 0);
			EXPECT_EQ(b.status_int("buffers"), before);
			EXPECT_EQ(b.last_error(), c.message);
			EXPECT_EQ(pushed_errors(), std::vector<std::string>{std::string("OpenALBackend: ") + c.message});
		}
	}
}

TEST_P(Buffers, DestroyBufferOfNothingHeldIsQuiet) {
	const int64_t kept = b.tone_buffer();
	const int64_t gone = b.tone_buffer();
	b.destroy_buffer(gone);
	ASSERT_EQ(b.status_int("buffers"), 1);
	// The list covers zero, an id already destroyed, numbers never given out, a negative one, and
	// 2^40, whose low 32 bits are all zero.
	for (int64_t id : {int64_t(0), gone, int64_t(99999), int64_t(-1), int64_t(INT_MAX), int64_t(1) << 40}) {
		SCOPED_TRACE(id);
		b.destroy_buffer(id);
		EXPECT_EQ(b.status_int("buffers"), 1);
	}
	EXPECT_FALSE(b.had_error());
	EXPECT_TRUE(pushed_errors().empty());
	b.destroy_buffer(kept);
	EXPECT_EQ(b.status_int("buffers"), 0);
	EXPECT_FALSE(b.had_error());
}

TEST_P(Buffers, DestroyingABufferThatASourcePlaysIsReportedAndForgotten) {
	const int64_t buffer = b.tone_buffer();
	const int64_t source = b.play(buffer, at(0, 0, -1), 0.0f, 1.0f, true);
	ASSERT_NE(source, 0);
	// The report and the backend's count part ways here: the id is dropped at once and the count
	// falls to 0, although OpenAL refused the deletion because the source still uses the buffer.
	b.destroy_buffer(buffer);
	EXPECT_EQ(b.last_error(), "alDeleteBuffers: AL_INVALID_OPERATION");
	EXPECT_EQ(b.status_int("buffers"), 0);
	EXPECT_TRUE(b.is_playing(source)); // OpenAL kept the buffer for its source
	EXPECT_EQ(b.active(), 1);
	b.clear_error();
	b.destroy_buffer(buffer); // forgotten: nothing more to say
	EXPECT_FALSE(b.had_error());
	b.stop(source);
	EXPECT_FALSE(b.had_error());
	b.shutdown(); // does not delete the forgotten buffer by name, and does not stumble on it
	EXPECT_FALSE(b.had_error());
}

// The id from the backend is compared with OpenAL's names directly, so this relies on the two
// being the same number.
bool is_live_buffer(int64_t id) {
	const std::vector<uint32_t> live = probe_live_buffers();
	return std::find(live.begin(), live.end(), static_cast<uint32_t>(id)) != live.end();
}

TEST_P(Buffers, ABufferDestroyedWhileSourcesHoldItIsDeletedWhenTheLastLetsGo) {
	struct Case {
		const char *how_the_second_ends;
		bool second_loops;
		std::function<void(Backend &, int64_t)> end;
	};
	// The two cases cover both ways a source lets go of its buffer: an explicit stop, and a sound
	// that ends by itself and is collected by reap. reap must answer 1, since the first source
	// loops and cannot have finished.
	const std::vector<Case> cases = {
		{"stopped", true, [](Backend &o, int64_t h) { o.stop(h); }},
		{"finished and reaped", false, [](Backend &o, int64_t h) {
			 EXPECT_TRUE(o.wait_until_finished(h));
			 EXPECT_EQ(o.reap(), 1);
		 }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.how_the_second_ends);
		// Each case leaves its error standing at the end, so the next one has to start by clearing
		// it.
		b.clear_error();
		const int64_t buffer = b.tone_buffer(441); // 10 ms
		// This source loops, so it holds the buffer until it is stopped, however long the second
		// one takes to end.
		const int64_t first = b.play(buffer, at(0, 0, -1), 0.0f, 1.0f, true);
		const int64_t second = b.play(buffer, at(0, 0, -1), 0.0f, 1.0f, c.second_loops);
		b.destroy_buffer(buffer);
		EXPECT_EQ(b.last_error(), "alDeleteBuffers: AL_INVALID_OPERATION");
		EXPECT_EQ(b.status_int("buffers"), 0);
		EXPECT_TRUE(is_live_buffer(buffer));
		c.end(b, second);
		EXPECT_TRUE(is_live_buffer(buffer)) << "the first source still plays it";
		EXPECT_TRUE(b.is_playing(first));
		b.stop(first);
		EXPECT_FALSE(is_live_buffer(buffer)) << "deleted once no source holds it";
		// The text is still the one from destroy_buffer above, so the later deletion has not
		// replaced it.
		EXPECT_EQ(b.last_error(), "alDeleteBuffers: AL_INVALID_OPERATION") << "deleted without a new report";
	}
	EXPECT_TRUE(probe_live_buffers().empty());
}

TEST_P(Buffers, ShutdownForgetsEveryId) {
	const int64_t old = b.tone_buffer();
	ASSERT_NE(old, 0);
	b.shutdown();
	ASSERT_TRUE(b.initialise(false));
	// No buffer is made between the second initialise and this call. OpenAL could give a new
	// buffer the old name, and the old id would then mean that one.
	b.destroy_buffer(old);
	EXPECT_FALSE(b.had_error());
	EXPECT_EQ(b.status_int("buffers"), 0);
}

TEST_P(Buffers, ABufferServesManySourcesAtOnce) {
	const int64_t buffer = b.tone_buffer();
	std::vector<int64_t> sources;
	for (int i = 0; i < 4; ++i) {
		// The sounds loop so that all four are still playing when they are counted and checked.
		sources.push_back(b.play(buffer, at(float(i), 0, -1), 0.0f, 1.0f, true));
		EXPECT_NE(sources.back(), 0);
	}
	EXPECT_EQ(b.active(), 4);
	for (int64_t s : sources) {
		EXPECT_TRUE(b.is_playing(s));
	}
	EXPECT_FALSE(b.had_error()) << b.last_error();
}

// More bytes than an ALsizei counts: OpenAL would get the count cut to 32 bits. The array is
// 2 GiB (twice that while the host copies it), so only the plain native build makes it: the
// sanitizers would multiply it, and the x86 deliverable cannot hold it at all.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(BuffersTooLarge, SampleDataBeyondWhatOpenALCountsIsRefused) {
	Engine::get().clear_captures();
	Backend b(Road::pointer_call);
	ASSERT_TRUE(b.initialise(false));
	// One byte more than the limit in the message. The sum is made in size_t, since INT32_MAX + 1
	// would overflow an int.
	const size_t bytes = size_t(INT32_MAX) + 1;
	const int64_t id = b.create_buffer(Bytes(bytes, 0x80), 44100, false, 8);
	EXPECT_EQ(id, 0);
	EXPECT_EQ(b.last_error(), "create_buffer: sample data too large for OpenAL (more than 2147483647 bytes)");
	EXPECT_EQ(b.status_int("buffers"), 0);
	EXPECT_TRUE(probe_live_buffers().empty());
}
#endif

// Registers every TEST_P above once for each of the two roads, with road_name supplying the suffix
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Roads, Buffers, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
