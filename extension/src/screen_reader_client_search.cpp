#include "screen_reader_client_search.h"

#include <string>

namespace belvarund {

namespace {

// Longest path Windows hands out, in UTF-16 units.
constexpr std::size_t longest_path = 32768;

// Any object of this library: its address tells Windows which module holds ScreenReader.
const char this_library_marker = 0;

// The folder of a module's file, with its trailing separator; empty when Windows cannot tell.
std::u16string folder_of(HMODULE module) {
	std::u16string path(MAX_PATH, u'\0');
	for (;;) {
		const DWORD length = GetModuleFileNameW(module, as_wide(path.data()), static_cast<DWORD>(path.size()));
		if (length == 0) {
			return {};
		}
		if (length < path.size()) {
			path.resize(length);
			break;
		}
		// Cut short: the whole path did not fit.
		if (path.size() >= longest_path) {
			return {};
		}
		path.resize(path.size() * 2);
	}
	const std::size_t separator = path.find_last_of(u"\\/");
	return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

HMODULE this_library() {
	HMODULE module = nullptr;
	GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
			reinterpret_cast<const WCHAR *>(&this_library_marker), &module);
	return module;
}

// The client by its full path in one folder; the client's own imports come from that folder and
// the system folder only.
HMODULE load_from(const std::u16string &folder, const char16_t *file_name) {
	if (folder.empty()) {
		return nullptr;
	}
	const std::u16string path = folder + file_name;
	return LoadLibraryExW(as_wide(path.c_str()), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace

HMODULE load_trusted_nvda_client(const char16_t *file_name) {
	if (HMODULE client = load_from(folder_of(nullptr), file_name)) {
		return client;
	}
	if (HMODULE library = this_library()) {
		if (HMODULE client = load_from(folder_of(library), file_name)) {
			return client;
		}
	}
	return LoadLibraryExW(as_wide(file_name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace belvarund
