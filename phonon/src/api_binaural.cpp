// Binaural effects: creation, reset, release and the per-block apply.
#include <cmath>
#include <cstring>
#include <new>

#include "objects.h"

using namespace phonon;

namespace phonon {
int effect_fft_size(IPLint32 frame_size);
}

namespace {
// 65536 samples, the same ceiling iplHRTFCreate applies. It also keeps the doubling loop that
// sizes the FFT far from int overflow.
constexpr IPLint32 kLargestFrame = 1 << 16;

// Also cleans up a half-built effect when creation fails. The context pointer and allocator are
// copied out first, because the effect's own memory goes before the last two steps need them. The
// context reference is given back last, as that may destroy the context.
void destroy(IPLBinauralEffect e) {
    IPLContext c = e->context;
    const Allocator alloc = c->alloc;
    e->renderer.release(alloc);
    alloc.release(e->mono);
    alloc.release(e->side);
    e->header.kind = Kind::dead;
    e->~_IPLBinauralEffect_t();
    alloc.release(e);
    release_context(c);
}

// Bad input: whatever output channels exist go silent, and no history survives.
IPLAudioEffectState silence(IPLBinauralEffect e, IPLAudioBuffer* out) {
    if (out && out->data && out->numSamples > 0) {
        // Channels past the second are left as they were, matching the two that a normal block
        // writes.
        const IPLint32 channels = out->numChannels < 2 ? out->numChannels : 2;
        for (IPLint32 ch = 0; ch < channels; ++ch)
            if (out->data[ch]) std::memset(out->data[ch], 0, sizeof(float) * size_t(out->numSamples));
    }
    // With the delay lines cleared there is no tail left, which is what TAILCOMPLETE reports.
    e->renderer.reset();
    return IPL_AUDIOEFFECTSTATE_TAILCOMPLETE;
}

// Larger buffers pass: extra channels or samples are ignored, and only the first `channels`
// pointers have to be non-null.
bool usable(const IPLAudioBuffer* b, IPLint32 channels, IPLint32 frame) {
    if (!b || !b->data || b->numChannels < channels || b->numSamples < frame) return false;
    for (IPLint32 ch = 0; ch < channels; ++ch)
        if (!b->data[ch]) return false;
    return true;
}
}  // namespace

IPLerror IPLCALL iplBinauralEffectCreate(IPLContext context, IPLAudioSettings* audioSettings,
                                         IPLBinauralEffectSettings* effectSettings, IPLBinauralEffect* effect) {
    IPLContext c = live(context);
    if (!c || !audioSettings || !effectSettings || !effect) return IPL_STATUS_FAILURE;
    if (audioSettings->samplingRate <= 0 || audioSettings->frameSize <= 0) return IPL_STATUS_FAILURE;
    if (audioSettings->frameSize > kLargestFrame || !live(effectSettings->hrtf)) return IPL_STATUS_FAILURE;
    const IPLint32 frame = audioSettings->frameSize;
    void* block = c->alloc.allocate(sizeof(_IPLBinauralEffect_t));
    if (!block) return IPL_STATUS_OUTOFMEMORY;
    IPLBinauralEffect e = new (block) _IPLBinauralEffect_t();
    // Retained before the first allocation that can fail, since destroy() reads e->context and
    // drops this reference.
    e->context = retain_context(c);
    e->sampling_rate = audioSettings->samplingRate;
    e->mono = c->alloc.floats(size_t(frame));
    e->side = c->alloc.floats(size_t(frame));
    // The filter length comes from the HRTF given here. Later blocks may use another HRTF,
    // provided its FFT size matches.
    if (!e->mono || !e->side || !e->renderer.init(frame, effectSettings->hrtf->set.taps(), c->alloc)) {
        destroy(e);
        return IPL_STATUS_OUTOFMEMORY;
    }
    // Clears input history and delay lines and forgets the filters, so the first block starts
    // without a crossfade.
    e->renderer.reset();
    e->header.kind = Kind::effect;
    *effect = e;
    return IPL_STATUS_SUCCESS;
}

void IPLCALL iplBinauralEffectRelease(IPLBinauralEffect* effect) {
    if (!effect) return;
    IPLBinauralEffect e = live(*effect);
    *effect = nullptr;
    // acq_rel makes the thread that drops the last reference see the other holders' writes before
    // it destroys the effect.
    if (e && e->header.references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(e);
}

void IPLCALL iplBinauralEffectReset(IPLBinauralEffect effect) {
    if (IPLBinauralEffect e = live(effect)) e->renderer.reset();
}

IPLAudioEffectState IPLCALL iplBinauralEffectApply(IPLBinauralEffect effect, IPLBinauralEffectParams* params,
                                                   IPLAudioBuffer* in, IPLAudioBuffer* out) {
    IPLBinauralEffect e = live(effect);
    // Without an effect the output is not touched; the later failures write silence instead.
    if (!e) return IPL_AUDIOEFFECTSTATE_TAILCOMPLETE;
    const IPLint32 frame = e->renderer.frame_size();
    // Two input channels are mixed; any other count uses channel 0 alone.
    const IPLint32 in_channels = in && in->numChannels == 2 ? 2 : 1;
    if (!params || !usable(in, in_channels, frame) || !usable(out, 2, frame)) return silence(e, out);
    IPLHRTF h = live(params->hrtf);
    // An HRTF made for another frame size has spectra of the wrong length.
    if (!h || h->set.fft_size() != e->renderer.fft_size()) return silence(e, out);
    const IPLVector3 d = params->direction;
    const float blend = params->spatialBlend;
    // A NaN or infinity would spread through the angles and filters into the delay lines and be
    // heard in later blocks.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || !std::isfinite(blend))
        return silence(e, out);
    // A zero vector has no direction to turn into angles.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return silence(e, out);

    FilterTarget target;
    direction_angles(d.x, d.y, d.z, target.azimuth, target.elevation);
    target.bilinear = params->interpolation != IPL_HRTFINTERPOLATION_NEAREST;
    target.spatial_blend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
    target.hrtf = &h->set;

    // The input is copied before any output is written, so in and out may share storage.
    const float* left = in->data[0];
    const float* right = left;
    if (in_channels == 2) {
        const float* a = in->data[0];
        const float* b = in->data[1];
        // Blend 1 gives both ears the average (0.5 and 0.5), blend 0 keeps the channels apart (1
        // and 0), and blend 0.5 weighs them 0.75 and 0.25.
        const float other = 0.5f * target.spatial_blend, own = 1.0f - other;
        for (IPLint32 i = 0; i < frame; ++i) e->mono[i] = own * a[i] + other * b[i];
        left = e->mono;
        // Equal pointers tell render() that the source is mono, which saves the second forward
        // transform.
        right = left;
        if (target.spatial_blend < 1.0f) {
            for (IPLint32 i = 0; i < frame; ++i) e->side[i] = own * b[i] + other * a[i];
            right = e->side;
        }
    }
    e->renderer.render(left, right, target, out->data[0], out->data[1]);

    if (params->peakDelays && caller_at_least(e->context, 4, 1)) {
        const float rate = float(e->sampling_rate);
        // Samples to seconds, using the delay reached at the end of the block: a delay of 10, a
        // peak at 6 and the latency of 8 make 24 samples, or 0.0005 s at 48000 Hz. Silenced blocks
        // leave peakDelays unchanged.
        for (int ear = 0; ear < 2; ++ear)
            params->peakDelays[ear] = (e->renderer.delay(ear) + e->renderer.peak(ear) + float(kDelayLatency)) / rate;
    }
    return IPL_AUDIOEFFECTSTATE_TAILREMAINING;
}
