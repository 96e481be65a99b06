#include "screen_reader_client_search.h"

#include <string>

namespace belvarund {

namespace {

// Longest path Windows hands out, in UTF-16 units.
constexpr DWORD longest_path = 32768;

// Any object of this library: its address tells Windows which module holds ScreenReader.
const char this_library_marker = 0;

HMODULE this_library() {
	HMODULE module = nullptr;
	GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
			reinterpret_cast<const WCHAR *>(&this_library_marker), &module);
	return module;
}

// The client by its full path beside a module's file; the client's own imports come from that
// folder and the system folder only. The path is built in place: nothing is allocated, so a
// constructor that calls this cannot throw into the engine.
HMODULE load_beside(HMODULE module, const char16_t *file_name) {
	char16_t path[longest_path]; // 64 KiB of stack, once per construction
	const DWORD length = GetModuleFileNameW(module, as_wide(path), longest_path);
	if (length == 0 || length >= longest_path) {
		return nullptr; // Windows cannot tell, or the path was cut short
	}
	std::size_t folder = length; // up to and with the last separator
	while (folder > 0 && path[folder - 1] != u'\\' && path[folder - 1] != u'/') {
		--folder;
	}
	const std::size_t name_length = std::char_traits<char16_t>::length(file_name);
	if (folder == 0 || folder + name_length >= longest_path) {
		return nullptr;
	}
	std::char_traits<char16_t>::copy(path + folder, file_name, name_length + 1);
	return LoadLibraryExW(as_wide(path), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace

HMODULE load_trusted_nvda_client(const char16_t *file_name) {
	if (HMODULE client = load_beside(nullptr, file_name)) {
		return client;
	}
	if (HMODULE library = this_library()) {
		if (HMODULE client = load_beside(library, file_name)) {
			return client;
		}
	}
	return LoadLibraryExW(as_wide(file_name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace belvarund
