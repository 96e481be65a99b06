/*
 * Queries OpenAL directly on behalf of the tests and stages a few situations in it. The value
 * probes work on whichever context is current and then call alGetError, so that a failed query
 * leaves nothing pending; this also clears an error that was there before. Two functions open a
 * device of their own and close it again.
 */
#include "al_probe.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace openal_test {

namespace {
constexpr uint32_t kHighestName = 1024;

std::vector<uint32_t> live_names(decltype(&alIsSource) p_is_name) {
	std::vector<uint32_t> names;
	// Name 0 is skipped because OpenAL counts it as a valid buffer although nobody made it. Names
	// above kHighestName go unseen.
	for (uint32_t name = 1; name <= kHighestName; ++name) {
		if (p_is_name(name) == AL_TRUE) {
			names.push_back(name);
		}
	}
	return names;
}

} // namespace

float probe_source_float(uint32_t name, int param) {
	ALfloat value = -1.0f;
	alGetSourcef(name, param, &value);
	alGetError();
	return value;
}

int probe_source_int(uint32_t name, int param) {
	ALint value = -1;
	alGetSourcei(name, param, &value);
	alGetError();
	return value;
}

float probe_listener_z() {
	ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
	alGetListener3f(AL_POSITION, &x, &y, &z);
	alGetError();
	return z;
}

int probe_hrtf_status_without_attributes() {
	ALCdevice *device = alcOpenDevice(nullptr);
	if (device == nullptr) {
		return -2;
	}
	ALCcontext *context = alcCreateContext(device, nullptr);
	// Stays -1 if the query writes nothing, which keeps that case apart from the -2 for no device.
	ALCint status = -1;
	alcGetIntegerv(device, ALC_HRTF_STATUS_SOFT, 1, &status);
	alcDestroyContext(context);
	alcCloseDevice(device);
	return status;
}

void probe_close_with_leftovers() {
	ALCdevice *device = alcOpenDevice(nullptr);
	if (device == nullptr) {
		return;
	}
	ALCcontext *context = alcCreateContext(device, nullptr);
	// Remembered so that the caller's context is current again before the temporary one is
	// destroyed.
	ALCcontext *before = alcGetCurrentContext();
	alcMakeContextCurrent(context);
	ALuint source = 0, buffer = 0;
	alGenSources(1, &source);
	alGenBuffers(1, &buffer);
	alcMakeContextCurrent(before);
	alcDestroyContext(context);
	alcCloseDevice(device);
}

int probe_pending_error() {
	return alGetError();
}

void probe_leave_error() {
	ALint state = 0;
	alGetSourcei(0xFFFFFFu, AL_SOURCE_STATE, &state);
}

std::vector<uint32_t> probe_live_sources() {
	return live_names(alIsSource);
}

std::vector<uint32_t> probe_live_buffers() {
	return live_names(alIsBuffer);
}

// Debian's 1.19.1 does not flush a log file, but the standard error is unbuffered: the log
// is caught there, by pointing descriptor 2 at a file for a while.
std::string probe_log_during(const std::function<void()> &p_act) {
	std::fflush(stderr);
	FILE *caught = std::tmpfile();
	const int saved = dup(2);
	if (caught == nullptr || saved < 0 || dup2(fileno(caught), 2) < 0) {
		p_act();
		return "(the standard error could not be caught)";
	}
	p_act();
	std::fflush(stderr);
	dup2(saved, 2);
	close(saved);
	std::string text;
	// The writes through descriptor 2 moved the file position that both descriptors share, so
	// reading has to start over from the beginning.
	std::rewind(caught);
	char chunk[4096];
	for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), caught)) > 0;) {
		text.append(chunk, n);
	}
	std::fclose(caught);
	return text;
}

} // namespace openal_test
