#pragma once
// What the OpenAL Soft that a build runs on answers in its own words: Debian's 1.19.1 natively,
// and the 1.24.2 that the add-on ships under Wine. The tests expect the texts of the library
// they really run on, found by the version it reports; an unknown version fails the tests
// until its texts are added here.
#include <gtest/gtest.h>

#include <string>

namespace openal_test {

struct LibraryTexts {
	const char *version; // the start of what alGetString(AL_VERSION) gives
	bool output_modes; // ALC_SOFT_output_mode, and with it the two output-mode keys
	int hrtf_on_headphones; // the HRTF status on a headphones device that HRTF was asked for
	const char *hrtf_on_headphones_words;
	const char *leftovers_logged; // in the log line of a context or device closed with objects left
};

// OpenAL Soft for Windows puts "OpenAL Soft on " before every device name.
#ifdef _WIN32
inline const std::string kDevicePrefix = "OpenAL Soft on ";
#else
inline const std::string kDevicePrefix = "";
#endif

inline const LibraryTexts *library_texts(const std::string &version) {
	static const LibraryTexts known[] = {
		{"1.1 ALSOFT 1.19.", false, 4, "headphones detected", ") Deleted "},
		{"1.1 ALSOFT 1.24.", true, 1, "enabled", " not deleted"},
	};
	for (const LibraryTexts &texts : known) {
		if (version.rfind(texts.version, 0) == 0) {
			return &texts;
		}
	}
	ADD_FAILURE() << "no texts known for OpenAL Soft " << version;
	return nullptr;
}

} // namespace openal_test
