#pragma once
// A mixer with real runtime objects (our phonon) and no device: the render functions are
// called directly with a clock the test chooses.
#include <cstdint>
#include <memory>
#include <vector>

#include "phonon.h"
#include "steam_mixer.h"
#include "steam_samples.h"

namespace belvarund_test {

class MixerRig {
public:
	MixerRig() : mixer(new belvarund::SteamMixer) {
		IPLContextSettings settings = {};
		settings.version = STEAMAUDIO_VERSION;
		iplContextCreate(&settings, &mixer->context);
		IPLAudioSettings audio = {48000, 256};
		IPLHRTFSettings hrtf = {};
		hrtf.type = IPL_HRTFTYPE_DEFAULT;
		hrtf.volume = 1.0f;
		iplHRTFCreate(mixer->context, &audio, &hrtf, &mixer->hrtf);
		for (belvarund::Voice &voice : mixer->voices) {
			IPLBinauralEffectSettings effect = {mixer->hrtf};
			iplBinauralEffectCreate(mixer->context, &audio, &effect, &voice.effect);
		}
		iplAudioBufferAllocate(mixer->context, 1, 256, &mixer->mono_in);
		iplAudioBufferAllocate(mixer->context, 2, 256, &mixer->binaural_out);
		iplAudioBufferAllocate(mixer->context, 2, 256, &mixer->mix);
	}
	~MixerRig() {
		for (belvarund::Voice &voice : mixer->voices) {
			iplBinauralEffectRelease(&voice.effect);
		}
		iplAudioBufferFree(mixer->context, &mixer->mono_in);
		iplAudioBufferFree(mixer->context, &mixer->binaural_out);
		iplAudioBufferFree(mixer->context, &mixer->mix);
		iplHRTFRelease(&mixer->hrtf);
		iplContextRelease(&mixer->context);
	}
	bool ready() const {
		return mixer->context && mixer->hrtf && mixer->mix.data && mixer->mono_in.data && mixer->binaural_out.data &&
				mixer->voices[31].effect;
	}

	// Starts slot p_slot on p_samples as play does: filled, published, then playing.
	belvarund::Voice &start(int p_slot, const belvarund::SampleArray &p_samples, float p_gain, bool p_looping = false,
			double p_rate = 1.0) {
		belvarund::Voice &voice = mixer->voices[p_slot];
		voice.samples = &p_samples;
		voice.cursor = 0.0;
		voice.looping = p_looping;
		voice.rate.store(p_rate);
		belvarund::VoiceParams params;
		params.gain = p_gain;
		voice.publish(params);
		voice.state.store(belvarund::kVoicePlaying, std::memory_order_release);
		return voice;
	}

	std::unique_ptr<belvarund::SteamMixer> mixer;
};

// n samples of a steady tone (or whatever p_value gives per index).
template <class F>
void fill(belvarund::SampleArray &r_samples, size_t p_count, F p_value) {
	r_samples.allocate_zeroed(p_count);
	for (size_t i = 0; i < p_count; i++) {
		r_samples.data[i] = p_value(i);
	}
}

} // namespace belvarund_test
