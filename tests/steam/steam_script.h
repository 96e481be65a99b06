/*
 * Turns the backend's script methods into typed C++ calls, so that test cases read like a script.
 * Each wrapper packs its arguments into host values, sends them through ScriptObject::call on the
 * road chosen at construction and converts the answer. Cases call initialise first, pass the id
 * from create_buffer to play, and pass the handle from play to stop or is_playing. The test tone
 * comes from tone_pcm in the format that create_buffer assumes by default.
 */
#pragma once
// A script's view of one SteamAudioBackend: every call goes through the engine host, on the
// road (Variant call or pointer call) the test case runs on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/engine_host.hpp"
#include "script_road.hpp"

namespace steam_test {

using test_support::Road;
using test_support::road_name;

class SteamScript : public test_support::ScriptObject {
public:
	SteamScript(host::EngineHost &p_engine, Road p_road) : ScriptObject(p_engine, p_road, "SteamAudioBackend") {}

	bool initialise(bool p_want_hrtf = true) { return call("initialise", {p_want_hrtf}).as_bool(); }
	void shutdown() { call("shutdown"); }
	bool is_initialised() { return call("is_initialised").as_bool(); }
	std::string last_error() { return call("get_last_error").as_string(); }
	bool had_error() { return call("had_error").as_bool(); }
	void clear_error() { call("clear_error"); }
	host::Value status() { return call("get_status"); }
	host::Value levels() { return call("get_levels"); }
	bool keep_the_device() { return call("keep_the_device").as_bool(); }

	int64_t create_buffer(const host::Bytes &p_pcm, int32_t p_rate = 48000, bool p_stereo = false, int32_t p_bits = 16) {
		return call("create_buffer", {p_pcm, p_rate, p_stereo, p_bits}).as_int();
	}
	void destroy_buffer(int64_t p_id) { call("destroy_buffer", {p_id}); }
	// The answer is a voice handle, or 0 when no voice could be started; the reason is then in
	// last_error.
	int64_t play(int64_t p_buffer, host::Vector3 p_position = {}, float p_gain_db = 0.0f, float p_pitch = 1.0f,
			bool p_looping = false) {
		return call("play", {p_buffer, p_position, p_gain_db, p_pitch, p_looping}).as_int();
	}
	void stop(int64_t p_handle) { call("stop", {p_handle}); }
	bool is_playing(int64_t p_handle) { return call("is_playing", {p_handle}).as_bool(); }
	int64_t reap_finished() { return call("reap_finished").as_int(); }
	int64_t active_source_count() { return call("active_source_count").as_int(); }
	void set_master_gain_db(float p_db) { call("set_master_gain_db", {p_db}); }
};

// 16-bit mono PCM of a steady tone: the bytes create_buffer takes.
inline host::Bytes tone_pcm(size_t p_frames, double p_amplitude = 0.5, double p_cycles_per_frame = 0.01) {
	host::Bytes bytes(p_frames * 2);
	for (size_t i = 0; i < p_frames; i++) {
		// With the defaults a cycle takes 100 frames, which is 480 Hz at 48000. Frame 25 is the
		// crest: 0.5 * 32767 = 16383.5, cut to 16383 and stored as FF 3F. The amplitude must stay
		// within 1, because a larger value would not fit the 16-bit cast.
		const double value = p_amplitude * 32767.0 * __builtin_sin(6.283185307179586 * p_cycles_per_frame * static_cast<double>(i));
		const int16_t sample = static_cast<int16_t>(value);
		bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
		bytes[2 * i + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
	}
	return bytes;
}

} // namespace steam_test
