// The playback device and its watchdog: script thread, device thread and miniaudio's
// notification threads. The mixing itself is the audio thread's (steam_mixer.cpp).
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

constexpr char kNoDeviceMessage[] = "ma_device_init failed - no usable audio output device";
constexpr char kStartFailedMessage[] = "ma_device_start failed";
// This is the same 10 ms as kCheckPeriodUs, so the sleep and the deadline in wait_until describe
// one rhythm. Change them together.
constexpr int kCheckSleepMs = 10;
// Windows sleeps in steps of its timer period (often 15.6 ms), so the checks alone could take
// half as long again: the clock bounds the wait as well.
constexpr int64_t kCheckPeriodUs = 10000;
constexpr int kDeviceThreadSleepMs = 5; // how soon a device thread sees that it is to close

// A steady clock never runs backwards or jumps with the time of day, so times taken on different
// threads can be subtracted from each other. The division drops the part below a microsecond.
int64_t steady_now_us() {
	const auto since = std::chrono::steady_clock::now().time_since_epoch();
	return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 1000);
}

// Checks p_done up to p_limit_checks times, 10 ms apart (without a limit when negative).
template <class Done>
bool wait_until(Done p_done, int p_limit_checks) {
	// A limit of 50 checks gives a deadline 500000 us from now. With a negative limit this time
	// already lies in the past, which is why the test in the loop looks at the sign first.
	const int64_t give_up = steady_now_us() + static_cast<int64_t>(p_limit_checks) * kCheckPeriodUs;
	for (int check = 0; p_limit_checks < 0 || check < p_limit_checks; check++) {
		if (p_done()) {
			return true;
		}
		if (p_limit_checks >= 0 && steady_now_us() >= give_up) {
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(kCheckSleepMs));
	}
	// The last look catches a result that arrived during the final sleep. It also gives the answer
	// for a limit of 0, where the loop body never runs.
	return p_done();
}

} // namespace

// Static functions fit miniaudio's plain function pointers, and each finds its backend through
// pUserData, which open_device sets.
struct SteamAudioBackend::DeviceCallbacks {
	// Audio thread, real time: hands blocks to the device and nothing else.
	static void data(ma_device *p_device, void *p_output, const void *p_input, ma_uint32 p_frame_count) {
		(void)p_input;
		SteamAudioBackend *backend = static_cast<SteamAudioBackend *>(p_device->pUserData);
		// The clock is read here and handed in, so the mixer makes no system call of its own.
		backend->mixer.data_callback(static_cast<float *>(p_output), p_frame_count, steady_now_us());
	}

	// The device's own thread for a stop or start, the system's notification thread for a reroute.
	static void notification(const ma_device_notification *p_notification) {
		if (p_notification == nullptr || p_notification->pDevice == nullptr || p_notification->pDevice->pUserData == nullptr) {
			return;
		}
		SteamAudioBackend *backend = static_cast<SteamAudioBackend *>(p_notification->pDevice->pUserData);
		DeviceWatchdog &watchdog = backend->watchdog;
		switch (p_notification->type) {
			case ma_device_notification_type_stopped:
				// close_device sets this flag around its own shutdown. Without the test, a
				// deliberate close would reach the watchdog as a lost device.
				if (!backend->closing_on_purpose.load(std::memory_order_relaxed)) {
					// The second argument is false only while lose_the_device_for_a_probe is
					// stopping the device.
					watchdog.device_stopped(true, !backend->stopping_for_a_probe.load(std::memory_order_relaxed), steady_now_us());
				}
				break;
			case ma_device_notification_type_rerouted:
				watchdog.device_rerouted(steady_now_us());
				break;
			case ma_device_notification_type_started:
				watchdog.device_started(steady_now_us());
				break;
			default:
				break;
		}
	}
};

// Device thread.
bool SteamAudioBackend::open_device(const char **r_message) {
	// The memory belongs to the backend: close_device frees it, or the failure branch below does.
	// A null device stands for no device throughout.
	device = static_cast<ma_device *>(std::calloc(1, sizeof(ma_device)));
	if (device == nullptr) {
		*r_message = kNoDeviceMessage;
		return false;
	}
	// This comes before the new device exists, so it cannot touch anything that device reports.
	watchdog.forget_notices();
	ma_device_config config = ma_device_config_init(ma_device_type_playback);
	// These are the rate, format and channels the callback sees. miniaudio converts to what the
	// hardware uses, so the internal values read further down may differ.
	config.sampleRate = kSteamMixRate;
	config.playback.format = ma_format_f32;
	config.playback.channels = 2;
	config.dataCallback = DeviceCallbacks::data;
	config.notificationCallback = DeviceCallbacks::notification;
	config.pUserData = this;
	// With a null context miniaudio creates one that the device owns and ma_device_uninit
	// releases. After a failure there is nothing to uninitialise, so only the memory is freed.
	if (ma_device_init(nullptr, &config, device) != MA_SUCCESS) {
		*r_message = kNoDeviceMessage;
		std::free(device);
		device = nullptr;
		return false;
	}
	// The properties are copied into the backend so that get_status can report them without
	// touching the device object, which the device thread creates and frees.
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
	// This has to come before ma_device_start, because callbacks may run from then on and would
	// race with the reset.
	mixer.reset_for_new_device();
	if (ma_device_start(device) != MA_SUCCESS) {
		*r_message = kStartFailedMessage;
		// The device was initialised, so freeing its memory is not enough here: it needs the full
		// close.
		close_device();
		return false;
	}
	device_open = true;
	watchdog.device_lost.store(false, std::memory_order_relaxed);
	return true;
}

// Device thread.
void SteamAudioBackend::close_device() {
	if (device == nullptr) {
		return;
	}
	// The flag must cover the whole uninit, since the stop notification is raised while the device
	// shuts down.
	closing_on_purpose.store(true, std::memory_order_relaxed);
	// Uninit ends miniaudio's use of the object, so the memory may be freed only after it.
	ma_device_uninit(device);
	device_open = false;
	std::free(device);
	device = nullptr;
	closing_on_purpose.store(false, std::memory_order_relaxed);
}

// Device thread: replaces the device thread before it, opens a device, reports the outcome
// through reopen_state, then holds the device until it is told to close it.
void *SteamAudioBackend::device_worker(void *p_request) {
	// The request is owned by this thread once it runs. It carries the handle of the thread before
	// it, so waiting for an old device to close never blocks the script thread.
	DeviceRequest *request = static_cast<DeviceRequest *>(p_request);
	SteamAudioBackend *backend = request->backend;
	// start_device_thread counts this thread before starting it, so 1 means it is alone and 2
	// means an older one is still there.
	if (backend->device_threads_alive.load(std::memory_order_acquire) > 1) {
		backend->close_requested.store(true, std::memory_order_release);
		request->previous.join();
		while (backend->device_threads_alive.load(std::memory_order_acquire) > 1) { // one let go before
			std::this_thread::sleep_for(std::chrono::milliseconds(kDeviceThreadSleepMs));
		}
		// The flag is shared by the device threads. Left set, it would end the holding loop below
		// at once and close the device just opened.
		backend->close_requested.store(false, std::memory_order_relaxed);
	}
	// After the join in the branch above the handle is empty and this does nothing.
	request->previous.join(); // one that ended after a failed opening
	if (request->delay_ms > 0) {
		std::this_thread::sleep_for(std::chrono::milliseconds(request->delay_ms));
	}
	delete request;

	const char *message = nullptr;
	const bool opened = backend->open_device(&message);
	// Result and message are plain fields. They are written before the release store of
	// kReopenDone, so a thread that reads that state with acquire sees them complete.
	backend->reopen_result = opened;
	backend->reopen_message = message;
	backend->reopen_state.store(kReopenDone, std::memory_order_release);
	if (opened) {
		// A thread whose opening failed skips this and ends by itself; its handle still has to be
		// joined later.
		while (!backend->close_requested.load(std::memory_order_acquire)) {
			std::this_thread::sleep_for(std::chrono::milliseconds(kDeviceThreadSleepMs));
		}
		backend->close_device();
	}
	backend->device_threads_alive.fetch_sub(1, std::memory_order_release); // last access to the backend
	return nullptr;
}

// Prepares the shared state, then starts device_worker. False means no thread was started and the
// earlier handle is back in place.
bool SteamAudioBackend::start_device_thread(int32_t p_delay_ms) {
	DeviceRequest *request = new (std::nothrow) DeviceRequest{this, p_delay_ms, {}};
	if (request == nullptr) {
		return false;
	}
	// SteamThread refuses to start while it holds a thread, so the old handle moves into the
	// request first.
	device_thread.hand_to(request->previous);
	reopen_result = false;
	reopen_message = nullptr;
	// Count and state are set before the start, because the new thread reads the count immediately
	// and could finish before this function continues.
	device_threads_alive.fetch_add(1, std::memory_order_relaxed);
	reopen_state.store(kReopenRunning, std::memory_order_release);
	if (!device_thread.start(&SteamAudioBackend::device_worker, request)) {
		// Undoes the steps above: the request was never passed on, so it is still this function's
		// to delete.
		request->previous.hand_to(device_thread);
		delete request;
		device_threads_alive.fetch_sub(1, std::memory_order_relaxed);
		reopen_state.store(kReopenIdle, std::memory_order_release);
		return false;
	}
	return true;
}

bool SteamAudioBackend::open_first_device(const char **r_message) {
	if (!start_device_thread(0)) {
		*r_message = kNoDeviceMessage;
		return false;
	}
	wait_for_reopen(kWaitWithoutLimit);
	// The state goes straight back to idle, so finish_reopen never sees this opening and
	// device_reopens does not count it.
	reopen_state.store(kReopenIdle, std::memory_order_release);
	*r_message = reopen_message;
	reopen_message = nullptr;
	return reopen_result;
}

bool SteamAudioBackend::wait_for_reopen(int p_limit_checks) {
	return wait_until([this] { return reopen_state.load(std::memory_order_acquire) != kReopenRunning; }, p_limit_checks);
}

// Waits for the count to reach 0 before joining, because the join itself has no time limit. On
// false the close request stays set and the handle stays held, so the call can be repeated.
bool SteamAudioBackend::close_device_thread(int p_limit_checks) {
	if (device_threads_alive.load(std::memory_order_acquire) != 0) {
		close_requested.store(true, std::memory_order_release);
		if (!wait_until([this] { return device_threads_alive.load(std::memory_order_acquire) == 0; }, p_limit_checks)) {
			return false;
		}
	}
	device_thread.join();
	close_requested.store(false, std::memory_order_relaxed);
	return true;
}

// Takes one step per call and does not wait for a running reopen. True is returned only by the
// call that collects a successful one.
bool SteamAudioBackend::keep_the_device() {
	if (mixer.context == nullptr || close_pending) {
		return false;
	}
	const int64_t now = steady_now_us();
	const int32_t state = reopen_state.load(std::memory_order_acquire);
	// While a reopen runs, the device fields belong to the device thread, so this returns before
	// reading them.
	if (state == kReopenRunning) {
		return false;
	}
	if (state == kReopenDone) {
		return finish_reopen(now);
	}
	if (device != nullptr && !watchdog.settled(now)) {
		return false; // miniaudio may be moving the device to a new default device
	}
	// The null test must stay first: it keeps ma_device_get_state from being called without a
	// device.
	const bool broken = device == nullptr || watchdog.device_lost.load(std::memory_order_relaxed) ||
			ma_device_get_state(device) != ma_device_state_started;
	if (!watchdog.wants_reopen(broken, mixer.callbacks.load(std::memory_order_relaxed), now)) {
		return false;
	}
	start_device_thread(slow_reopen_ms); // if it cannot start, the spacing delays the next attempt
	return false;
}

bool SteamAudioBackend::finish_reopen(int64_t p_now_us) {
	reopen_state.store(kReopenIdle, std::memory_order_release);
	// After a success the thread lives on and holds the device, so joining it here would block.
	if (!reopen_result) {
		device_thread.join(); // it ended without a device
	}
	// Failed attempts count as well.
	device_reopens++;
	watchdog.reopen_collected(mixer.callbacks.load(std::memory_order_relaxed), p_now_us);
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

// Does nothing unless a settled, open device is there and no reopen is under way. The device is
// stopped but not closed, so keep_the_device finds it in a state other than started.
void SteamAudioBackend::lose_the_device_for_a_probe() {
	if (reopen_state.load(std::memory_order_acquire) != kReopenIdle || close_pending || device == nullptr || !device_open ||
			!watchdog.settled(steady_now_us())) {
		return;
	}
	stopping_for_a_probe.store(true, std::memory_order_relaxed);
	ma_device_stop(device);
	stopping_for_a_probe.store(false, std::memory_order_relaxed);
}

void SteamAudioBackend::slow_reopens_for_a_probe(int32_t p_milliseconds) {
	// device_worker sleeps this long before opening. With 2000, reopen_state stays at
	// kReopenRunning for at least two seconds.
	slow_reopen_ms = p_milliseconds;
}

} // namespace belvarund
