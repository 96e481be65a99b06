/* The calls that our Wine-side OpenAL32.dll carries from Windows code to this machine's
 * OpenAL Soft, one record per call. Shared by the Windows half and the Unix half, so both
 * agree on every record: only 32-bit values and pointers, laid out alike by both compilers.
 *
 * R<n>(name, result, argument types...) for calls with a result, V<n>(...) for those without.
 * The list is the module-definition file's, plus alcGetStringiSOFT (handed out through
 * alcGetProcAddress). */
#ifndef BELVARUND_OPENAL32_CALLS_H
#define BELVARUND_OPENAL32_CALLS_H

#define OPENAL32_CALLS                                                                       \
	R1(alcOpenDevice, ALCdevice *, const ALCchar *)                                          \
	R1(alcCloseDevice, ALCboolean, ALCdevice *)                                              \
	R2(alcCreateContext, ALCcontext *, ALCdevice *, const ALCint *)                          \
	V1(alcDestroyContext, ALCcontext *)                                                      \
	R1(alcMakeContextCurrent, ALCboolean, ALCcontext *)                                      \
	R2(alcIsExtensionPresent, ALCboolean, ALCdevice *, const ALCchar *)                      \
	R2(alcGetString, const ALCchar *, ALCdevice *, ALCenum)                                  \
	V4(alcGetIntegerv, ALCdevice *, ALCenum, ALCsizei, ALCint *)                             \
	R2(alcGetProcAddress, void *, ALCdevice *, const ALCchar *)                              \
	R3(alcGetStringiSOFT, const ALCchar *, ALCdevice *, ALCenum, ALCsizei)                   \
	R0(alGetError, ALenum)                                                                   \
	V1(alDistanceModel, ALenum)                                                              \
	R1(alGetString, const ALchar *, ALenum)                                                  \
	V2(alGenBuffers, ALsizei, ALuint *)                                                      \
	V2(alDeleteBuffers, ALsizei, const ALuint *)                                             \
	V5(alBufferData, ALuint, ALenum, const ALvoid *, ALsizei, ALsizei)                       \
	V2(alGenSources, ALsizei, ALuint *)                                                      \
	V2(alDeleteSources, ALsizei, const ALuint *)                                             \
	V3(alSourcei, ALuint, ALenum, ALint)                                                     \
	V3(alSourcef, ALuint, ALenum, ALfloat)                                                   \
	V5(alSource3f, ALuint, ALenum, ALfloat, ALfloat, ALfloat)                                \
	V3(alGetSourcei, ALuint, ALenum, ALint *)                                                \
	V1(alSourcePlay, ALuint)                                                                 \
	V1(alSourceStop, ALuint)                                                                 \
	V2(alSourceStopv, ALsizei, const ALuint *)                                               \
	V4(alListener3f, ALenum, ALfloat, ALfloat, ALfloat)                                      \
	V2(alListenerfv, ALenum, const ALfloat *)

/* Call numbers: the index into the Unix half's __wine_unix_call_funcs. */
#define R0(n, r) call_##n,
#define R1(n, r, a) call_##n,
#define R2(n, r, a, b) call_##n,
#define R3(n, r, a, b, c) call_##n,
#define V1(n, a) call_##n,
#define V2(n, a, b) call_##n,
#define V3(n, a, b, c) call_##n,
#define V4(n, a, b, c, d) call_##n,
#define V5(n, a, b, c, d, e) call_##n,
enum openal32_call { OPENAL32_CALLS openal32_call_count };
#include "openal32_undef.h"

/* One record per call: the arguments in order, then the result. */
#define R0(n, r) struct n##_params { r result; };
#define R1(n, r, a) struct n##_params { a a1; r result; };
#define R2(n, r, a, b) struct n##_params { a a1; b a2; r result; };
#define R3(n, r, a, b, c) struct n##_params { a a1; b a2; c a3; r result; };
#define V1(n, a) struct n##_params { a a1; };
#define V2(n, a, b) struct n##_params { a a1; b a2; };
#define V3(n, a, b, c) struct n##_params { a a1; b a2; c a3; };
#define V4(n, a, b, c, d) struct n##_params { a a1; b a2; c a3; d a4; };
#define V5(n, a, b, c, d, e) struct n##_params { a a1; b a2; c a3; d a4; e a5; };
OPENAL32_CALLS
#include "openal32_undef.h"

#endif
