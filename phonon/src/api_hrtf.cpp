// HRTF objects: the compiled-in KEMAR set at 48000 Hz, spectra sized for the frame size.
#include <cmath>
#include <new>

#include "hrtf_table.h"
#include "objects.h"

using namespace phonon;

namespace {
// Gains at or below -90 dB give silence.
constexpr float kSilentGain = 3.2e-5f;
constexpr IPLint32 kLargestFrame = 1 << 16;

// Smallest power of two, from 32 up, that holds a full linear convolution of one block.
// BinauralRenderer::init repeats this rule; the two must agree, or iplBinauralEffectApply finds
// different FFT sizes and outputs silence.
int fft_size_for(IPLint32 frame_size) {
    int n = 32;
    while (n < frame_size + table::kTaps - 1) n <<= 1;
    return n;
}
}  // namespace

namespace phonon {
int effect_fft_size(IPLint32 frame_size) { return fft_size_for(frame_size); }
}  // namespace phonon

IPLerror IPLCALL iplHRTFCreate(IPLContext context, IPLAudioSettings* audioSettings, IPLHRTFSettings* hrtfSettings,
                               IPLHRTF* hrtf) {
    IPLContext c = live(context);
    if (!c || !audioSettings || !hrtfSettings || !hrtf) return IPL_STATUS_FAILURE;
    if (audioSettings->samplingRate <= 0 || audioSettings->frameSize <= 0) return IPL_STATUS_FAILURE;
    if (audioSettings->frameSize > kLargestFrame) return IPL_STATUS_FAILURE;
    // Fields are read according to the version the caller declared: volume from 4.2 on, normType
    // from 4.3 on. Older callers get gain 1 and no RMS normalisation.
    const bool v42 = caller_at_least(c, 4, 2), v43 = caller_at_least(c, 4, 3);
    if (hrtfSettings->type == IPL_HRTFTYPE_SOFA) {
        // Only the built-in set is carried; SOFA input is refused as unreadable.
        const bool has_data = v42 && hrtfSettings->sofaData && hrtfSettings->sofaDataSize > 0;
        // A file name is refused even when data comes with it. Missing data is a bad argument,
        // while complete data gets the initialization error below.
        if (hrtfSettings->sofaFileName || !has_data) return IPL_STATUS_FAILURE;
        return IPL_STATUS_INITIALIZATION;
    }
    if (hrtfSettings->type != IPL_HRTFTYPE_DEFAULT) return IPL_STATUS_FAILURE;
    // The table is not resampled, so its own rate is the only one accepted.
    if (audioSettings->samplingRate != table::kSampleRate) return IPL_STATUS_INITIALIZATION;
    float gain = 1.0f;
    if (v42) {
        gain = hrtfSettings->volume;
        if (!std::isfinite(gain)) return IPL_STATUS_FAILURE;
        // Negative volumes end up here too and become silence rather than inverted phase.
        if (gain <= kSilentGain) gain = 0.0f;
    }
    const bool rms = v43 && hrtfSettings->normType == IPL_HRTFNORMTYPE_RMS;

    void* block = c->alloc.allocate(sizeof(_IPLHRTF_t));
    if (!block) return IPL_STATUS_OUTOFMEMORY;
    IPLHRTF h = new (block) _IPLHRTF_t();
    if (!h->set.init(fft_size_for(audioSettings->frameSize), gain, rms, c->alloc)) {
        // The context has not been retained yet, so only the object and its memory are undone.
        h->~_IPLHRTF_t();
        c->alloc.release(block);
        return IPL_STATUS_OUTOFMEMORY;
    }
    h->header.kind = Kind::hrtf;
    h->context = retain_context(c);
    h->sampling_rate = audioSettings->samplingRate;
    h->frame_size = audioSettings->frameSize;
    *hrtf = h;
    return IPL_STATUS_SUCCESS;
}

void IPLCALL iplHRTFRelease(IPLHRTF* hrtf) {
    if (!hrtf) return;
    IPLHRTF h = live(*hrtf);
    *hrtf = nullptr;
    if (!h || h->header.references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Context and allocator are read before the HRTF's memory goes; the context reference is
    // dropped last because it may be the final one.
    IPLContext c = h->context;
    const Allocator alloc = c->alloc;
    h->set.release(alloc);
    h->header.kind = Kind::dead;
    h->~_IPLHRTF_t();
    alloc.release(h);
    release_context(c);
}
