// The playback device and its watchdog: script thread, reopen thread and miniaudio's
// notification thread. The mixing itself is the audio thread's (steam_mixer.cpp).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <miniaudio.h>

#include "godot/utility_functions.hpp"
#include "steam_audio_backend.h"

namespace belvarund {

namespace {

constexpr int64_t kStallUs = 2000000;
constexpr int64_t kReopenSpacingUs = 2000000;
constexpr char kNoDeviceMessage[] = "ma_device_init failed - no usable audio output device";
constexpr char kStartFailedMessage[] = "ma_device_start failed";

int64_t steady_now_us() {
	const auto since = std::chrono::steady_clock::now().time_since_epoch();
	return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 1000);
}

} // namespace

struct SteamAudioBackend::DeviceCallbacks {
	// Audio thread, real time: hands blocks to the device and nothing else.
	static void data(ma_device *p_device, void *p_output, const void *p_input, ma_uint32 p_frame_count) {
		(void)p_input;
		SteamAudioBackend *backend = static_cast<SteamAudioBackend *>(p_device->pUserData);
		backend->mixer.data_callback(static_cast<float *>(p_output), p_frame_count, steady_now_us());
	}

	// The device's own thread for a stop, the system's notification thread for a reroute.
	static void notification(const ma_device_notification *p_notification) {
		if (p_notification == nullptr || p_notification->pDevice == nullptr || p_notification->pDevice->pUserData == nullptr) {
			return;
		}
		SteamAudioBackend *backend = static_cast<SteamAudioBackend *>(p_notification->pDevice->pUserData);
		switch (p_notification->type) {
			case ma_device_notification_type_stopped:
				if (!backend->closing_on_purpose.load(std::memory_order_relaxed)) {
					backend->device_lost.store(true, std::memory_order_relaxed);
				}
				break;
			case ma_device_notification_type_rerouted:
				backend->device_reroutes.fetch_add(1, std::memory_order_relaxed);
				break;
			default:
				break;
		}
	}
};

bool SteamAudioBackend::open_device(const char **r_message) {
	device = static_cast<ma_device *>(std::calloc(1, sizeof(ma_device)));
	if (device == nullptr) {
		*r_message = kNoDeviceMessage;
		return false;
	}
	ma_device_config config = ma_device_config_init(ma_device_type_playback);
	config.sampleRate = kSteamMixRate;
	config.playback.format = ma_format_f32;
	config.playback.channels = 2;
	config.dataCallback = DeviceCallbacks::data;
	config.notificationCallback = DeviceCallbacks::notification;
	config.pUserData = this;
	if (ma_device_init(nullptr, &config, device) != MA_SUCCESS) {
		*r_message = kNoDeviceMessage;
		std::free(device);
		device = nullptr;
		return false;
	}
	device_period_frames = static_cast<int32_t>(device->playback.internalPeriodSizeInFrames);
	device_sample_rate = static_cast<int32_t>(device->playback.internalSampleRate);
	device_mix_channels = static_cast<int32_t>(device->playback.channels);
	device_internal_channels = static_cast<int32_t>(device->playback.internalChannels);
	device_backend_name = ma_get_backend_name(device->pContext->backend);
	std::memset(device_name, 0, sizeof(device_name));
	device_name_known = ma_device_get_name(device, ma_device_type_playback, device_name, sizeof(device_name), nullptr) == MA_SUCCESS;
	if (!device_name_known) {
		device_name[0] = '\0';
	}
	device_name[sizeof(device_name) - 1] = '\0';
	mixer.reset_for_new_device();
	if (ma_device_start(device) != MA_SUCCESS) {
		*r_message = kStartFailedMessage;
		ma_device_uninit(device);
		std::free(device);
		device = nullptr;
		return false;
	}
	device_open = true;
	device_lost.store(false, std::memory_order_relaxed);
	return true;
}

void SteamAudioBackend::close_device() {
	if (device == nullptr) {
		return;
	}
	closing_on_purpose.store(true, std::memory_order_relaxed);
	if (device_open) {
		ma_device_uninit(device);
		device_open = false;
	}
	std::free(device);
	device = nullptr;
	closing_on_purpose.store(false, std::memory_order_relaxed);
}

bool SteamAudioBackend::keep_the_device() {
	if (mixer.context == nullptr) {
		return false;
	}
	const int64_t now = steady_now_us();
	const int32_t state = reopen_state.load(std::memory_order_acquire);
	if (state == kReopenRunning) {
		return false;
	}
	if (state == kReopenDone) {
		return finish_reopen(now);
	}

	const bool broken = device == nullptr || device_lost.load(std::memory_order_relaxed) ||
			ma_device_get_state(device) != ma_device_state_started;
	const int32_t seen = mixer.callbacks.load(std::memory_order_relaxed);
	if (seen != watchdog_last_callbacks) {
		watchdog_last_callbacks = seen;
		watchdog_progress_us = now;
		if (!broken) {
			return false;
		}
	} else {
		const bool stalled = watchdog_progress_us != 0 && now - watchdog_progress_us > kStallUs;
		if (!stalled && !broken) {
			return false;
		}
	}
	if (now - last_reopen_attempt_us < kReopenSpacingUs) {
		return false;
	}

	last_reopen_attempt_us = now;
	watchdog_progress_us = now;
	reopen_thread.join();
	reopen_result = false;
	reopen_message = nullptr;
	ReopenRequest *request = new (std::nothrow) ReopenRequest{this, slow_reopen_ms};
	if (request == nullptr) {
		return false;
	}
	reopen_state.store(kReopenRunning, std::memory_order_release);
	if (!reopen_thread.start(&SteamAudioBackend::reopen_worker, request)) {
		// Dropped: the device stays as it was and the spacing delays the next attempt.
		delete request;
		reopen_state.store(kReopenIdle, std::memory_order_release);
	}
	return false;
}

void *SteamAudioBackend::reopen_worker(void *p_request) {
	ReopenRequest *request = static_cast<ReopenRequest *>(p_request);
	SteamAudioBackend *backend = request->backend;
	backend->close_device();
	if (request->delay_ms > 0) {
		std::this_thread::sleep_for(std::chrono::milliseconds(request->delay_ms));
	}
	const char *message = nullptr;
	backend->reopen_result = backend->open_device(&message);
	backend->reopen_message = message;
	backend->reopen_state.store(kReopenDone, std::memory_order_release); // last access to the backend
	delete request;
	return nullptr;
}

bool SteamAudioBackend::finish_reopen(int64_t p_now_us) {
	reopen_thread.join();
	reopen_state.store(kReopenIdle, std::memory_order_release);
	device_reopens++;
	watchdog_last_callbacks = mixer.callbacks.load(std::memory_order_relaxed);
	watchdog_progress_us = p_now_us;
	if (reopen_message != nullptr) {
		store_error(reopen_message);
		reopen_message = nullptr;
	}
	if (reopen_result && device != nullptr) {
		godot::UtilityFunctions::print(godot::String("Audio: the sound card changed - opened again on ") + godot::String::utf8(device_name));
	} else {
		godot::UtilityFunctions::print(godot::String("Audio: the sound card changed and no device opened yet; trying again"));
	}
	return reopen_result;
}

void SteamAudioBackend::lose_the_device_for_a_probe() {
	if (reopen_state.load(std::memory_order_acquire) != kReopenIdle || device == nullptr || !device_open) {
		return;
	}
	ma_device_stop(device);
}

void SteamAudioBackend::slow_reopens_for_a_probe(int32_t p_milliseconds) {
	slow_reopen_ms = p_milliseconds;
}

} // namespace belvarund
