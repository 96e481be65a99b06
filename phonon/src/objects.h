// The objects behind the runtime's handles. Each starts with a tag so that a handle of the
// wrong kind is refused instead of misread, and counts its references.
#pragma once

#include <atomic>

#include "binaural_renderer.h"
#include "hrtf_set.h"
#include "memory.h"
#include "phonon.h"

namespace phonon {

enum class Kind : unsigned { context = 0x50435458u, hrtf = 0x50485254u, effect = 0x50424e45u, dead = 0u };

struct ObjectHeader {
    Kind kind;
    std::atomic<int> references{1};
};

}  // namespace phonon

struct _IPLContext_t {
    phonon::ObjectHeader header;
    phonon::Allocator alloc;
    IPLLogFunction log = nullptr;
    IPLuint32 caller_version = 0;  // the version the caller was built against
};

struct _IPLHRTF_t {
    phonon::ObjectHeader header;
    IPLContext context;  // holds a reference: the allocator outlives the object
    phonon::HrtfSet set;
    IPLint32 sampling_rate;
    IPLint32 frame_size;
};

struct _IPLBinauralEffect_t {
    phonon::ObjectHeader header;
    IPLContext context;
    phonon::BinauralRenderer renderer;
    IPLint32 sampling_rate;
    float* mono = nullptr;  // frame_size samples: the downmix of two-channel input
    float* side = nullptr;  // frame_size samples: the second ear's mix when spatial blend < 1
};

namespace phonon {

// The object behind a handle, or null if the handle is null or of another kind.
inline IPLContext live(IPLContext c) { return c && c->header.kind == Kind::context ? c : nullptr; }
inline IPLHRTF live(IPLHRTF h) { return h && h->header.kind == Kind::hrtf ? h : nullptr; }
inline IPLBinauralEffect live(IPLBinauralEffect e) { return e && e->header.kind == Kind::effect ? e : nullptr; }

IPLContext retain_context(IPLContext c);
void release_context(IPLContext c);

constexpr IPLuint32 version(unsigned major, unsigned minor) { return (major << 16) | (minor << 8); }
inline bool caller_at_least(IPLContext c, unsigned major, unsigned minor) {
    return (c->caller_version & 0xFFFF00u) >= version(major, minor);
}

}  // namespace phonon
