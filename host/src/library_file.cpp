#include "library_file.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <unistd.h>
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
int process_id() { return static_cast<int>(GetCurrentProcessId()); }

bool process_alive(unsigned long pid) {
	HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
	if (!h)
		return false;
	DWORD code = 0;
	bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
	CloseHandle(h);
	return alive;
}

#else
std::string native_path(const std::string &path) { return path; }
int process_id() { return static_cast<int>(getpid()); }
bool process_alive(unsigned long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }
#endif

// A copy stays while it is loaded (a loaded DLL cannot be removed, and the sanitizers' symbolizer
// reads the file), so a process that crashed leaves its copies. Those of dead processes go here.
void remove_stale_copies(const std::filesystem::path &original) {
	const std::string prefix = original.stem().string() + ".host-";
	std::error_code ec;
	for (const auto &entry : std::filesystem::directory_iterator(original.parent_path(), ec)) {
		std::string name = entry.path().filename().string();
		if (name.compare(0, prefix.size(), prefix) != 0 || entry.path().extension() != original.extension())
			continue;
		unsigned long pid = std::strtoul(name.c_str() + prefix.size(), nullptr, 10);
		std::error_code ignored;
		if (pid != 0 && !process_alive(pid))
			std::filesystem::remove(entry.path(), ignored);
	}
}

std::string copy_name(const std::string &path) {
	static std::atomic<int> serial{0};
	std::filesystem::path p(path);
	std::string name = p.stem().string() + ".host-" + std::to_string(process_id()) + "-" +
			std::to_string(serial.fetch_add(1)) + p.extension().string();
	return (p.parent_path() / name).string();
}
} // namespace

bool LibraryFile::open(const std::string &path, bool private_copy, std::string *error) {
	close();
	path_ = path;
	std::string file = native_path(path);
	if (private_copy) {
		remove_stale_copies(file);
		std::string copy = copy_name(file);
		std::error_code ec;
		std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
		if (ec) {
			*error = "cannot copy " + file + ": " + ec.message();
			return false;
		}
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
