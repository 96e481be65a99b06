#pragma once
// SteamAudioBackend: binaural playback of up to 32 voices through the Steam Audio runtime,
// mixed into a 48000 Hz stereo miniaudio device that a watchdog keeps alive.
#include <atomic>
#include <cstdint>

#include "godot/array.hpp"
#include "godot/class_db.hpp"
#include "godot/dictionary.hpp"
#include "godot/packed_byte_array.hpp"
#include "godot/ref_counted.hpp"
#include "godot/string.hpp"
#include "godot/vector3.hpp"
#include "steam_buffer_list.h"
#include "steam_mixer.h"
#include "steam_thread.h"
#include "steam_watchdog.h"

struct ma_device;

namespace belvarund {

class SteamAudioBackend : public godot::RefCounted {
	GDCLASS(SteamAudioBackend, godot::RefCounted)

public:
	enum ReopenState : int32_t {
		kReopenIdle = 0,
		kReopenRunning = 1,
		kReopenDone = 2,
	};

	SteamAudioBackend();
	~SteamAudioBackend();

	// Lifecycle and sticky error (steam_audio_backend.cpp).
	bool initialise(bool p_want_hrtf);
	void shutdown();
	bool is_initialised() const;
	godot::String get_last_error() const;
	bool had_error() const;
	void clear_error();
	bool is_efx_available() const;
	static float attenuation_db_at(float p_distance);
	static godot::PackedByteArray voice_eq(const godot::PackedByteArray &p_data, int32_t p_rate, bool p_stereo,
			float p_highpass_hz, float p_peak_hz, float p_peak_db);

	// Device and watchdog (steam_device.cpp).
	bool keep_the_device();
	void lose_the_device_for_a_probe();
	void slow_reopens_for_a_probe(int32_t p_milliseconds);

	// Reports (steam_status.cpp).
	godot::Dictionary get_status() const;
	godot::Dictionary get_levels();
	godot::Array get_available_hrtfs() const;

	// Sample buffers (steam_buffers.cpp).
	int32_t create_buffer(const godot::PackedByteArray &p_pcm, int32_t p_mix_rate, bool p_stereo, int32_t p_bits_per_sample);
	void destroy_buffer(int32_t p_buffer_id);

	// Voices, listener and gains (steam_voices.cpp).
	int32_t play(int32_t p_buffer_id, const godot::Vector3 &p_position, float p_gain_db, float p_pitch, bool p_looping);
	void set_source_position(int32_t p_source_handle, const godot::Vector3 &p_position);
	void set_source_gain_db(int32_t p_source_handle, float p_gain_db);
	void set_source_pitch(int32_t p_source_handle, float p_pitch);
	void stop(int32_t p_source_handle);
	bool is_playing(int32_t p_source_handle) const;
	int32_t reap_finished();
	int32_t active_source_count() const;
	void set_listener(const godot::Vector3 &p_position, const godot::Vector3 &p_forward, const godot::Vector3 &p_up);
	void set_distance_law_enabled(bool p_enabled);
	bool is_distance_law_enabled() const;
	void set_master_gain_db(float p_db);
	float master_gain_db() const;
	float get_source_gain_db(int32_t p_source_handle) const;

protected:
	static void _bind_methods();

private:
	struct DeviceRequest {
		SteamAudioBackend *backend;
		int32_t delay_ms;
		SteamThread previous; // the device thread that this one replaces, if held
	};

	bool check_initialised(const char *p_method);
	void store_error(const godot::String &p_message);

	// r_message receives the failure text; open_device stores none itself, so that the
	// reopen thread can hand its text to the script thread.
	bool open_device(const char **r_message);
	void close_device();
	// Script thread (initialise): opens a device on a new device thread and waits for it.
	bool open_first_device(const char **r_message);
	// Starts a device thread that replaces the current one (if any) and opens a device.
	bool start_device_thread(int32_t p_delay_ms);
	static constexpr int kWaitWithoutLimit = -1;
	// Script thread: waits until no device thread runs (p_limit_checks of 10 ms, or no limit).
	bool close_device_thread(int p_limit_checks);
	bool wait_for_reopen(int p_limit_checks);
	bool finish_reopen(int64_t p_now_us);
	static void *device_worker(void *p_request);
	void shutdown_within(int p_limit_checks);
	struct DeviceCallbacks; // miniaudio's data and notification callbacks (steam_device.cpp)

	Voice *voice_for_handle(int32_t p_source_handle);
	const Voice *voice_for_handle(int32_t p_source_handle) const;
	void publish_voice_params(Voice &p_voice);
	void publish_playing_voices();

	// Runtime objects, voices, limiter, meters, callback statistics and the block: the part
	// of the object that the audio thread uses (steam_mixer.h).
	SteamMixer mixer;
	bool mono_in_allocated = false;
	bool binaural_out_allocated = false;
	bool mix_allocated = false;

	// Device and watchdog. One device thread at a time opens, holds and closes the device, so
	// that miniaudio's per-thread set-up (COM on Windows) is undone on the thread that did it
	// and the script thread never waits for a device without a limit.
	ma_device *device = nullptr;
	bool device_open = false;
	std::atomic<bool> closing_on_purpose{false};
	std::atomic<bool> stopping_for_a_probe{false};
	DeviceWatchdog watchdog; // device_lost, device_reroutes and the watchdog's marks
	int32_t device_reopens = 0;
	SteamThread device_thread; // the newest device thread, while held
	std::atomic<int32_t> device_threads_alive{0};
	std::atomic<bool> close_requested{false}; // tells the device thread to close and end
	bool close_pending = false; // a shutdown let a close that did not finish run on
	std::atomic<int32_t> reopen_state{kReopenIdle};
	bool reopen_result = false;
	const char *reopen_message = nullptr; // the device thread's failure text, a literal
	int32_t slow_reopen_ms = 0;
	int32_t device_period_frames = 0;
	int32_t device_sample_rate = 0;
	// Read once when the device opens: asking the device later may reach another endpoint.
	char device_name[256] = {};
	bool device_name_known = false;
	int32_t device_mix_channels = 0;
	int32_t device_internal_channels = 0;
	const char *device_backend_name = "";

	// Sample buffers.
	SampleBufferList buffers;
	int32_t next_buffer_id = 1;
	uint32_t next_generation = 1;

	// Gains and distance law.
	bool distance_law = true;
	float master_gain_db_setting = 0.0f;

	// Listener.
	godot::Vector3 listener_position = godot::Vector3(0.0f, 0.0f, 0.0f);
	godot::Vector3 listener_forward = godot::Vector3(0.0f, 0.0f, -1.0f);
	godot::Vector3 listener_up = godot::Vector3(0.0f, 1.0f, 0.0f);

	// Sticky error.
	godot::String last_error;
	bool had_error_flag = false;
};

} // namespace belvarund
