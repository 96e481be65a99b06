// OpenALBackend's sources, listener and gains. OpenAL's own attenuation is off on every
// source (rolloff 0); each source's AL_GAIN carries master + own gain + our distance law.
#include <AL/al.h>

#include <cmath>
#include <limits>

#include "openal_backend.h"
#include "gain_law.h"

namespace belvarund {

namespace {
// A pitch that is not above 0 (NaN included) plays at the recorded rate.
float usable_pitch(float p_pitch) {
	return p_pitch > 0.0f ? p_pitch : 1.0f;
}

bool is_finite(const godot::Vector3 &p_position) {
	return std::isfinite(p_position.x) && std::isfinite(p_position.y) && std::isfinite(p_position.z);
}
} // namespace

float OpenALBackend::attenuation_db_at(float p_distance) {
	return distance_law_db(p_distance);
}

// Adds up in decibels and converts once at the end. With master at -6, own gain at -4 and a
// distance law answering -12, the sum is -22 dB; with the law switched off it is -10 dB. It reads
// only the entry and this object's fields, so play can use it on an entry that is not in the list
// yet.
float OpenALBackend::effective_gain(const SourceEntry &p_entry) const {
	float db = master_gain_db_value + p_entry.gain_db;
	if (distance_law) {
		db += distance_law_db(distance_between(listener_position, p_entry.position));
	}
	return decibels_to_gain(db);
}

void OpenALBackend::apply_source_gain(const SourceEntry &p_entry) const {
	alSourcef(p_entry.source, AL_GAIN, effective_gain(p_entry));
}

// Master gain, the law switch and the listener position enter every source's gain, so a change to
// one of them has to be pushed out through here. With no sources the loop makes no OpenAL call.
void OpenALBackend::apply_all_source_gains() const {
	for (size_t i = 0; i < sources.size(); ++i) {
		apply_source_gain(sources[i]);
	}
}

// No source is held while the object is not initialised, so a miss also answers for that state.
OpenALBackend::SourceEntry *OpenALBackend::find_source(int32_t p_source_handle) {
	if (p_source_handle == 0) {
		return nullptr;
	}
	for (size_t i = 0; i < sources.size(); ++i) {
		if (sources[i].handle == p_source_handle) {
			return &sources[i];
		}
	}
	return nullptr;
}

const OpenALBackend::SourceEntry *OpenALBackend::find_source(int32_t p_source_handle) const {
	return const_cast<OpenALBackend *>(this)->find_source(p_source_handle);
}

// 1, 2, ... up to the largest int32, then round again from 1, passing over handles still held.
int32_t OpenALBackend::take_source_handle() {
	int32_t handle = next_source_handle;
	while (find_source(handle) != nullptr) {
		handle = handle == std::numeric_limits<int32_t>::max() ? 1 : handle + 1;
	}
	next_source_handle = handle == std::numeric_limits<int32_t>::max() ? 1 : handle + 1;
	return handle;
}

int32_t OpenALBackend::play(int32_t p_buffer_id, const godot::Vector3 &p_position, float p_gain_db, float p_pitch, bool p_looping) {
	if (!require_initialised("play")) {
		return 0;
	}
	if (p_buffer_id == 0) {
		report_error("play: invalid buffer");
		return 0;
	}
	ALuint name = 0;
	alGenSources(1, &name);
	if (!check_al_error("alGenSources")) {
		if (name != 0) {
			alDeleteSources(1, &name); // an older pending error failed the check, not this call
		}
		return 0;
	}
	// Not looked up in buffers: OpenAL judges the id and refuses one that names no buffer.
	alSourcei(name, AL_BUFFER, static_cast<ALint>(p_buffer_id));
	alSource3f(name, AL_POSITION, p_position.x, p_position.y, p_position.z);
	alSourcef(name, AL_PITCH, usable_pitch(p_pitch));
	alSourcei(name, AL_LOOPING, p_looping ? AL_TRUE : AL_FALSE);
	alSourcef(name, AL_ROLLOFF_FACTOR, 0.0f);
	alSourcei(name, AL_SOURCE_RELATIVE, AL_FALSE);
	// OpenAL's default cap of 1 would hold every gain above 0 dB at 0 dB; OpenAL Soft caps the mix itself.
	alSourcef(name, AL_MAX_GAIN, std::numeric_limits<float>::max());
	if (!check_al_error("configure source")) {
		alDeleteSources(1, &name);
		return 0;
	}
	SourceEntry entry;
	entry.source = name;
	entry.buffer = static_cast<uint32_t>(p_buffer_id);
	entry.gain_db = p_gain_db;
	entry.position = p_position;
	apply_source_gain(entry);
	alSourcePlay(name);
	if (!check_al_error("alSourcePlay")) { // also catches a gain that OpenAL refused
		alDeleteSources(1, &name);
		return 0;
	}
	entry.handle = take_source_handle();
	if (!sources.push_back(entry)) {
		alSourceStop(name);
		alDeleteSources(1, &name);
		report_error("play: out of memory");
		return 0;
	}
	return entry.handle;
}

void OpenALBackend::set_source_position(int32_t p_source_handle, const godot::Vector3 &p_position) {
	SourceEntry *entry = find_source(p_source_handle);
	if (entry == nullptr) {
		return;
	}
	// OpenAL refuses such a position; kept, it would also put the source at no distance at all.
	if (!is_finite(p_position)) {
		report_error("set_source_position: position must be finite");
		return;
	}
	alSource3f(entry->source, AL_POSITION, p_position.x, p_position.y, p_position.z);
	entry->position = p_position;
	apply_source_gain(*entry);
	check_al_error("set_source_position");
}

void OpenALBackend::set_source_gain_db(int32_t p_source_handle, float p_gain_db) {
	SourceEntry *entry = find_source(p_source_handle);
	if (entry == nullptr) {
		return;
	}
	entry->gain_db = p_gain_db;
	apply_source_gain(*entry);
	check_al_error("set_source_gain_db");
}

void OpenALBackend::set_source_pitch(int32_t p_source_handle, float p_pitch) {
	const SourceEntry *entry = find_source(p_source_handle);
	if (entry == nullptr) {
		return;
	}
	alSourcef(entry->source, AL_PITCH, usable_pitch(p_pitch));
	check_al_error("alSourcef AL_PITCH");
}

void OpenALBackend::stop(int32_t p_source_handle) {
	SourceEntry *entry = find_source(p_source_handle);
	if (entry == nullptr) {
		return;
	}
	const ALuint name = entry->source;
	alSourceStop(name);
	alDeleteSources(1, &name);
	sources.erase_at(static_cast<size_t>(entry - sources.data()));
	delete_released_buffers();
	check_al_error("stop");
}

bool OpenALBackend::is_playing(int32_t p_source_handle) const {
	const SourceEntry *entry = find_source(p_source_handle);
	if (entry == nullptr) {
		return false;
	}
	ALint state = 0;
	alGetSourcei(entry->source, AL_SOURCE_STATE, &state);
	return state == AL_PLAYING; // an error stays pending for the next check
}

int32_t OpenALBackend::reap_finished() {
	if (!is_initialised()) {
		return 0;
	}
	int32_t freed = 0;
	for (size_t i = sources.size(); i-- > 0;) {
		ALint state = 0;
		alGetSourcei(sources[i].source, AL_SOURCE_STATE, &state);
		if (state == AL_PLAYING || state == AL_PAUSED) {
			continue;
		}
		alDeleteSources(1, &sources[i].source);
		sources.erase_at(i);
		++freed;
	}
	if (freed > 0) {
		delete_released_buffers();
		check_al_error("reap_finished");
	}
	return freed;
}

// Sources that have ended still count until reap_finished or stop removes them.
int32_t OpenALBackend::active_source_count() const {
	return static_cast<int32_t>(sources.size());
}

void OpenALBackend::set_listener(const godot::Vector3 &p_position, const godot::Vector3 &p_forward, const godot::Vector3 &p_up) {
	if (!is_initialised()) {
		return;
	}
	if (!is_finite(p_position)) {
		report_error("set_listener: position must be finite");
		return;
	}
	listener_position = p_position;
	alListener3f(AL_POSITION, p_position.x, p_position.y, p_position.z);
	const ALfloat orientation[6] = {p_forward.x, p_forward.y, p_forward.z, p_up.x, p_up.y, p_up.z};
	alListenerfv(AL_ORIENTATION, orientation);
	apply_all_source_gains();
	check_al_error("set_listener");
}

void OpenALBackend::set_distance_law_enabled(bool p_enabled) {
	distance_law = p_enabled;
	apply_all_source_gains();
}

bool OpenALBackend::is_distance_law_enabled() const {
	return distance_law;
}

void OpenALBackend::set_master_gain_db(float p_db) {
	master_gain_db_value = p_db;
	apply_all_source_gains();
}

float OpenALBackend::master_gain_db() const {
	return master_gain_db_value;
}

float OpenALBackend::get_source_gain_db(int32_t p_source_handle) const {
	const SourceEntry *entry = find_source(p_source_handle);
	if (entry == nullptr) {
		return -std::numeric_limits<float>::infinity();
	}
	float db = entry->gain_db;
	if (distance_law) {
		db += distance_law_db(distance_between(listener_position, entry->position));
	}
	return std::fmax(db, -60.0f);
}

} // namespace belvarund
