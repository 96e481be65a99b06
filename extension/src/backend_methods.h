/*
 * Registers a backend's script-callable methods with ClassDB through two templates, which a
 * backend calls with its own class from _bind_methods. Backend must offer every listed member
 * publicly and under the same C++ name, or the instantiation does not compile. The strings are
 * what scripts see, so renaming one breaks script callers even though the C++ still builds.
 */
#pragma once
// The script interface that both positional sound backends share, bound from one list so that
// the two stay alike name for name, argument for argument and in order.
#include "godot/class_db.hpp"

namespace belvarund {

// Buffers, sources, listener and gains.
template <typename Backend>
void bind_backend_sound_methods() {
	using godot::ClassDB;
	// The names after the first label the parameters in order; there are four here for
	// create_buffer's four parameters.
	ClassDB::bind_method(D_METHOD("create_buffer", "pcm", "mix_rate", "stereo", "bits_per_sample"), &Backend::create_buffer);
	ClassDB::bind_method(D_METHOD("destroy_buffer", "buffer_id"), &Backend::destroy_buffer);
	ClassDB::bind_method(D_METHOD("play", "buffer_id", "position", "gain_db", "pitch", "looping"), &Backend::play);
	ClassDB::bind_method(D_METHOD("set_source_position", "source_handle", "position"), &Backend::set_source_position);
	ClassDB::bind_method(D_METHOD("set_source_gain_db", "source_handle", "gain_db"), &Backend::set_source_gain_db);
	ClassDB::bind_method(D_METHOD("set_source_pitch", "source_handle", "pitch"), &Backend::set_source_pitch);
	ClassDB::bind_method(D_METHOD("stop", "source_handle"), &Backend::stop);
	ClassDB::bind_method(D_METHOD("is_playing", "source_handle"), &Backend::is_playing);
	ClassDB::bind_method(D_METHOD("reap_finished"), &Backend::reap_finished);
	ClassDB::bind_method(D_METHOD("active_source_count"), &Backend::active_source_count);
	ClassDB::bind_method(D_METHOD("set_listener", "position", "forward", "up"), &Backend::set_listener);
	ClassDB::bind_method(D_METHOD("set_distance_law_enabled", "enabled"), &Backend::set_distance_law_enabled);
	ClassDB::bind_method(D_METHOD("is_distance_law_enabled"), &Backend::is_distance_law_enabled);
	ClassDB::bind_method(D_METHOD("set_master_gain_db", "db"), &Backend::set_master_gain_db);
	ClassDB::bind_method(D_METHOD("master_gain_db"), &Backend::master_gain_db);
	ClassDB::bind_method(D_METHOD("get_source_gain_db", "source_handle"), &Backend::get_source_gain_db);
	// A static method has no instance to find the class by, so the class name is passed
	// explicitly. Scripts can ask for the attenuation at a distance without creating or
	// initialising a backend.
	ClassDB::bind_static_method(Backend::get_class_static(), D_METHOD("attenuation_db_at", "distance"), &Backend::attenuation_db_at);
}

// HRTF list, EFX and the sticky error.
template <typename Backend>
void bind_backend_report_methods() {
	using godot::ClassDB;
	// These take no arguments, so only the method name is given.
	ClassDB::bind_method(D_METHOD("get_available_hrtfs"), &Backend::get_available_hrtfs);
	ClassDB::bind_method(D_METHOD("is_efx_available"), &Backend::is_efx_available);
	ClassDB::bind_method(D_METHOD("get_last_error"), &Backend::get_last_error);
	ClassDB::bind_method(D_METHOD("had_error"), &Backend::had_error);
	ClassDB::bind_method(D_METHOD("clear_error"), &Backend::clear_error);
}

} // namespace belvarund
