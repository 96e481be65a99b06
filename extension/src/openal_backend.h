#pragma once
// OpenALBackend: positional playback through OpenAL Soft, one device and one context per
// initialised object. OpenAL pans; the loudness of every source comes from our own gain law.
#include <AL/alc.h>

#include <cstdint>

#include "godot/array.hpp"
#include "godot/class_db.hpp"
#include "godot/dictionary.hpp"
#include "godot/packed_byte_array.hpp"
#include "godot/ref_counted.hpp"
#include "godot/string.hpp"
#include "godot/vector3.hpp"
#include "openal_list.h"

namespace belvarund {

class OpenALBackend : public godot::RefCounted {
	GDCLASS(OpenALBackend, godot::RefCounted)

public:
	OpenALBackend() = default;
	~OpenALBackend();

	// Lifecycle and sticky error (openal_backend.cpp).
	bool initialise(bool p_want_hrtf);
	void shutdown();
	bool is_initialised() const;
	godot::String get_last_error() const;
	bool had_error() const;
	void clear_error();

	// Reports (openal_status.cpp).
	godot::Dictionary get_status() const;
	godot::Array get_available_hrtfs() const;
	bool is_efx_available() const;

	// Buffers (openal_buffers.cpp).
	int32_t create_buffer(const godot::PackedByteArray &p_pcm, int32_t p_mix_rate, bool p_stereo, int32_t p_bits_per_sample);
	void destroy_buffer(int32_t p_buffer_id);

	// Sources, listener and gains (openal_sources.cpp).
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
	static float attenuation_db_at(float p_distance);

protected:
	static void _bind_methods();

private:
	struct SourceEntry {
		// What scripts hold. OpenAL Soft hands a freed source name out again at once, so the
		// handle is our own number: a stale handle never reaches a later sound.
		int32_t handle = 0;
		uint32_t source = 0; // the OpenAL source name
		uint32_t buffer = 0; // the buffer id it was started on
		float gain_db = 0.0f;
		godot::Vector3 position;
	};

	void report_error(const godot::String &p_message);
	bool check_al_error(const char *p_what);
	bool require_initialised(const char *p_what);

	float effective_gain(const SourceEntry &p_entry) const;
	void apply_source_gain(const SourceEntry &p_entry) const;
	void apply_all_source_gains() const;
	SourceEntry *find_source(int32_t p_source_handle);
	const SourceEntry *find_source(int32_t p_source_handle) const;
	int32_t take_source_handle();
	void delete_released_buffers();

	ALCdevice *device = nullptr;
	ALCcontext *context = nullptr;
	bool hrtf_requested = false;
	bool distance_law = true;
	float master_gain_db_value = 0.0f; // the method of the same name answers it
	bool efx_available = false;
	godot::Vector3 listener_position;
	OpenALList<uint32_t> buffers; // creation order
	OpenALList<SourceEntry> sources; // start order
	// Buffers that destroy_buffer let go while a source still held them: deleted once none does.
	OpenALList<uint32_t> released_buffers;
	int32_t next_source_handle = 1; // kept across shutdown, so old handles stay dead
	godot::String last_error;
	bool had_error_flag = false; // the method of the same name answers it
};

} // namespace belvarund
