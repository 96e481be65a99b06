// Status and level reports of the Steam backend (script thread).
#include "godot/variant.hpp"
#include "steam_audio_backend.h"
#include "steam_math.h"

namespace belvarund {

namespace {

// Shared by get_status and get_available_hrtfs, so the two report the same name.
constexpr char kHrtfName[] = "Steam Audio built-in";

// Peaks are stored as millionths of full scale: 1000000 gives 0 dB and 500000 about -6 dB. The
// smallest stored value, 1, gives -120 dB, so the floor for silence, where the logarithm has no
// finite value, joins on without a step.
float peak_db(int32_t p_stored) {
	if (p_stored <= 0) {
		return -120.0f;
	}
	return 20.0f * steam_math::log10_f(static_cast<float>(p_stored) / 1000000.0f);
}

} // namespace

// The set of keys depends on the state: few before initialisation, some during a reopen, the full
// report otherwise. Readers must allow for absent keys.
godot::Dictionary SteamAudioBackend::get_status() const {
	godot::Dictionary status;
	if (!is_initialised()) {
		status["available"] = false;
		status["hrtf_enabled"] = false;
		status["hrtf_status"] = "not initialised";
		return status;
	}
	status["hrtf_enabled"] = true;
	status["hrtf_status"] = "enabled - Steam Audio binaural effect";
	status["hrtf_name"] = kHrtfName;
	status["hrtf_requested"] = true;
	status["device_reopens"] = device_reopens;
	status["device_reroutes"] = watchdog.device_reroutes.load(std::memory_order_relaxed);
	// The device thread may be rewriting the name and format fields, so they are left alone until
	// the state is idle. A finished reopen also reports this until finish_reopen has collected it.
	if (reopen_state.load(std::memory_order_acquire) != kReopenIdle) {
		status["device"] = "reopening the sound card";
		return status;
	}

	status["device"] = device_name_known ? godot::String::utf8(device_name) : godot::String("unknown");
	status["audio_mix_channels"] = device_mix_channels;
	status["audio_device_channels"] = device_internal_channels;
	status["audio_backend"] = device_backend_name;
	// This is the mixer's fixed rate; device_sample_rate below is the hardware's own and may
	// differ.
	status["mix_rate"] = kSteamMixRate;
	status["frame_size"] = static_cast<int32_t>(kSteamBlockFrames);
	status["buffers"] = static_cast<int64_t>(buffers.size());
	// Includes voices that have ended but are not yet reaped.
	status["sources"] = active_source_count();
	status["max_sources"] = kSteamVoiceCount;
	status["distance_law"] = distance_law;
	status["master_gain_db"] = master_gain_db_setting;
	// The counters are read one by one while audio may be running, so they need not belong to the
	// same block.
	status["clipped_samples"] = mixer.clipped_samples.load(std::memory_order_relaxed);
	status["limited_samples"] = mixer.limited_samples.load(std::memory_order_relaxed);
	// Stored in thousandths of a decibel: 2500 is reported as 2.5.
	status["limiter_max_reduction_db"] =
			static_cast<float>(mixer.limiter_max_reduction_mdb.load(std::memory_order_relaxed)) / 1000.0f;
	status["callbacks"] = mixer.callbacks.load(std::memory_order_relaxed);
	status["late_callbacks"] = mixer.late_callbacks.load(std::memory_order_relaxed);
	status["worst_gap_ms"] = static_cast<float>(mixer.worst_gap_us.load(std::memory_order_relaxed)) / 1000.0f;
	status["device_period_frames"] = device_period_frames;
	status["device_sample_rate"] = device_sample_rate;
	status["efx_available"] = false;
	status["vendor"] = "Valve - Steam Audio";
	status["version"] = godot::String::num_int64(4) + "." + godot::String::num_int64(8) + "." + godot::String::num_int64(1);
	return status;
}

godot::Dictionary SteamAudioBackend::get_levels() {
	// Reading also resets, so the levels cover the time since the previous call. Two independent
	// callers would take peaks from each other.
	const int32_t left = mixer.peak_left.exchange(0, std::memory_order_relaxed);
	const int32_t right = mixer.peak_right.exchange(0, std::memory_order_relaxed);
	const float left_db = peak_db(left);
	const float right_db = peak_db(right);
	godot::Dictionary levels;
	levels["left_db"] = left_db;
	levels["right_db"] = right_db;
	// Positive when the right side is louder. With left silent and right at full scale it is 0 -
	// (-120) = 120; two silent sides give 0.
	levels["right_minus_left_db"] = right_db - left_db;
	return levels;
}

godot::Array SteamAudioBackend::get_available_hrtfs() const {
	godot::Array names;
	names.push_back(kHrtfName);
	return names;
}

} // namespace belvarund
