#include "steam_audio_backend.h"

#include "backend_methods.h"
#include "gain_law.h"
#include "steam_math.h"
#include "voice_eq.h"

namespace belvarund {

namespace {

constexpr int kShutdownChecks = 300; // with 10 ms between them: about 3 s

// The HRTF and the voices' effects are created with these same settings, and the working buffers
// use the same block length. They have to agree, so a change belongs in the constants.
IPLAudioSettings runtime_audio_settings() {
	IPLAudioSettings settings = {};
	settings.samplingRate = kSteamMixRate;
	settings.frameSize = static_cast<IPLint32>(kSteamBlockFrames);
	return settings;
}

} // namespace

void SteamAudioBackend::_bind_methods() {
	using godot::ClassDB;
	ClassDB::bind_method(D_METHOD("initialise", "want_hrtf"), &SteamAudioBackend::initialise);
	ClassDB::bind_method(D_METHOD("shutdown"), &SteamAudioBackend::shutdown);
	ClassDB::bind_method(D_METHOD("keep_the_device"), &SteamAudioBackend::keep_the_device);
	ClassDB::bind_method(D_METHOD("lose_the_device_for_a_probe"), &SteamAudioBackend::lose_the_device_for_a_probe);
	ClassDB::bind_method(D_METHOD("slow_reopens_for_a_probe", "milliseconds"), &SteamAudioBackend::slow_reopens_for_a_probe);
	ClassDB::bind_method(D_METHOD("is_initialised"), &SteamAudioBackend::is_initialised);
	ClassDB::bind_method(D_METHOD("get_status"), &SteamAudioBackend::get_status);
	ClassDB::bind_method(D_METHOD("get_levels"), &SteamAudioBackend::get_levels);
	bind_backend_sound_methods<SteamAudioBackend>();
	ClassDB::bind_static_method("SteamAudioBackend", D_METHOD("voice_eq", "data", "rate", "stereo", "highpass_hz", "peak_hz", "peak_db"), &SteamAudioBackend::voice_eq);
	bind_backend_report_methods<SteamAudioBackend>();
}

SteamAudioBackend::SteamAudioBackend() {}

SteamAudioBackend::~SteamAudioBackend() {
	// Device threads use this object until their end.
	shutdown_within(kWaitWithoutLimit);
}

bool SteamAudioBackend::is_initialised() const {
	return mixer.context != nullptr &&
			(reopen_state.load(std::memory_order_acquire) != kReopenIdle || close_pending || device != nullptr);
}

// Puts the method's name before the stored error, so a failed "play" reads "play: backend is not
// initialised".
bool SteamAudioBackend::check_initialised(const char *p_method) {
	if (is_initialised()) {
		return true;
	}
	store_error(godot::String(p_method) + ": backend is not initialised");
	return false;
}

void SteamAudioBackend::store_error(const godot::String &p_message) {
	last_error = p_message;
	had_error_flag = true;
}

godot::String SteamAudioBackend::get_last_error() const {
	return last_error;
}

bool SteamAudioBackend::had_error() const {
	return had_error_flag;
}

void SteamAudioBackend::clear_error() {
	last_error = godot::String();
	had_error_flag = false;
}

bool SteamAudioBackend::is_efx_available() const {
	return false;
}

float SteamAudioBackend::attenuation_db_at(float p_distance) {
	return distance_law_db(p_distance);
}

godot::PackedByteArray SteamAudioBackend::voice_eq(const godot::PackedByteArray &p_data, int32_t p_rate, bool p_stereo,
		float p_highpass_hz, float p_peak_hz, float p_peak_db) {
	return voice_eq_filter(p_data, p_rate, p_stereo, p_highpass_hz, p_peak_hz, p_peak_db);
}

bool SteamAudioBackend::initialise(bool p_want_hrtf) {
	if (mixer.context != nullptr) {
		store_error("already initialised");
		return false;
	}
	if (!p_want_hrtf) {
		store_error("initialise(false): this backend is the HRTF. Use OpenALBackend for plain panning.");
		return false;
	}

	IPLContextSettings context_settings = {};
	context_settings.version = STEAMAUDIO_VERSION;
	context_settings.logCallback = nullptr;
	context_settings.allocateCallback = nullptr;
	context_settings.freeCallback = nullptr;
	context_settings.simdLevel = IPL_SIMDLEVEL_SSE2;
	context_settings.flags = static_cast<IPLContextFlags>(0);
	IPLContext context = nullptr;
	if (iplContextCreate(&context_settings, &context) != IPL_STATUS_SUCCESS || context == nullptr) {
		store_error("iplContextCreate failed - phonon.dll probably does not match phonon.h");
		return false;
	}
	mixer.context = context;

	IPLAudioSettings audio_settings = runtime_audio_settings();
	IPLHRTFSettings hrtf_settings = {};
	hrtf_settings.type = IPL_HRTFTYPE_DEFAULT;
	hrtf_settings.sofaFileName = nullptr;
	hrtf_settings.sofaData = nullptr;
	hrtf_settings.sofaDataSize = 0;
	hrtf_settings.volume = 1.0f;
	hrtf_settings.normType = IPL_HRTFNORMTYPE_NONE;
	if (iplHRTFCreate(mixer.context, &audio_settings, &hrtf_settings, &mixer.hrtf) != IPL_STATUS_SUCCESS) {
		store_error("iplHRTFCreate failed");
		shutdown();
		return false;
	}

	for (int i = 0; i < kSteamVoiceCount; i++) {
		IPLBinauralEffectSettings effect_settings = {};
		effect_settings.hrtf = mixer.hrtf;
		if (iplBinauralEffectCreate(mixer.context, &audio_settings, &effect_settings, &mixer.voices[i].effect) !=
				IPL_STATUS_SUCCESS) {
			store_error(godot::String("iplBinauralEffectCreate failed for voice ") + godot::String::num_int64(i));
			shutdown();
			return false;
		}
	}

	// The audio thread needs all three buffers, so a failed allocation fails initialise.
	const IPLint32 frames = static_cast<IPLint32>(kSteamBlockFrames);
	const bool buffers_ok =
			(mono_in_allocated = iplAudioBufferAllocate(mixer.context, 1, frames, &mixer.mono_in) == IPL_STATUS_SUCCESS) &&
			(binaural_out_allocated = iplAudioBufferAllocate(mixer.context, 2, frames, &mixer.binaural_out) == IPL_STATUS_SUCCESS) &&
			(mix_allocated = iplAudioBufferAllocate(mixer.context, 2, frames, &mixer.mix) == IPL_STATUS_SUCCESS);
	if (!buffers_ok) {
		store_error("iplAudioBufferAllocate failed");
		shutdown();
		return false;
	}

	// A new device: the watchdog's first step takes its callback count as progress.
	watchdog.start_afresh();
	const char *message = nullptr;
	if (open_first_device(&message)) {
		return true;
	}
	store_error(message);
	shutdown();
	return false;
}

void SteamAudioBackend::shutdown() {
	shutdown_within(kShutdownChecks);
}

void SteamAudioBackend::shutdown_within(int p_limit_checks) {
	// A reopen that an earlier shutdown let run on may have finished since: collect it too.
	if (reopen_state.load(std::memory_order_acquire) != kReopenIdle) {
		if (!wait_for_reopen(p_limit_checks)) {
			// Still opening: it runs on by itself and a later keep_the_device collects it.
			device_thread.let_go();
			return;
		}
		reopen_state.store(kReopenIdle, std::memory_order_release);
		if (reopen_message != nullptr) {
			store_error(reopen_message);
			reopen_message = nullptr;
		}
	}
	if (!close_device_thread(p_limit_checks)) {
		// The device does not close: the thread finishes by itself and a later shutdown releases
		// the rest, which its device may still use.
		device_thread.let_go();
		close_pending = true;
		return;
	}
	close_pending = false;

	for (Voice &voice : mixer.voices) {
		if (voice.effect != nullptr) {
			iplBinauralEffectRelease(&voice.effect);
			voice.effect = nullptr;
		}
		voice.state.store(kVoiceFree, std::memory_order_release);
		voice.samples = nullptr;
	}

	if (mixer.context != nullptr) {
		if (mono_in_allocated) {
			iplAudioBufferFree(mixer.context, &mixer.mono_in);
			mono_in_allocated = false;
		}
		if (binaural_out_allocated) {
			iplAudioBufferFree(mixer.context, &mixer.binaural_out);
			binaural_out_allocated = false;
		}
		if (mix_allocated) {
			iplAudioBufferFree(mixer.context, &mixer.mix);
			mix_allocated = false;
		}
	}
	if (mixer.hrtf != nullptr) {
		iplHRTFRelease(&mixer.hrtf);
		mixer.hrtf = nullptr;
	}
	if (mixer.context != nullptr) {
		iplContextRelease(&mixer.context);
		mixer.context = nullptr;
	}

	buffers.clear();
	mixer.block_frames_left = 0;
	mixer.block_read_pos = 0;
}

} // namespace belvarund
