#pragma once
// The test shares the library's OpenAL Soft (one libopenal.so.1, or one OpenAL32.dll, per
// process) and its current context, so it can read back what the backend left in OpenAL.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace openal_test {

float probe_source_float(uint32_t name, int param); // drains the probe's own OpenAL error
int probe_source_int(uint32_t name, int param);
int probe_pending_error(); // reads (and so clears) OpenAL's error state
void probe_leave_error(); // leaves AL_INVALID_NAME pending, as any other caller on the context could
float probe_listener_z();
int probe_hrtf_status_without_attributes(); // on a device and context of its own
// Leaves one source and one buffer undeleted on a device and context of its own, which it then
// closes: what OpenAL Soft's log says about objects left behind.
void probe_close_with_leftovers();

// The OpenAL names that the current context knows, lowest first (OpenAL Soft keeps them small).
std::vector<uint32_t> probe_live_sources();
std::vector<uint32_t> probe_live_buffers();

// What OpenAL Soft logged (to the standard error, at ALSOFT_LOGLEVEL) while p_act ran.
std::string probe_log_during(const std::function<void()> &p_act);

} // namespace openal_test
