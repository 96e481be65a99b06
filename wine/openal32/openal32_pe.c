/* The Windows half of our Wine-side OpenAL32.dll. Each export packs its arguments into a
 * record and has Wine run it in the Unix half (openal32.so) on this machine's OpenAL Soft.
 * Without the Unix half every call answers 0 or null: no device opens. */
#define AL_LIBTYPE_STATIC /* we define these functions; we do not import them */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <stdint.h>
#include <string.h>
#include <windows.h>

#include "openal32_calls.h"

typedef LONG wine_status;
typedef wine_status(WINAPI *unix_call_fn)(uint64_t handle, unsigned int code, void *params);
typedef wine_status(WINAPI *query_memory_fn)(HANDLE process, void *address, int what, void *out, SIZE_T size, SIZE_T *written);

enum { kMemoryWineUnixFuncs = 1000 }; /* NtQueryVirtualMemory: the handle of a builtin's Unix half */

static uint64_t unix_half;
static unix_call_fn unix_call;

static void find_unix_half(HMODULE self) {
	HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
	query_memory_fn query = (query_memory_fn)(void *)GetProcAddress(ntdll, "NtQueryVirtualMemory");
	unix_call_fn call = (unix_call_fn)(void *)GetProcAddress(ntdll, "__wine_unix_call");
	if (query == NULL || call == NULL) {
		return; /* not Wine */
	}
	if (query((HANDLE)-1, self, kMemoryWineUnixFuncs, &unix_half, sizeof(unix_half), NULL) == 0) {
		unix_call = call;
	}
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void *reserved) {
	(void)reserved;
	if (reason == DLL_PROCESS_ATTACH) {
		DisableThreadLibraryCalls(instance);
		find_unix_half(instance);
	}
	return TRUE;
}

static void forward(enum openal32_call code, void *params) {
	if (unix_call != NULL) {
		unix_call(unix_half, (unsigned int)code, params);
	}
}

static const ALCchar *ALC_APIENTRY our_alcGetStringiSOFT(ALCdevice *device, ALCenum param, ALCsizei index);
#define alcGetStringiSOFT our_alcGetStringiSOFT
#define alcGetProcAddress unix_alcGetProcAddress
#define R0(n, r) r AL_APIENTRY n(void) { struct n##_params p = {0}; forward(call_##n, &p); return p.result; }
#define R1(n, r, a) r AL_APIENTRY n(a a1) { struct n##_params p = {a1, 0}; forward(call_##n, &p); return p.result; }
#define R2(n, r, a, b) r AL_APIENTRY n(a a1, b a2) { struct n##_params p = {a1, a2, 0}; forward(call_##n, &p); return p.result; }
#define R3(n, r, a, b, c) r AL_APIENTRY n(a a1, b a2, c a3) { struct n##_params p = {a1, a2, a3, 0}; forward(call_##n, &p); return p.result; }
#define V1(n, a) void AL_APIENTRY n(a a1) { struct n##_params p = {a1}; forward(call_##n, &p); }
#define V2(n, a, b) void AL_APIENTRY n(a a1, b a2) { struct n##_params p = {a1, a2}; forward(call_##n, &p); }
#define V3(n, a, b, c) void AL_APIENTRY n(a a1, b a2, c a3) { struct n##_params p = {a1, a2, a3}; forward(call_##n, &p); }
#define V4(n, a, b, c, d) void AL_APIENTRY n(a a1, b a2, c a3, d a4) { struct n##_params p = {a1, a2, a3, a4}; forward(call_##n, &p); }
#define V5(n, a, b, c, d, e) void AL_APIENTRY n(a a1, b a2, c a3, d a4, e a5) { struct n##_params p = {a1, a2, a3, a4, a5}; forward(call_##n, &p); }
OPENAL32_CALLS
#include "openal32_undef.h"
#undef alcGetProcAddress
#undef alcGetStringiSOFT

/* OpenAL Soft's answer is a Unix function, which Windows code cannot call: hand out our own
 * forwarder of the same name instead, when the library has that function. */
ALC_API void *ALC_APIENTRY alcGetProcAddress(ALCdevice *device, const ALCchar *funcname) {
	static const struct {
		const char *name;
		void *function;
	} ours[] = {
		{"alcGetStringiSOFT", (void *)our_alcGetStringiSOFT},
	};
	if (funcname == NULL || unix_alcGetProcAddress(device, funcname) == NULL) {
		return NULL;
	}
	for (size_t i = 0; i < sizeof(ours) / sizeof(ours[0]); ++i) {
		if (strcmp(funcname, ours[i].name) == 0) {
			return ours[i].function;
		}
	}
	return NULL;
}
