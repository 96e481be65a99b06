/*
 * Binaural subset of the Steam Audio C interface, version 4.8.1.
 *
 * Binary-compatible with the shipped runtime for the calls declared here, so
 * that phonon.dll / libphonon.so can be swapped for the real one without
 * rebuilding its callers. Layout checks at the end of the file fail the build
 * on any target where a record drifts.
 */
#ifndef PHONON_H
#define PHONON_H

#include <stddef.h>
#include "phonon_version.h"

#if defined(_WIN32)
/* On 32-bit Windows the callee removes the arguments from the stack, so caller and library must
   agree on this. On 64-bit Windows the keyword has no effect. */
#define IPLCALL __stdcall
#else
#define IPLCALL
#endif

/* Callers get no dllimport: calls go through the import library's thunks. */
#if defined(STEAMAUDIO_BUILDING_CORE)
#if defined(_WIN32) || defined(_WIN64)
#define IPLAPI __declspec(dllexport)
#else
/* Keeps the entry points exported even when the library is built with hidden symbols by default. */
#define IPLAPI __attribute__((visibility("default")))
#endif
#else
#define IPLAPI
#endif

/* Each handle points to its own incomplete struct. The compiler therefore rejects an IPLHRTF
   passed where an IPLContext is expected, and callers cannot look inside or copy the object. */
#define DECLARE_OPAQUE_HANDLE(x) typedef struct _##x##_t* x

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Scalars ---------------------------------------------------------- */

typedef int IPLint32;
typedef unsigned int IPLuint32;
typedef unsigned char IPLuint8;
typedef float IPLfloat32;
/* Follows the pointer width, 8 bytes on x64 and 4 on Win32, unlike the scalars above, which keep
   their size on both. */
typedef size_t IPLsize;

/* An enum and not the C++ bool, so it takes 4 bytes where bool usually takes 1; the two cannot be
   exchanged in a record or through a pointer. */
typedef enum {
    IPL_FALSE = 0,
    IPL_TRUE = 1
} IPLbool;

/* Success is zero, so a result used directly as a condition is true on failure. Compare with
   IPL_STATUS_SUCCESS. */
typedef enum {
    IPL_STATUS_SUCCESS = 0,
    IPL_STATUS_FAILURE = 1,
    IPL_STATUS_OUTOFMEMORY = 2,
    IPL_STATUS_INITIALIZATION = 3
} IPLerror;

/* ---- Context ---------------------------------------------------------- */

typedef enum {
    IPL_LOGLEVEL_INFO = 0,
    IPL_LOGLEVEL_WARNING = 1,
    IPL_LOGLEVEL_ERROR = 2,
    IPL_LOGLEVEL_DEBUG = 3
} IPLLogLevel;

typedef enum {
    IPL_SIMDLEVEL_SSE2 = 0,
    IPL_SIMDLEVEL_SSE4 = 1,
    IPL_SIMDLEVEL_AVX = 2,
    IPL_SIMDLEVEL_AVX2 = 3,
    IPL_SIMDLEVEL_AVX512 = 4,
    /* Shares the value 0 with SSE2, so one switch cannot have a case for both, and a zeroed
       settings record selects the lowest level on either processor family. */
    IPL_SIMDLEVEL_NEON = IPL_SIMDLEVEL_SSE2
} IPLSIMDLevel;

typedef enum {
    IPL_CONTEXTFLAGS_VALIDATION = 1 << 0,
    /* Not an option to set: its size makes the enum need a 32-bit type, which keeps the flags
       field at 4 bytes. */
    IPL_CONTEXTFLAGS_FORCE_32BIT = 0x7FFFFFFF
} IPLContextFlags;

/* The callbacks carry IPLCALL as well, so functions supplied by the caller must be declared with
   it, or the stack goes wrong on 32-bit Windows. There is no user pointer, so a log handler must
   reach its state some other way. */
typedef void (IPLCALL *IPLLogFunction)(IPLLogLevel level, const char* message);
typedef void* (IPLCALL *IPLAllocateFunction)(IPLsize size, IPLsize alignment);
/* Receives the block alone, without size or alignment, so an allocator that needs them must record
   them itself. */
typedef void (IPLCALL *IPLFreeFunction)(void* memoryBlock);

DECLARE_OPAQUE_HANDLE(IPLContext);

typedef struct {
    /* On x64 four bytes of padding follow, because the callback pointer after it must start at a
       multiple of 8. */
    IPLuint32 version;
    IPLLogFunction logCallback;
    IPLAllocateFunction allocateCallback;
    IPLFreeFunction freeCallback;
    IPLSIMDLevel simdLevel;
    IPLContextFlags flags;
} IPLContextSettings;

IPLAPI IPLerror IPLCALL iplContextCreate(IPLContextSettings* settings, IPLContext* context);
/* Takes the address of the handle, as the other Release calls do, while calls that merely use a
   context take the handle itself. */
IPLAPI void IPLCALL iplContextRelease(IPLContext* context);

/* ---- Geometry --------------------------------------------------------- */

/* Right-handed: +x right, +y up, -z ahead. */
typedef struct {
    IPLfloat32 x;
    IPLfloat32 y;
    /* Ahead is negative, so a source straight in front of the listener lies in direction (0, 0,
       -1). */
    IPLfloat32 z;
} IPLVector3;

/* Vectors are passed and returned by value, so the size and member types of IPLVector3 are part of
   the calling convention and not just of the data layout. */
IPLAPI IPLVector3 IPLCALL iplCalculateRelativeDirection(IPLContext context,
                                                        IPLVector3 sourcePosition,
                                                        IPLVector3 listenerPosition,
                                                        IPLVector3 listenerAhead,
                                                        IPLVector3 listenerUp);

/* ---- Audio buffers ---------------------------------------------------- */

typedef struct {
    IPLint32 samplingRate;
    /* Counted in samples per channel: 1024 at a samplingRate of 48000 is about 21.3 ms of audio. */
    IPLint32 frameSize;
} IPLAudioSettings;

/* Deinterleaved 32-bit float: data[channel][sample]. */
typedef struct {
    IPLint32 numChannels;
    IPLint32 numSamples;
    /* Points to numChannels pointers, each to numSamples floats. With 2 channels of 512 samples,
       the last sample is data[1][511]. */
    IPLfloat32** data;
} IPLAudioBuffer;

IPLAPI IPLerror IPLCALL iplAudioBufferAllocate(IPLContext context, IPLint32 numChannels,
                                               IPLint32 numSamples, IPLAudioBuffer* audioBuffer);
/* Releases what iplAudioBufferAllocate put in the record; pass the same context to both. */
IPLAPI void IPLCALL iplAudioBufferFree(IPLContext context, IPLAudioBuffer* audioBuffer);
/* dst must have room for numChannels * numSamples floats, since its size is not passed. Two
   channels of 512 samples need 1024, laid out as left, right, left, right. */
IPLAPI void IPLCALL iplAudioBufferInterleave(IPLContext context, IPLAudioBuffer* src,
                                             IPLfloat32* dst);

/* ---- HRTF ------------------------------------------------------------- */

typedef enum {
    IPL_HRTFTYPE_DEFAULT = 0,
    IPL_HRTFTYPE_SOFA = 1
} IPLHRTFType;

typedef enum {
    IPL_HRTFNORMTYPE_NONE = 0,
    IPL_HRTFNORMTYPE_RMS = 1
} IPLHRTFNormType;

typedef enum {
    IPL_HRTFINTERPOLATION_NEAREST = 0,
    IPL_HRTFINTERPOLATION_BILINEAR = 1
} IPLHRTFInterpolation;

DECLARE_OPAQUE_HANDLE(IPLHRTF);

typedef struct {
    IPLHRTFType type;
    const char* sofaFileName;
    const IPLuint8* sofaData;
    /* The length must travel with sofaData, which is a bare pointer to binary data and has no
       terminator. */
    int sofaDataSize;
    float volume;
    IPLHRTFNormType normType;
} IPLHRTFSettings;

IPLAPI IPLerror IPLCALL iplHRTFCreate(IPLContext context, IPLAudioSettings* audioSettings,
                                      IPLHRTFSettings* hrtfSettings, IPLHRTF* hrtf);
IPLAPI void IPLCALL iplHRTFRelease(IPLHRTF* hrtf);

/* ---- Binaural effect -------------------------------------------------- */

typedef enum {
    /* The tail state is zero while output remains, so a loop that drains the effect must compare
       by name and not test for nonzero. */
    IPL_AUDIOEFFECTSTATE_TAILREMAINING = 0,
    IPL_AUDIOEFFECTSTATE_TAILCOMPLETE = 1
} IPLAudioEffectState;

DECLARE_OPAQUE_HANDLE(IPLBinauralEffect);

typedef struct {
    IPLHRTF hrtf;
} IPLBinauralEffectSettings;

typedef struct {
    IPLVector3 direction;
    IPLHRTFInterpolation interpolation;
    IPLfloat32 spatialBlend;
    /* The HRTF is given with each apply as well as in IPLBinauralEffectSettings at creation. */
    IPLHRTF hrtf;
    IPLfloat32* peakDelays;
} IPLBinauralEffectParams;

IPLAPI IPLerror IPLCALL iplBinauralEffectCreate(IPLContext context, IPLAudioSettings* audioSettings,
                                                IPLBinauralEffectSettings* effectSettings,
                                                IPLBinauralEffect* effect);
IPLAPI void IPLCALL iplBinauralEffectRelease(IPLBinauralEffect* effect);
IPLAPI void IPLCALL iplBinauralEffectReset(IPLBinauralEffect effect);
/* Takes the effect by value but the parameters and both buffers by address, so those records must
   stay valid for the duration of the call. */
IPLAPI IPLAudioEffectState IPLCALL iplBinauralEffectApply(IPLBinauralEffect effect,
                                                          IPLBinauralEffectParams* params,
                                                          IPLAudioBuffer* in, IPLAudioBuffer* out);

#ifdef __cplusplus
}
#endif

/* ---- Layout checks (x64 = Win64 and Linux64; Win32 = 32-bit x86) ------ */

#if defined(__cplusplus)
#define IPL_LAYOUT_CHECK(cond, msg) static_assert(cond, msg)
#else
/* This spelling needs C11, so a C caller must be compiled for at least that standard. */
#define IPL_LAYOUT_CHECK(cond, msg) _Static_assert(cond, msg)
#endif

/* Enums are members of the records below, and C lets a compiler choose a smaller type for them,
   which would shift every later member. */
IPL_LAYOUT_CHECK(sizeof(IPLerror) == 4 && sizeof(IPLHRTFInterpolation) == 4, "enums are 4 bytes");
IPL_LAYOUT_CHECK(sizeof(IPLVector3) == 12, "IPLVector3 size");
IPL_LAYOUT_CHECK(sizeof(IPLAudioSettings) == 8, "IPLAudioSettings size");
/* These two offsets hold on both targets, because only 4-byte members come before the first
   pointer. */
IPL_LAYOUT_CHECK(offsetof(IPLBinauralEffectParams, interpolation) == 12, "params.interpolation");
IPL_LAYOUT_CHECK(offsetof(IPLBinauralEffectParams, spatialBlend) == 16, "params.spatialBlend");

#if defined(_WIN64) || defined(__x86_64__)
/* Version and padding take 8 bytes, three pointers 24 and two enums 8, which makes 40. */
IPL_LAYOUT_CHECK(sizeof(IPLContextSettings) == 40, "IPLContextSettings size (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLContextSettings, logCallback) == 8, "logCallback (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLContextSettings, simdLevel) == 32, "simdLevel (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLContextSettings, flags) == 36, "flags (x64)");
/* The type and its padding take 8, two pointers 16 and three 4-byte members 12; the 36 bytes are
   rounded up to 40 for pointer alignment. */
IPL_LAYOUT_CHECK(sizeof(IPLHRTFSettings) == 40, "IPLHRTFSettings size (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, sofaData) == 16, "sofaData (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, sofaDataSize) == 24, "sofaDataSize (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, volume) == 28, "volume (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, normType) == 32, "normType (x64)");
IPL_LAYOUT_CHECK(sizeof(IPLBinauralEffectSettings) == 8, "IPLBinauralEffectSettings size (x64)");
IPL_LAYOUT_CHECK(sizeof(IPLBinauralEffectParams) == 40, "IPLBinauralEffectParams size (x64)");
/* Direction, interpolation and blend end at 20, so 4 bytes of padding put the pointer at 24. */
IPL_LAYOUT_CHECK(offsetof(IPLBinauralEffectParams, hrtf) == 24, "params.hrtf (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLBinauralEffectParams, peakDelays) == 32, "params.peakDelays (x64)");
IPL_LAYOUT_CHECK(sizeof(IPLAudioBuffer) == 16, "IPLAudioBuffer size (x64)");
IPL_LAYOUT_CHECK(offsetof(IPLAudioBuffer, data) == 8, "IPLAudioBuffer.data (x64)");
#elif defined(_WIN32) && defined(__i386__) || defined(_M_IX86)
/* With 4-byte pointers the padding disappears: six members of 4 bytes make 24. */
IPL_LAYOUT_CHECK(sizeof(IPLContextSettings) == 24, "IPLContextSettings size (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLContextSettings, logCallback) == 4, "logCallback (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLContextSettings, simdLevel) == 16, "simdLevel (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLContextSettings, flags) == 20, "flags (Win32)");
IPL_LAYOUT_CHECK(sizeof(IPLHRTFSettings) == 24, "IPLHRTFSettings size (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, sofaData) == 8, "sofaData (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, sofaDataSize) == 12, "sofaDataSize (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, volume) == 16, "volume (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLHRTFSettings, normType) == 20, "normType (Win32)");
IPL_LAYOUT_CHECK(sizeof(IPLBinauralEffectSettings) == 4, "IPLBinauralEffectSettings size (Win32)");
/* The vector takes 12 bytes and the four members after it 16, which makes 28. */
IPL_LAYOUT_CHECK(sizeof(IPLBinauralEffectParams) == 28, "IPLBinauralEffectParams size (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLBinauralEffectParams, hrtf) == 20, "params.hrtf (Win32)");
IPL_LAYOUT_CHECK(offsetof(IPLBinauralEffectParams, peakDelays) == 24, "params.peakDelays (Win32)");
IPL_LAYOUT_CHECK(sizeof(IPLAudioBuffer) == 12, "IPLAudioBuffer size (Win32)");
/* The same offset as on x64, since the two counts before it already fill 8 bytes; only the
   pointer's own size differs. */
IPL_LAYOUT_CHECK(offsetof(IPLAudioBuffer, data) == 8, "IPLAudioBuffer.data (Win32)");
#else
#error "phonon.h: layouts are checked for x86-64 and 32-bit Windows x86 only"
#endif

#undef IPL_LAYOUT_CHECK

#endif /* PHONON_H */
