#pragma once
// Natively the test shares the library's OpenAL Soft (one libopenal.so.1 per process) and
// its current context, so it can read back what the backend set on a source. Under Wine the
// library's OpenAL is reached only through its own imports, and these reads are skipped.
#include <cstdint>

namespace openal_test {

#if defined(_WIN32)
constexpr bool kCanProbe = false;
inline float probe_source_float(int64_t, int) { return -1.0f; }
inline int probe_source_int(int64_t, int) { return -1; }
inline int probe_pending_error() { return -1; }
inline float probe_listener_z() { return 0.0f; }
inline int probe_hrtf_status_without_attributes() { return -1; }
#else
constexpr bool kCanProbe = true;
float probe_source_float(int64_t handle, int param); // drains the probe's own OpenAL error
int probe_source_int(int64_t handle, int param);
int probe_pending_error(); // reads (and so clears) OpenAL's error state
float probe_listener_z();
int probe_hrtf_status_without_attributes(); // on a device and context of its own
#endif

} // namespace openal_test
