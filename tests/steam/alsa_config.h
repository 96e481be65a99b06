#pragma once
// The test process's own ALSA configuration: the system's configuration, then a default
// playback device of the test's choosing. miniaudio (on Linux) and Wine's ALSA driver (under
// Wine) read it when a device opens.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace steam_test {

#ifdef _WIN32
// Under Wine the configuration must reach the Unix side of the process, so the test's
// environment brings it (ALSA_CONFIG_PATH, and STEAM_CAPTURE_FILE for the file device).
inline void use_null_device() {}
inline void use_no_device() {}

inline std::string use_file_device(const std::string &) {
	const char *capture = std::getenv("STEAM_CAPTURE_FILE");
	return std::string("Z:") + (capture != nullptr ? capture : "/tmp/belvarund_steam_capture.raw");
}

inline const char *expected_audio_backend() {
	return "WASAPI";
}
#else
// A folder of the test process's own, removed with its configuration when the process ends.
struct TestFolder {
	std::string path;
	~TestFolder() {
		std::remove((path + "/asound.conf").c_str());
		rmdir(path.c_str());
	}
};

inline const std::string &test_folder() {
	static const TestFolder folder = [] {
		char pattern[] = "/tmp/belvarund_steam_XXXXXX";
		const char *made = mkdtemp(pattern);
		return TestFolder{std::string(made != nullptr ? made : "/tmp")};
	}();
	return folder.path;
}

// Makes p_default_pcm (an ALSA pcm definition body) the default playback device.
inline void use_alsa_default(const std::string &p_default_pcm) {
	const std::string path = test_folder() + "/asound.conf";
	std::ofstream file(path, std::ios::trunc);
	file << "</usr/share/alsa/alsa.conf>\n";
	file << "pcm.!default { " << p_default_pcm << " }\n";
	file.close();
	setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
}

inline void use_null_device() {
	use_alsa_default("type null");
}

// A machine without a sound card: the default device names a card that is not there.
inline void use_no_device() {
	use_alsa_default("type hw card 31");
}

// The rendered stream lands in the returned file as interleaved 32-bit floats. ALSA's null
// device is not paced: the stream runs as fast as the mixer renders it.
inline std::string use_file_device(const std::string &p_name) {
	std::string name = p_name;
	for (char &c : name) {
		c = c == '/' ? '_' : c;
	}
	const std::string path = test_folder() + "/" + name + ".raw";
	use_alsa_default("type file slave.pcm \"null\" file \"" + path + "\" format \"raw\"");
	return path;
}

inline const char *expected_audio_backend() {
	return "ALSA";
}
#endif

} // namespace steam_test
