#pragma once
// One voice slot of the Steam backend, shared by the script thread and the audio thread
// without a lock: an atomic state, and a triple buffer that carries direction and gain.
#include <atomic>
#include <cstdint>

#include "godot/vector3.hpp"
#include "phonon.h"
#include "steam_samples.h"

namespace belvarund {

constexpr int kSteamVoiceCount = 32;

enum SteamVoiceState : int32_t {
	kVoiceFree = 0,
	kVoicePlaying = 1,
	kVoiceStopping = 2, // stop requested, or claimed by play while it fills the slot
	kVoiceFinished = 3, // waits for reap_finished
};

struct VoiceParams {
	IPLVector3 direction = {0.0f, 0.0f, -1.0f};
	float gain = 1.0f;
};

struct Voice {
	std::atomic<int32_t> state{kVoiceFree};
	VoiceParams params[3];
	int32_t read_index = 0; // audio thread only
	int32_t write_index = 2; // script thread only
	std::atomic<int32_t> shared_index{1}; // low two bits: the third slot; 4: fresh
	float effective_gain = 1.0f;
	int32_t buffer_id = 0;
	float gain_db = 0.0f;
	godot::Vector3 position;
	uint32_t generation = 0;
	const SampleArray *samples = nullptr; // not owned: the buffer list owns it
	double cursor = 0.0;
	std::atomic<double> rate{1.0};
	bool looping = false;
	IPLBinauralEffect effect = nullptr;

	static constexpr int32_t kFresh = 4;

	// Script thread: makes the slot just written the newest one.
	void publish(const VoiceParams &p_params) {
		params[write_index] = p_params;
		const int32_t old = shared_index.exchange(write_index | kFresh, std::memory_order_acq_rel);
		write_index = old & 3;
	}

	// Audio thread: the newest parameters; the slot is kept when nothing new came.
	const VoiceParams &take_newest() {
		if (shared_index.load(std::memory_order_relaxed) & kFresh) {
			const int32_t old = shared_index.exchange(read_index, std::memory_order_acq_rel);
			read_index = old & 3;
		}
		return params[read_index];
	}
};

// Generations run from 1 to 16777215 (24 bits above the slot's 8) and then start again at 1, so
// that no handle is 0, the answer of a failed play.
constexpr uint32_t kLastVoiceGeneration = 0xFFFFFF;
constexpr uint32_t next_voice_generation(uint32_t p_generation) {
	return p_generation >= kLastVoiceGeneration ? 1 : p_generation + 1;
}
constexpr uint32_t voice_handle(uint32_t p_generation, int p_slot) {
	return p_generation * 256u + static_cast<uint32_t>(p_slot);
}

static_assert(std::atomic<double>::is_always_lock_free, "the voice rate must be a lock-free atomic");
static_assert(std::atomic<float>::is_always_lock_free, "the master gain must be a lock-free atomic");

} // namespace belvarund
