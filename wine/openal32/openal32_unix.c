/* The Unix half of our Wine-side OpenAL32.dll: Wine loads it beside the Windows half and runs
 * each call record on this machine's OpenAL Soft (libopenal.so.1). */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <stddef.h>

#include "openal32_calls.h"

typedef int wine_status; /* NTSTATUS: 0 is success */
typedef wine_status (*unix_entry)(void *params);

static const ALCchar *real_alcGetStringiSOFT(ALCdevice *device, ALCenum param, ALCsizei index) {
	/* Looked up per device, as OpenAL asks extension functions to be. */
	LPALCGETSTRINGISOFT get = (LPALCGETSTRINGISOFT)alcGetProcAddress(device, "alcGetStringiSOFT");
	return get != NULL ? get(device, param, index) : NULL;
}

#define alcGetStringiSOFT real_alcGetStringiSOFT
#define R0(n, r) static wine_status run_##n(void *v) { struct n##_params *p = v; p->result = n(); return 0; }
#define R1(n, r, a) static wine_status run_##n(void *v) { struct n##_params *p = v; p->result = n(p->a1); return 0; }
#define R2(n, r, a, b) static wine_status run_##n(void *v) { struct n##_params *p = v; p->result = n(p->a1, p->a2); return 0; }
#define R3(n, r, a, b, c) static wine_status run_##n(void *v) { struct n##_params *p = v; p->result = n(p->a1, p->a2, p->a3); return 0; }
#define V1(n, a) static wine_status run_##n(void *v) { struct n##_params *p = v; n(p->a1); return 0; }
#define V2(n, a, b) static wine_status run_##n(void *v) { struct n##_params *p = v; n(p->a1, p->a2); return 0; }
#define V3(n, a, b, c) static wine_status run_##n(void *v) { struct n##_params *p = v; n(p->a1, p->a2, p->a3); return 0; }
#define V4(n, a, b, c, d) static wine_status run_##n(void *v) { struct n##_params *p = v; n(p->a1, p->a2, p->a3, p->a4); return 0; }
#define V5(n, a, b, c, d, e) static wine_status run_##n(void *v) { struct n##_params *p = v; n(p->a1, p->a2, p->a3, p->a4, p->a5); return 0; }
OPENAL32_CALLS
#include "openal32_undef.h"
#undef alcGetStringiSOFT

#define R0(n, r) run_##n,
#define R1(n, r, a) run_##n,
#define R2(n, r, a, b) run_##n,
#define R3(n, r, a, b, c) run_##n,
#define V1(n, a) run_##n,
#define V2(n, a, b) run_##n,
#define V3(n, a, b, c) run_##n,
#define V4(n, a, b, c, d) run_##n,
#define V5(n, a, b, c, d, e) run_##n,
/* Wine finds the Unix half's calls under this name. */
__attribute__((visibility("default"))) const unix_entry __wine_unix_call_funcs[] = { OPENAL32_CALLS };
#include "openal32_undef.h"
