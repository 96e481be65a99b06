// OpenALBackend's reports. They change nothing and read no OpenAL error state; a missing
// answer from OpenAL becomes a fixed fallback text or number.
#include <AL/al.h>
#include <AL/alext.h>

#include "openal_backend.h"
#include "openal_names.h"
#include "openal_text.h"

namespace belvarund {

namespace {
// From the ALC_SOFT_output_mode extension, newer than the OpenAL headers we build with.
constexpr ALCenum kOutputModeSoft = 0x19AC;

// The null test comes first because is_utf8 reads through the pointer at once.
godot::String text_or(const char *p_text, const char *p_fallback) {
	if (p_text == nullptr) {
		return godot::String(p_fallback);
	}
	return is_utf8(p_text) ? godot::String::utf8(p_text) : godot::String(p_text);
}

// p_before is the answer when OpenAL writes nothing, so a caller picks a value that reads as
// missing: -1 for the HRTF state, 0 for a rate or a count.
ALCint device_integer(ALCdevice *p_device, ALCenum p_what, ALCint p_before) {
	ALCint value = p_before;
	alcGetIntegerv(p_device, p_what, 1, &value);
	return value;
}
} // namespace

// Until initialisation the dictionary holds just initialised, hrtf_requested, hrtf_enabled and
// hrtf_status, so readers must expect the other keys to be absent.
godot::Dictionary OpenALBackend::get_status() const {
	godot::Dictionary status;
	status["initialised"] = is_initialised();
	status["hrtf_requested"] = hrtf_requested;
	if (!is_initialised()) {
		status["hrtf_enabled"] = false;
		status["hrtf_status"] = "not initialised";
		return status;
	}
	status["device"] = text_or(alcGetString(device, ALC_ALL_DEVICES_SPECIFIER), "unknown");
	const ALCint hrtf = device_integer(device, ALC_HRTF_SOFT, 0);
	const ALCint hrtf_state = device_integer(device, ALC_HRTF_STATUS_SOFT, -1);
	status["hrtf_enabled"] = hrtf == 1;
	// Longer words are cut to 39 characters and the terminator.
	char words[40];
	describe_hrtf_status(hrtf_state, words, sizeof(words));
	status["hrtf_status"] = words;
	status["hrtf_name"] = text_or(alcGetString(device, ALC_HRTF_SPECIFIER_SOFT), "none");
	status["mix_rate"] = static_cast<int32_t>(device_integer(device, ALC_FREQUENCY, 0));
	// Both keys are left out when the extension is absent or the mode has no name, so readers must
	// test for them even after initialisation.
	if (alcIsExtensionPresent(device, "ALC_SOFT_output_mode") == ALC_TRUE) {
		const OutputMode mode = describe_output_mode(device_integer(device, kOutputModeSoft, 0));
		if (mode.name != nullptr) {
			status["audio_mix_channels"] = mode.channels;
			status["audio_output_mode"] = mode.name;
		}
	}
	status["audio_backend"] = "openal";
	// Released buffers that a source still holds are not counted; finished sources are, until
	// reap_finished or stop removes them.
	status["buffers"] = static_cast<int32_t>(buffers.size());
	status["sources"] = static_cast<int32_t>(sources.size());
	status["distance_law"] = distance_law;
	status["master_gain_db"] = master_gain_db_value;
	status["efx_available"] = efx_available;
	// Unlike the device queries above, alGetString answers for the current context.
	status["vendor"] = text_or(alGetString(AL_VENDOR), "unknown");
	status["version"] = text_or(alGetString(AL_VERSION), "unknown");
	return status;
}

godot::Array OpenALBackend::get_available_hrtfs() const {
	godot::Array names;
	if (!is_initialised()) {
		return names;
	}
	const LPALCGETSTRINGISOFT get_stringi =
			reinterpret_cast<LPALCGETSTRINGISOFT>(alcGetProcAddress(device, "alcGetStringiSOFT"));
	if (get_stringi == nullptr) {
		return names;
	}
	const ALCint count = device_integer(device, ALC_NUM_HRTF_SPECIFIERS_SOFT, 0);
	for (ALCint i = 0; i < count; ++i) {
		// A name that cannot be had keeps its slot, so array positions stay equal to OpenAL's HRTF
		// indices.
		names.push_back(text_or(get_stringi(device, ALC_HRTF_SPECIFIER_SOFT, i), "?"));
	}
	return names;
}

bool OpenALBackend::is_efx_available() const {
	return efx_available;
}

} // namespace belvarund
