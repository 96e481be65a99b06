/*
 * Answers script calls that check the extension works and describe the build and the machine.
 * build_info is fixed at compile time, while compatibility_facts asks the system on each call
 * through helpers picked by platform and processor. The RAM and CPU helpers signal failure through
 * their return value, and their fact is then left out of the dictionary.
 */
#include "belvarund_audio.h"

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstring>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#endif

namespace belvarund {
namespace {
godot::String compiler_text() {
#if defined(_MSC_VER)
	return "MSVC " + godot::String::num_int64(_MSC_VER);
#elif defined(__clang__)
	// Must come before the __GNUC__ test, because Clang defines that macro too.
	return "Clang " __clang_version__;
#elif defined(__GNUC__)
	// The compiler's own version text: "12.2.0" natively, "12-posix" for Debian's MinGW-w64.
	return "GCC " __VERSION__;
#else
	return "unknown";
#endif
}

#if defined(_WIN32)
unsigned native_architecture_code() {
	SYSTEM_INFO info;
	ZeroMemory(&info, sizeof(info));
	// Unlike GetSystemInfo, this names the real processor even when a 32-bit process runs on
	// 64-bit Windows.
	GetNativeSystemInfo(&info);
	return info.wProcessorArchitecture;
}

bool physical_ram_bytes(int64_t &r_bytes) {
	MEMORYSTATUSEX status;
	ZeroMemory(&status, sizeof(status));
	// The call fails unless the structure's size is filled in beforehand.
	status.dwLength = 64;
	if (!GlobalMemoryStatusEx(&status)) {
		return false;
	}
	r_bytes = static_cast<int64_t>(status.ullTotalPhys);
	return true;
}
#else
// The Linux test vehicle answers with the same codes, from the kernel's machine name.
unsigned native_architecture_code() {
	struct utsname names;
	if (uname(&names) != 0) {
		return 0xffff;
	}
	const char *machine = names.machine;
	if (std::strcmp(machine, "x86_64") == 0 || std::strcmp(machine, "amd64") == 0) {
		return 9;
	}
	// The second character is skipped, so "i686" matches on its "86".
	if (machine[0] == 'i' && std::strcmp(machine + 2, "86") == 0) {
		return 0; // i386 .. i686
	}
	if (std::strcmp(machine, "aarch64") == 0 || std::strcmp(machine, "arm64") == 0) {
		return 12;
	}
	// Tested after "arm64", which has the same prefix. os_arch_name has no word for 5, so "armv7l"
	// ends up as "unknown".
	if (std::strncmp(machine, "arm", 3) == 0) {
		return 5;
	}
	return 0xffff;
}

bool physical_ram_bytes(int64_t &r_bytes) {
	struct sysinfo info;
	if (sysinfo(&info) != 0) {
		return false;
	}
	// totalram counts units of mem_unit bytes. Widening first keeps a 32-bit build from
	// overflowing: 2000000 units of 4096 bytes are 8192000000.
	r_bytes = static_cast<int64_t>(info.totalram) * static_cast<int64_t>(info.mem_unit);
	return true;
}
#endif

// CPUID leaf 0 gives the highest standard leaf; bit 20 of ECX in leaf 1 is SSE4.2.
bool cpu_reports_sse42(bool &r_sse42) {
#if defined(__i386__) || defined(__x86_64__)
	unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
	__cpuid_count(0, 0, eax, ebx, ecx, edx);
	// Leaf 1 may only be asked for when leaf 0 says it exists; r_sse42 is left untouched on
	// failure.
	if (static_cast<int32_t>(eax) < 1) {
		return false;
	}
	__cpuid_count(1, 0, eax, ebx, ecx, edx);
	r_sse42 = (ecx & (1u << 20)) != 0;
	return true;
#else
	(void)r_sse42;
	return false;
#endif
}
} // namespace

void BelvarundAudioNative::_bind_methods() {
	using godot::ClassDB;
	ClassDB::bind_method(D_METHOD("hello"), &BelvarundAudioNative::hello);
	ClassDB::bind_method(D_METHOD("echo_vector", "value"), &BelvarundAudioNative::echo_vector);
	ClassDB::bind_method(D_METHOD("build_info"), &BelvarundAudioNative::build_info);
	ClassDB::bind_method(D_METHOD("compatibility_facts"), &BelvarundAudioNative::compatibility_facts);
}

godot::String BelvarundAudioNative::hello() const {
	return "belvarund_audio native extension is loaded";
}

godot::Vector3 BelvarundAudioNative::echo_vector(const godot::Vector3 &p_value) const {
	return p_value;
}

godot::Dictionary BelvarundAudioNative::build_info() const {
	godot::Dictionary info;
	info["extension"] = "belvarund_audio";
	info["stage"] = "hello-world, no audio yet";
	info["built"] = __DATE__ " " __TIME__;
	info["compiler"] = compiler_text();
	info["bits"] = static_cast<int32_t>(sizeof(void *) * 8);
	info["openal_available"] = false;
	info["hrtf_status"] = "not implemented yet";
	return info;
}

godot::Dictionary BelvarundAudioNative::compatibility_facts() const {
	godot::Dictionary facts;
	facts["os_arch"] = os_arch_name(native_architecture_code());
	int64_t ram_bytes = 0;
	if (physical_ram_bytes(ram_bytes)) {
		facts["physical_ram_bytes"] = ram_bytes;
	}
	bool sse42 = false;
	// Three outcomes: "yes", "no", or no key at all when CPUID could not answer.
	if (cpu_reports_sse42(sse42)) {
		facts["cpu_sse42"] = sse42 ? "yes" : "no";
	}
	return facts;
}

} // namespace belvarund
