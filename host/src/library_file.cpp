#include "library_file.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {

namespace {
#ifdef _WIN32
// Under Wine the build's Unix paths are reached through drive Z:.
std::string native_path(const std::string &path) {
	std::string p = path;
	if (!p.empty() && p[0] == '/')
		p = "Z:" + p;
	for (char &c : p)
		if (c == '/')
			c = '\\';
	return p;
}

std::wstring wide(const std::string &utf8) {
	int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
	std::wstring w(n > 0 ? n - 1 : 0, L'\0');
	if (n > 1)
		MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
	return w;
}
#else
std::string native_path(const std::string &path) { return path; }
#endif

// A copy stays while it is loaded (a loaded DLL cannot be removed, and the sanitizers' symbolizer
// reads the file), so a process that crashed leaves its copies behind. Process ids cannot tell whose
// copy is dead: Wine prefixes run side by side, each with its own ids. Age can: no test process keeps
// a copy loaded for an hour.
void remove_stale_copies(const std::filesystem::path &original) {
	const std::string prefix = original.stem().string() + ".host-";
	const auto now = std::filesystem::file_time_type::clock::now();
	std::error_code ec;
	for (const auto &entry : std::filesystem::directory_iterator(original.parent_path(), ec)) {
		std::string name = entry.path().filename().string();
		if (name.compare(0, prefix.size(), prefix) != 0 || entry.path().extension() != original.extension())
			continue;
		std::error_code ignored;
		auto written = std::filesystem::last_write_time(entry.path(), ignored);
		if (!ignored && now - written > std::chrono::hours(1))
			std::filesystem::remove(entry.path(), ignored);
	}
}

// A name no other process picks: the clock in nanoseconds and a serial, tried until one is free.
std::string copy_name(const std::string &path) {
	static std::atomic<unsigned> serial{0};
	std::filesystem::path p(path);
	auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
	std::string name = p.stem().string() + ".host-" + std::to_string(ticks) + "-" +
			std::to_string(serial.fetch_add(1)) + p.extension().string();
	return (p.parent_path() / name).string();
}

bool copy_privately(const std::string &file, std::string *copy, std::string *error) {
	std::error_code ec;
	for (int attempt = 0; attempt < 8; ++attempt) {
		*copy = copy_name(file);
		ec.clear();
		if (std::filesystem::copy_file(file, *copy, std::filesystem::copy_options::none, ec)) {
			std::error_code ignored;
			std::filesystem::last_write_time(*copy, std::filesystem::file_time_type::clock::now(), ignored);
			return true;
		}
	}
	*error = "cannot copy " + file + ": " + ec.message();
	return false;
}
} // namespace

bool LibraryFile::open(const std::string &path, bool private_copy, std::string *error) {
	close();
	path_ = path;
	std::string file = native_path(path);
	if (private_copy) {
		remove_stale_copies(file);
		std::string copy;
		if (!copy_privately(file, &copy, error))
			return false;
		copy_ = copy;
		file = copy;
	}
#ifdef _WIN32
	// Altered search path: the DLLs beside the library (phonon.dll, OpenAL32.dll) are found there.
	std::wstring w = wide(std::filesystem::absolute(file).string());
	handle_ = LoadLibraryExW(w.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
	if (!handle_)
		*error = "LoadLibraryExW failed for " + file + " (error " + std::to_string(GetLastError()) + ")";
#else
	handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!handle_) {
		const char *why = dlerror();
		*error = why ? why : ("dlopen failed for " + file);
	}
#endif
	if (!handle_) {
		close();
		return false;
	}
	return true;
}

void *LibraryFile::symbol(const char *name) const {
	if (!handle_)
		return nullptr;
#ifdef _WIN32
	return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
	return dlsym(handle_, name);
#endif
}

void LibraryFile::close() {
	if (handle_) {
#ifdef _WIN32
		FreeLibrary(static_cast<HMODULE>(handle_));
#else
		dlclose(handle_);
#endif
		handle_ = nullptr;
	}
	if (!copy_.empty()) {
		std::error_code ec;
		std::filesystem::remove(copy_, ec);
		copy_.clear();
	}
}

} // namespace host
