#pragma once
// The test process's own ALSA configuration: the system's configuration, then a default
// playback device of the test's choosing. miniaudio reads it at every device opening.
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace steam_test {

inline std::string test_folder() {
	static const std::string folder = [] {
		char pattern[] = "/tmp/belvarund_steam_XXXXXX";
		const char *made = mkdtemp(pattern);
		return std::string(made != nullptr ? made : "/tmp");
	}();
	return folder;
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

// The rendered stream lands in p_raw_file as interleaved 32-bit floats. ALSA's null device is
// not paced: the stream runs as fast as the mixer renders it.
inline void use_file_device(const std::string &p_raw_file) {
	use_alsa_default("type file slave.pcm \"null\" file \"" + p_raw_file + "\" format \"raw\"");
}

} // namespace steam_test
