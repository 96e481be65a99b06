// Voices on the script thread: claiming, filling, publishing and freeing slots. The audio
// thread's side of each hand-over is in steam_mixer.cpp.
#include <cmath>

#include "steam_audio_backend.h"
#include "gain_law.h"
#include "steam_math.h"

namespace belvarund {

namespace {

IPLVector3 to_ipl(const godot::Vector3 &p_vector) {
	return IPLVector3{p_vector.x, p_vector.y, p_vector.z};
}

float length_of(float p_x, float p_y, float p_z) {
	return steam_math::sqrt_f(p_x * p_x + p_y * p_y + p_z * p_z);
}

// Vectors too short to have a usable direction take the fallback, which avoids a division by zero.
// A NaN length fails the comparison and ends there too.
godot::Vector3 unit_or(const godot::Vector3 &p_vector, const godot::Vector3 &p_fallback) {
	const float length = length_of(p_vector.x, p_vector.y, p_vector.z);
	if (length > 0.0001f) {
		return godot::Vector3(p_vector.x / length, p_vector.y / length, p_vector.z / length);
	}
	return p_fallback;
}

// Zero, negative and NaN pitches play at normal speed.
double rate_for_pitch(float p_pitch) {
	return p_pitch > 0.0f ? static_cast<double>(p_pitch) : 1.0;
}

} // namespace

// The low 8 bits hold the slot and the upper 24 the generation: 1283 is 5 * 256 + 3, so slot 3,
// generation 5. The work is unsigned because large generations make the signed handle negative,
// and a signed shift would then spoil the comparison.
Voice *SteamAudioBackend::voice_for_handle(int32_t p_source_handle) {
	const uint32_t handle = static_cast<uint32_t>(p_source_handle);
	const uint32_t slot = handle & 0xFF;
	if (handle == 0 || slot >= static_cast<uint32_t>(kSteamVoiceCount)) {
		return nullptr;
	}
	Voice &voice = mixer.voices[slot];
	// A reused slot has a new generation, so old handles stop matching. The state test is needed
	// as well, since a freed slot keeps its generation until the next play.
	if (voice.generation != (handle >> 8) || voice.state.load(std::memory_order_acquire) == kVoiceFree) {
		return nullptr;
	}
	return &voice;
}

const Voice *SteamAudioBackend::voice_for_handle(int32_t p_source_handle) const {
	return const_cast<SteamAudioBackend *>(this)->voice_for_handle(p_source_handle);
}

// Recomputes direction and gain from the voice's position and the listener, then hands both over
// together, so the audio thread never combines a new direction with an old gain.
void SteamAudioBackend::publish_voice_params(Voice &p_voice) {
	VoiceParams params;
	const IPLVector3 relative = iplCalculateRelativeDirection(mixer.context, to_ipl(p_voice.position),
			to_ipl(listener_position), to_ipl(listener_forward), to_ipl(listener_up));
	const float length = length_of(relative.x, relative.y, relative.z);
	// A source at the listener's own position has no direction, so it is placed straight ahead.
	if (length > 0.0001f) {
		params.direction = IPLVector3{relative.x / length, relative.y / length, relative.z / length};
	} else {
		params.direction = IPLVector3{0.0f, 0.0f, -1.0f};
	}
	float db = p_voice.gain_db;
	// The distance is measured from the positions, because the direction above is reduced to unit
	// length. Adding decibels multiplies the linear gains.
	if (distance_law) {
		const float dx = p_voice.position.x - listener_position.x;
		const float dy = p_voice.position.y - listener_position.y;
		const float dz = p_voice.position.z - listener_position.z;
		db += distance_law_db(length_of(dx, dy, dz));
	}
	params.gain = decibels_to_gain(db);
	p_voice.publish(params);
	// A copy for get_source_gain_db, as the published slots are shared with the audio thread.
	p_voice.effective_gain = params.gain;
}

void SteamAudioBackend::publish_playing_voices() {
	for (Voice &voice : mixer.voices) {
		if (voice.state.load(std::memory_order_acquire) == kVoicePlaying) {
			publish_voice_params(voice);
		}
	}
}

int32_t SteamAudioBackend::play(int32_t p_buffer_id, const godot::Vector3 &p_position, float p_gain_db, float p_pitch,
		bool p_looping) {
	if (!check_initialised("play")) {
		return 0;
	}
	const SampleBuffer *buffer = p_buffer_id == 0 ? nullptr : buffers.find(p_buffer_id);
	if (buffer == nullptr || buffer->samples.count == 0) {
		store_error("play: invalid buffer");
		return 0;
	}
	// The count includes finished voices, so reaping can yield free slots even when it is full.
	if (active_source_count() == kSteamVoiceCount) {
		reap_finished();
	}
	int slot = -1;
	for (int i = 0; i < kSteamVoiceCount; i++) {
		int32_t expected = kVoiceFree;
		// The slot is claimed as stopping, not playing, because its fields still belong to the
		// sound before.
		if (mixer.voices[i].state.compare_exchange_strong(expected, kVoiceStopping, std::memory_order_acq_rel,
					std::memory_order_acquire)) {
			slot = i;
			break;
		}
	}
	if (slot < 0) {
		store_error(godot::String("play: no free voice; all ") + godot::String::num_int64(kSteamVoiceCount) +
				" are sounding at once");
		return 0;
	}

	Voice &voice = mixer.voices[slot];
	voice.gain_db = p_gain_db;
	voice.buffer_id = p_buffer_id;
	voice.position = p_position;
	// Points into the buffer list. destroy_buffer refuses while a voice that is not free uses the
	// buffer, which keeps this pointer valid.
	voice.samples = &buffer->samples;
	voice.cursor = 0.0;
	voice.rate.store(rate_for_pitch(p_pitch), std::memory_order_relaxed);
	voice.looping = p_looping;
	voice.generation = next_generation;
	next_generation = next_voice_generation(next_generation);
	// The effect carries state from block to block; without the reset, the remains of the slot's
	// last sound could leak into this one.
	iplBinauralEffectReset(voice.effect);
	publish_voice_params(voice);
	// Must stay last: the release store makes the fields above visible to a thread that reads the
	// state with acquire.
	voice.state.store(kVoicePlaying, std::memory_order_release);
	// From generation 8388608 on the result is negative, so callers must test a failed play with 0
	// and not with the sign.
	return static_cast<int32_t>(voice_handle(voice.generation, slot));
}

void SteamAudioBackend::stop(int32_t p_source_handle) {
	Voice *voice = voice_for_handle(p_source_handle);
	if (voice != nullptr) {
		int32_t expected = kVoicePlaying;
		// Only a playing voice may change to stopping. A plain store could overwrite a finish set
		// by the audio thread in the meantime.
		voice->state.compare_exchange_strong(expected, kVoiceStopping, std::memory_order_acq_rel, std::memory_order_acquire);
	}
}

bool SteamAudioBackend::is_playing(int32_t p_source_handle) const {
	const Voice *voice = voice_for_handle(p_source_handle);
	return voice != nullptr && voice->state.load(std::memory_order_acquire) == kVoicePlaying;
}

// Until this runs, a finished voice keeps its slot and makes destroy_buffer refuse its buffer.
int32_t SteamAudioBackend::reap_finished() {
	int32_t freed = 0;
	for (Voice &voice : mixer.voices) {
		int32_t expected = kVoiceFinished;
		if (voice.state.compare_exchange_strong(expected, kVoiceFree, std::memory_order_acq_rel, std::memory_order_acquire)) {
			// Clearing after the slot is free is in order, because play claims slots on this same
			// thread.
			voice.samples = nullptr;
			voice.buffer_id = 0;
			freed++;
		}
	}
	return freed;
}

int32_t SteamAudioBackend::active_source_count() const {
	int32_t active = 0;
	for (const Voice &voice : mixer.voices) {
		const int32_t state = voice.state.load(std::memory_order_acquire);
		// A stopping voice is not counted, although its slot is not free yet.
		if (state == kVoicePlaying || state == kVoiceFinished) {
			active++;
		}
	}
	return active;
}

void SteamAudioBackend::set_source_position(int32_t p_source_handle, const godot::Vector3 &p_position) {
	Voice *voice = voice_for_handle(p_source_handle);
	if (voice != nullptr) {
		voice->position = p_position;
		publish_voice_params(*voice);
	}
}

void SteamAudioBackend::set_source_gain_db(int32_t p_source_handle, float p_gain_db) {
	Voice *voice = voice_for_handle(p_source_handle);
	if (voice != nullptr) {
		voice->gain_db = p_gain_db;
		publish_voice_params(*voice);
	}
}

void SteamAudioBackend::set_source_pitch(int32_t p_source_handle, float p_pitch) {
	Voice *voice = voice_for_handle(p_source_handle);
	if (voice != nullptr) {
		// The rate is an atomic of its own outside the triple buffer, so nothing needs publishing.
		voice->rate.store(rate_for_pitch(p_pitch), std::memory_order_relaxed);
	}
}

// Reports the gain in effect, distance law included, and not the value that was set: 0.5 gives
// about -6 dB. An unknown handle and a gain of zero both answer -60.
float SteamAudioBackend::get_source_gain_db(int32_t p_source_handle) const {
	const Voice *voice = voice_for_handle(p_source_handle);
	if (voice != nullptr && voice->effective_gain > 0.0f) {
		return 20.0f * steam_math::log10_f(voice->effective_gain);
	}
	return -60.0f;
}

void SteamAudioBackend::set_listener(const godot::Vector3 &p_position, const godot::Vector3 &p_forward,
		const godot::Vector3 &p_up) {
	listener_position = p_position;
	listener_forward = unit_or(p_forward, godot::Vector3(0.0f, 0.0f, -1.0f));
	listener_up = unit_or(p_up, godot::Vector3(0.0f, 1.0f, 0.0f));
	// Directions are relative to the listener, so playing voices need new parameters even when
	// they have not moved.
	publish_playing_voices();
}

void SteamAudioBackend::set_distance_law_enabled(bool p_enabled) {
	distance_law = p_enabled;
	publish_playing_voices();
}

bool SteamAudioBackend::is_distance_law_enabled() const {
	return distance_law;
}

void SteamAudioBackend::set_master_gain_db(float p_db) {
	master_gain_db_setting = p_db;
	// The audio thread gets a ready linear factor; the decibel setting is kept apart so that it
	// reads back exactly as given.
	mixer.master_gain_linear.store(decibels_to_gain(p_db), std::memory_order_relaxed);
}

float SteamAudioBackend::master_gain_db() const {
	return master_gain_db_setting;
}

} // namespace belvarund
