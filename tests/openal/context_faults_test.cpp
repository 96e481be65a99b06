// initialise when OpenAL Soft opens the device but then makes no context, or cannot make it
// current: nothing half-made is left behind. OpenAL Soft fails neither on demand, so this
// program defines both calls (and the device calls beside them, to watch them); the library's
// calls reach these first, and each goes on to OpenAL Soft unless its fault is set.
#include <AL/alc.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openal_script.h"

namespace {

struct Watch {
	bool fail_create = false;
	bool fail_make_current = false;
	ALCdevice *opened = nullptr;
	int closes_of_opened = 0;
	ALCcontext *created = nullptr;
	int destroys_of_created = 0;
};
Watch watch;

template <class F>
F next(const char *name) {
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {
ALCdevice *alcOpenDevice(const ALCchar *name) {
	watch.opened = next<ALCdevice *(*)(const ALCchar *)>("alcOpenDevice")(name);
	watch.closes_of_opened = 0;
	return watch.opened;
}

ALCboolean alcCloseDevice(ALCdevice *device) {
	watch.closes_of_opened += device == watch.opened ? 1 : 0;
	return next<ALCboolean (*)(ALCdevice *)>("alcCloseDevice")(device);
}

ALCcontext *alcCreateContext(ALCdevice *device, const ALCint *attributes) {
	watch.destroys_of_created = 0;
	watch.created = watch.fail_create
			? nullptr
			: next<ALCcontext *(*)(ALCdevice *, const ALCint *)>("alcCreateContext")(device, attributes);
	return watch.created;
}

ALCboolean alcMakeContextCurrent(ALCcontext *context) {
	if (watch.fail_make_current && context != nullptr) {
		return ALC_FALSE;
	}
	return next<ALCboolean (*)(ALCcontext *)>("alcMakeContextCurrent")(context);
}

void alcDestroyContext(ALCcontext *context) {
	watch.destroys_of_created += context == watch.created ? 1 : 0;
	next<void (*)(ALCcontext *)>("alcDestroyContext")(context);
}
}

namespace openal_test {
namespace {

class ContextFaults : public ::testing::TestWithParam<Road> {
protected:
	void SetUp() override {
		Engine::get().clear_captures();
		watch = Watch();
	}
	void TearDown() override { watch = Watch(); }
};

TEST_P(ContextFaults, AFailedContextClosesTheDeviceAgain) {
	struct Case {
		const char *message;
		bool fail_create;
		int destroys;
	};
	const std::vector<Case> cases = {
		{"alcCreateContext failed", true, 0},
		{"alcMakeContextCurrent failed", false, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		watch.fail_create = c.fail_create;
		watch.fail_make_current = !c.fail_create;
		Backend b(GetParam());
		EXPECT_FALSE(b.initialise(true));
		ASSERT_NE(watch.opened, nullptr) << "OpenAL Soft opened its null device";
		EXPECT_EQ(watch.closes_of_opened, 1);
		EXPECT_EQ(watch.destroys_of_created, c.destroys);
		EXPECT_EQ(alcGetCurrentContext(), nullptr);
		EXPECT_FALSE(b.is_initialised());
		EXPECT_EQ(b.last_error(), c.message);
		EXPECT_EQ(pushed_errors().back(), std::string("OpenALBackend: ") + c.message);
		EXPECT_EQ(b.status().keys().size(), 4u) << "the short report";
		b.shutdown(); // holds nothing: closes nothing a second time
		EXPECT_EQ(watch.closes_of_opened, 1);

		// Once OpenAL makes contexts again, this object and any other can initialise.
		watch.fail_create = false;
		watch.fail_make_current = false;
		ASSERT_TRUE(b.initialise(false)) << b.last_error();
		EXPECT_EQ(b.last_error(), "");
		b.shutdown();
		EXPECT_EQ(watch.closes_of_opened, 1);
		EXPECT_EQ(watch.destroys_of_created, 1);
		Backend other(GetParam());
		EXPECT_TRUE(other.initialise(false)) << other.last_error();
	}
}

INSTANTIATE_TEST_SUITE_P(Roads, ContextFaults, ::testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace openal_test
