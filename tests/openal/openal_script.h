#pragma once
// OpenALBackend as a script sees it: every call goes through the engine host, on the road
// (Variant call or pointer call) that the test's parameter chooses.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/engine_host.hpp"
#include "script_road.hpp"

namespace openal_test {

using host::Bytes;
using host::Value;

using test_support::Road;
using test_support::road_name;

inline const float kNaN = std::nanf("");
inline const float kInf = INFINITY;

inline host::Vector3 at(float x, float y, float z) {
	host::Vector3 v;
	v.x = x;
	v.y = y;
	v.z = z;
	return v;
}

// One engine and one loaded library for the whole program, as in a game.
class Engine {
public:
	static host::EngineHost &get() {
		static std::unique_ptr<host::EngineHost> engine = [] {
			auto made = std::make_unique<host::EngineHost>();
			EXPECT_TRUE(made->load()) << made->load_error();
			made->initialize_all();
			return made;
		}();
		return *engine;
	}
};

inline Value call_static_on(Road road, const std::string &method, const std::vector<Value> &args) {
	return test_support::call_static_on_road(Engine::get(), road, "OpenALBackend", method, args);
}

class Backend : public test_support::ScriptObject {
public:
	explicit Backend(Road p_road) : ScriptObject(Engine::get(), p_road, "OpenALBackend") {}

	bool initialise(bool hrtf) { return call("initialise", {hrtf}).as_bool(); }
	void shutdown() { call("shutdown"); }
	bool is_initialised() const { return call("is_initialised").as_bool(); }
	std::string last_error() const { return call("get_last_error").as_string(); }
	bool had_error() const { return call("had_error").as_bool(); }
	void clear_error() { call("clear_error"); }
	Value status() const { return call("get_status"); }
	int64_t status_int(const char *key) const { return status().get(key).as_int(); }

	int64_t create_buffer(const Bytes &pcm, int64_t rate, bool stereo, int64_t bits) {
		return call("create_buffer", {Value(pcm), rate, stereo, bits}).as_int();
	}
	void destroy_buffer(int64_t id) { call("destroy_buffer", {id}); }
	int64_t play(int64_t buffer, host::Vector3 position, float gain_db = 0.0f, float pitch = 1.0f, bool looping = false) {
		return call("play", {buffer, Value(position), gain_db, pitch, looping}).as_int();
	}
	bool is_playing(int64_t handle) const { return call("is_playing", {handle}).as_bool(); }
	// Waits up to 3 s for a source to play to its end; false if it still plays.
	bool wait_until_finished(int64_t handle) const {
		for (int i = 0; i < 300 && is_playing(handle); ++i) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return !is_playing(handle);
	}
	int64_t active() const { return call("active_source_count").as_int(); }
	int64_t reap() { return call("reap_finished").as_int(); }
	void stop(int64_t handle) { call("stop", {handle}); }
	double source_gain_db(int64_t handle) const { return call("get_source_gain_db", {handle}).as_float(); }
	void set_listener(host::Vector3 position, host::Vector3 forward = at(0, 0, -1), host::Vector3 up = at(0, 1, 0)) {
		call("set_listener", {Value(position), Value(forward), Value(up)});
	}

	// A looping 16-bit mono buffer of a 441 Hz square wave, long enough to hear.
	int64_t tone_buffer(int frames = 4410) {
		Bytes pcm(static_cast<size_t>(frames) * 2);
		for (int i = 0; i < frames; ++i) {
			const int16_t s = (i / 50) % 2 == 0 ? 8000 : -8000;
			pcm[2 * i] = static_cast<uint8_t>(s & 0xFF);
			pcm[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
		}
		return create_buffer(pcm, 44100, false, 16);
	}
};

// Errors pushed to the engine's error output since the last clear.
inline std::vector<std::string> pushed_errors() {
	return Engine::get().pushed_errors();
}

} // namespace openal_test
