// Context, audio buffers and the relative direction.
#include <cmath>
#include <cstdint>
#include <new>

#include "objects.h"

using namespace phonon;

namespace {
const Allocator kPlatform{};
}

namespace phonon {

// Relaxed order is enough, because the caller already holds a reference or a live handle and
// nothing is published by the count itself.
IPLContext retain_context(IPLContext c) {
    c->header.references.fetch_add(1, std::memory_order_relaxed);
    return c;
}

void release_context(IPLContext c) {
    if (c->header.references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The allocator is stored inside the block about to be freed, so a copy has to do the freeing.
    const Allocator alloc = c->alloc;
    c->header.kind = Kind::dead;
    c->~_IPLContext_t();
    alloc.release(c);
}

}  // namespace phonon

IPLerror IPLCALL iplContextCreate(IPLContextSettings* settings, IPLContext* context) {
    if (!settings || !context) return IPL_STATUS_FAILURE;
    const IPLuint32 v = settings->version;
    const unsigned major = (v >> 16) & 0xFF, minor = (v >> 8) & 0xFF;
    // The major number must match and the minor may not be newer than this runtime's; the patch is
    // ignored. With 4.8.1 here, 0x00040300 (4.3.0) is accepted and 0x00040900 (4.9.0) is refused.
    if (major != STEAMAUDIO_VERSION_MAJOR || minor > STEAMAUDIO_VERSION_MINOR) return IPL_STATUS_FAILURE;
    Allocator alloc;
    // A custom allocator needs both halves; otherwise the platform's is used for both.
    if (settings->allocateCallback && settings->freeCallback) {
        alloc.allocate_fn = settings->allocateCallback;
        alloc.free_fn = settings->freeCallback;
    }
    // The context itself comes from the chosen allocator, which is then stored in it so that
    // release_context() frees the block with the matching function.
    void* block = alloc.allocate(sizeof(_IPLContext_t));
    if (!block) return IPL_STATUS_OUTOFMEMORY;
    IPLContext c = new (block) _IPLContext_t();
    c->header.kind = Kind::context;
    c->alloc = alloc;
    c->log = settings->logCallback;
    c->caller_version = v;
    *context = c;
    return IPL_STATUS_SUCCESS;
}

// Drops the caller's reference only. Effects and HRTFs hold their own, so the context lives until
// the last of them is released. The handle is cleared either way.
void IPLCALL iplContextRelease(IPLContext* context) {
    if (!context) return;
    if (IPLContext c = live(*context)) release_context(c);
    *context = nullptr;
}

IPLerror IPLCALL iplAudioBufferAllocate(IPLContext context, IPLint32 numChannels, IPLint32 numSamples,
                                        IPLAudioBuffer* audioBuffer) {
    IPLContext c = live(context);
    if (!c || !audioBuffer || numChannels <= 0 || numSamples <= 0) return IPL_STATUS_FAILURE;
    // One block: the channel pointers, then the channels back to back.
    const uint64_t bytes = uint64_t(numChannels) * sizeof(IPLfloat32*) +
                           uint64_t(numChannels) * uint64_t(numSamples) * sizeof(IPLfloat32);
    // The sum is formed in 64 bits, where even the largest int32 counts fit with 8-byte pointers,
    // so the comparison sees the true size. Two channels of 1024 samples need 2 * 8 + 2 * 1024 * 4
    // = 8208 bytes.
    if (bytes > uint64_t(SIZE_MAX) / 2) return IPL_STATUS_OUTOFMEMORY;
    void* block = c->alloc.allocate(size_t(bytes));
    if (!block) return IPL_STATUS_OUTOFMEMORY;
    IPLfloat32** channels = static_cast<IPLfloat32**>(block);
    IPLfloat32* samples = reinterpret_cast<IPLfloat32*>(channels + numChannels);
    // Channel ch starts ch * numSamples floats into the sample area; with 1024 samples, channel 1
    // begins at float 1024.
    for (IPLint32 ch = 0; ch < numChannels; ++ch) channels[ch] = samples + size_t(ch) * size_t(numSamples);
    audioBuffer->numChannels = numChannels;
    audioBuffer->numSamples = numSamples;
    audioBuffer->data = channels;
    return IPL_STATUS_SUCCESS;
}

void IPLCALL iplAudioBufferFree(IPLContext context, IPLAudioBuffer* audioBuffer) {
    IPLContext c = live(context);
    if (!c || !audioBuffer) return;
    // Freeing the pointer table frees the samples too, as both are one block. The buffer must
    // therefore come from iplAudioBufferAllocate with a context that uses the same allocator. The
    // counts in the struct stay as they were.
    c->alloc.release(audioBuffer->data);
    audioBuffer->data = nullptr;
}

void IPLCALL iplAudioBufferInterleave(IPLContext context, IPLAudioBuffer* src, IPLfloat32* dst) {
    if (!live(context) || !src || !dst || !src->data) return;
    const IPLint32 channels = src->numChannels, samples = src->numSamples;
    // All channels are checked before the first write, so a missing one leaves dst untouched. dst
    // needs room for channels * samples floats; in stereo, sample 3 of channel 1 goes to dst[7].
    for (IPLint32 ch = 0; ch < channels; ++ch)
        if (!src->data[ch]) return;
    for (IPLint32 i = 0; i < samples; ++i)
        for (IPLint32 ch = 0; ch < channels; ++ch) dst[size_t(i) * size_t(channels) + size_t(ch)] = src->data[ch][i];
}

// Projects the unit vector from listener to source onto the listener's right, up and backward
// axes. With ahead (0, 0, -1) and up (0, 1, 0), right is (1, 0, 0), and a source two units in
// front gives (0, 0, -1).
IPLVector3 IPLCALL iplCalculateRelativeDirection(IPLContext context, IPLVector3 sourcePosition,
                                                 IPLVector3 listenerPosition, IPLVector3 listenerAhead,
                                                 IPLVector3 listenerUp) {
    IPLVector3 r{0.0f, 0.0f, 0.0f};
    // The zero vector returned here makes iplBinauralEffectApply output silence.
    if (!live(context)) return r;
    float dx = sourcePosition.x - listenerPosition.x;
    float dy = sourcePosition.y - listenerPosition.y;
    float dz = sourcePosition.z - listenerPosition.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Also keeps the divisions below away from a zero or tiny distance.
    if (distance <= 1e-5f) return IPLVector3{0.0f, 1.0f, 0.0f};  // at the listener: straight up
    dx /= distance;
    dy /= distance;
    dz /= distance;
    const IPLVector3& a = listenerAhead;
    const IPLVector3& u = listenerUp;
    // Right = ahead x up, normalised; zero when ahead and up are parallel.
    float rx = a.y * u.z - a.z * u.y, ry = a.z * u.x - a.x * u.z, rz = a.x * u.y - a.y * u.x;
    const float rl = std::sqrt(rx * rx + ry * ry + rz * rz);
    if (rl > 0.0f) {
        rx /= rl;
        ry /= rl;
        rz /= rl;
    } else {
        rx = ry = rz = 0.0f;
    }
    // Ahead and up are used as passed, so the result has unit length only if they are
    // perpendicular unit vectors.
    r.x = dx * rx + dy * ry + dz * rz;
    r.y = dx * u.x + dy * u.y + dz * u.z;
    r.z = -(dx * a.x + dy * a.y + dz * a.z);
    return r;
}
