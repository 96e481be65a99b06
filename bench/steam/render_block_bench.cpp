// Cost of one 256-frame block on the audio thread. Its real-time budget is 256 / 48000 s =
// 5333 us; the goal for 32 voices is 6 % of it (320 us), limiter included.
#include <benchmark/benchmark.h>

#include <cmath>

#include "phonon.h"
#include "steam_mixer.h"
#include "steam_samples.h"

namespace {

// Fills in a mixer's context, HRTF, buffers and voices directly, so render_block() can run without
// an audio device. The first p_voices slots play; the others stay idle.
class Rig {
public:
	explicit Rig(int p_voices) {
		IPLContextSettings settings = {};
		settings.version = STEAMAUDIO_VERSION;
		iplContextCreate(&settings, &mixer.context);
		IPLAudioSettings audio = {48000, 256};
		IPLHRTFSettings hrtf = {};
		hrtf.type = IPL_HRTFTYPE_DEFAULT;
		hrtf.volume = 1.0f;
		iplHRTFCreate(mixer.context, &audio, &hrtf, &mixer.hrtf);
		iplAudioBufferAllocate(mixer.context, 1, 256, &mixer.mono_in);
		iplAudioBufferAllocate(mixer.context, 2, 256, &mixer.binaural_out);
		iplAudioBufferAllocate(mixer.context, 2, 256, &mixer.mix);
		sound.allocate_zeroed(48000);
		for (size_t i = 0; i < sound.count; i++) {
			sound.data[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
		}
		// Idle slots get an effect too, since the destructor releases one for each slot.
		for (int v = 0; v < belvarund::kSteamVoiceCount; v++) {
			belvarund::Voice &voice = mixer.voices[v];
			IPLBinauralEffectSettings effect = {mixer.hrtf};
			iplBinauralEffectCreate(mixer.context, &audio, &effect, &voice.effect);
			if (v >= p_voices) {
				continue;
			}
			voice.samples = &sound;
			voice.looping = true;
			// Voice 0 plays at rate 1.0 and voice 31 at 1.31, so the voices read the shared sound
			// at different positions.
			voice.rate.store(1.0 + 0.01 * v);
			belvarund::VoiceParams params;
			const float angle = 0.19f * static_cast<float>(v);
			params.direction = IPLVector3{std::sin(angle), 0.1f, -std::cos(angle)};
			params.gain = 0.5f;
			voice.publish(params);
			// Set last, once the samples, rate and parameters are in place, so a voice marked as
			// playing is complete.
			voice.state.store(belvarund::kVoicePlaying);
		}
	}
	// Releases what depends on the context first and the context itself last.
	~Rig() {
		for (belvarund::Voice &voice : mixer.voices) {
			iplBinauralEffectRelease(&voice.effect);
		}
		iplAudioBufferFree(mixer.context, &mixer.mono_in);
		iplAudioBufferFree(mixer.context, &mixer.binaural_out);
		iplAudioBufferFree(mixer.context, &mixer.mix);
		iplHRTFRelease(&mixer.hrtf);
		iplContextRelease(&mixer.context);
	}
	belvarund::SteamMixer mixer;
	// The playing voices hold a pointer to this array, so it must stay in place while blocks are
	// rendered.
	belvarund::SampleArray sound;
};

void BM_RenderBlock(benchmark::State &p_state) {
	Rig rig(static_cast<int>(p_state.range(0)));
	for (auto _ : p_state) {
		rig.mixer.render_block();
		benchmark::DoNotOptimize(rig.mixer.block);
	}
}
// Zero voices shows the fixed cost of a block. Subtracting it from the other two rows gives the
// cost of the voices.
BENCHMARK(BM_RenderBlock)->Arg(32)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The limiter, clipping and meters alone, on a loud block.
void BM_FinishBlock(benchmark::State &p_state) {
	Rig rig(0);
	for (auto _ : p_state) {
		// The block is refilled outside the timed part, so each pass starts from the same loud
		// input and not from the previous pass's output.
		p_state.PauseTiming();
		// 256 frames of two channels make 512 values, with peaks near 1.5, well above full scale.
		for (uint32_t k = 0; k < 512; k++) {
			rig.mixer.block[k] = 1.5f * std::sin(0.1f * static_cast<float>(k));
		}
		p_state.ResumeTiming();
		rig.mixer.finish_block();
		benchmark::DoNotOptimize(rig.mixer.block);
	}
}
BENCHMARK(BM_FinishBlock)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
