/*
 * Reads OpenAL state directly so that a test can compare it with what the backend claims. The
 * source and listener reads use the current context and start from a fallback value, which is what
 * a failed read returns; they then empty the error state so that the backend does not meet an
 * error it did not cause. The HRTF read works on a device and context it opens and closes itself.
 */
#include "al_probe.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace openal_test {

float probe_source_float(int64_t handle, int param) {
	ALfloat value = -1.0f;
	alGetSourcef(static_cast<ALuint>(handle), param, &value);
	alGetError();
	return value;
}

int probe_source_int(int64_t handle, int param) {
	ALint value = -1;
	alGetSourcei(static_cast<ALuint>(handle), param, &value);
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
		// Kept apart from -1, which means that the device opened but the query left the status
		// unfilled.
		return -2;
	}
	ALCcontext *context = alcCreateContext(device, nullptr);
	ALCint status = -1;
	alcGetIntegerv(device, ALC_HRTF_STATUS_SOFT, 1, &status);
	// The context has to go first: OpenAL refuses to close a device that still has contexts.
	alcDestroyContext(context);
	alcCloseDevice(device);
	return status;
}

int probe_pending_error() {
	return alGetError();
}

} // namespace openal_test
