// Where a new object looks for NVDA's client: beside the game's executable, beside the library,
// then the system folder, and nowhere else. A client planted in the current directory (wherever
// the player launched the game from), on PATH or in the process's DLL folder is never loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script_screen_reader.h"
#include "windows_doubles.h"

namespace screen_reader_test {
namespace {

std::wstring wide(const std::string &utf8_text) {
	const std::u16string units = utf16(utf8_text);
	return std::wstring(units.begin(), units.end());
}

// The build's Unix paths as Wine's drive Z: shows them.
std::wstring windows_path(const std::string &path) {
	std::wstring out = (!path.empty() && path[0] == '/' ? L"Z:" : L"") + wide(path);
	for (wchar_t &c : out) {
		if (c == L'/') {
			c = L'\\';
		}
	}
	return out;
}

std::wstring folder_part(const std::wstring &path) {
	return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring file_part(const std::wstring &path) {
	return path.substr(path.find_last_of(L'\\') + 1);
}

std::wstring system_folder() {
	wchar_t path[MAX_PATH];
	const UINT length = GetSystemDirectoryW(path, MAX_PATH);
	return std::wstring(path, length) + L"\\";
}

// A folder of the library's own, holding a copy of the built library, which the host loads.
std::wstring library_folder() {
	return test_folder() + L"library\\";
}

// Somewhere the game does not vouch for: made the current directory, put on PATH, or set as the
// process's DLL folder.
std::wstring planted_folder() {
	return test_folder() + L"planted\\";
}

enum class Place { current_directory, path, dll_directory, beside_program, beside_library, system_folder };

std::wstring folder_of(Place place) {
	switch (place) {
	case Place::beside_program:
		return test_folder();
	case Place::beside_library:
		return library_folder();
	case Place::system_folder:
		return system_folder();
	default:
		return planted_folder();
	}
}

// One build of the client double copied to a place under its own file name, and the process set up
// to look there, until this goes.
class PlantedClient {
public:
	PlantedClient(Place place, const std::string &variant)
		: place(place), file(folder_of(place) + file_part(NvdaClientDouble::path_of(variant))) {
		CreateDirectoryW(folder_of(place).c_str(), nullptr);
		EXPECT_TRUE(CopyFileW(NvdaClientDouble::path_of(variant).c_str(), file.c_str(), FALSE)) << utf8(file);
		wchar_t saved[32768];
		switch (place) {
		case Place::current_directory:
			GetCurrentDirectoryW(32768, saved);
			kept = saved;
			EXPECT_TRUE(SetCurrentDirectoryW(folder_of(place).c_str()));
			break;
		case Place::path:
			GetEnvironmentVariableW(L"PATH", saved, 32768);
			kept = saved;
			EXPECT_TRUE(SetEnvironmentVariableW(L"PATH", (folder_of(place) + L";" + kept).c_str()));
			break;
		case Place::dll_directory:
			EXPECT_TRUE(SetDllDirectoryW(folder_of(place).c_str()));
			break;
		default:
			break;
		}
	}
	~PlantedClient() {
		switch (place) {
		case Place::current_directory:
			SetCurrentDirectoryW(kept.c_str());
			break;
		case Place::path:
			SetEnvironmentVariableW(L"PATH", kept.c_str());
			break;
		case Place::dll_directory:
			SetDllDirectoryW(nullptr);
			break;
		default:
			break;
		}
		EXPECT_TRUE(DeleteFileW(file.c_str())) << "still held: " << utf8(file);
	}
	PlantedClient(const PlantedClient &) = delete;
	PlantedClient &operator=(const PlantedClient &) = delete;

	const Place place;
	const std::wstring file;

private:
	std::wstring kept; // the current directory or PATH before
};

struct Planting {
	Place place;
	const char *variant;
};

struct SearchCase {
	const char *what;
	std::vector<Planting> planted;
	int loaded; // which of the planted files the new object loads; -1: none
	std::string message;
};

class NvdaClientSearch : public ScreenReaderTest {
protected:
	// The host loads the library from a folder of its own, so that beside the library and
	// beside the program are two places. The library's own imports come from the build's folder.
	void SetUp() override {
		ScreenReaderTest::SetUp();
		for (const Place place : {Place::beside_program, Place::beside_library, Place::system_folder}) {
			DeleteFileW((folder_of(place) + wide(own_client_file)).c_str()); // left by a run that crashed
		}
		engine.unload();
		const std::wstring built = windows_path(host::built_library_path());
		CreateDirectoryW(library_folder().c_str(), nullptr);
		const std::wstring copy = library_folder() + file_part(built);
		ASSERT_TRUE(CopyFileW(built.c_str(), copy.c_str(), FALSE));
		{
			DllSearchFolder imports(folder_part(built));
			ASSERT_TRUE(engine.load(utf8(copy))) << engine.load_error();
		}
		engine.initialize_all();
		ASSERT_EQ(folder_part(windows_path(utf8(library_path()))), library_folder());
	}

	std::wstring library_path() {
		wchar_t path[MAX_PATH];
		const DWORD length = GetModuleFileNameW(library_module(engine), path, MAX_PATH);
		return std::wstring(path, length);
	}
};

TEST_P(NvdaClientSearch, OnlyTheFoldersTheGameVouchesForAreSearched) {
	const SearchCase cases[] = {
			{"nowhere", {}, -1, load_failure_message},
			{"in the current directory", {{Place::current_directory, "full"}}, -1, load_failure_message},
			{"on PATH", {{Place::path, "full"}}, -1, load_failure_message},
			{"in the process's DLL folder", {{Place::dll_directory, "full"}}, -1, load_failure_message},
			{"beside the program", {{Place::beside_program, "full"}}, 0, ""},
			{"beside the library", {{Place::beside_library, "full"}}, 0, ""},
			{"in the system folder", {{Place::system_folder, "full"}}, 0, ""},
			{"beside the program, lacking testIfRunning", {{Place::beside_program, "without_test"}}, -1,
					missing_functions_message},
			{"of the other architecture's name, beside the program", {{Place::beside_program, "other_arch"}}, -1,
					load_failure_message},
			{"beside the program before beside the library",
					{{Place::beside_library, "without_test"}, {Place::beside_program, "full"}}, 1, ""},
			{"beside the library before the system folder",
					{{Place::system_folder, "without_test"}, {Place::beside_library, "without_cancel"}}, 1, ""},
			{"beside the library while the current directory holds one",
					{{Place::current_directory, "without_test"}, {Place::beside_library, "full"}}, 1, ""},
	};
	for (const SearchCase &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::unique_ptr<PlantedClient>> planted;
		for (const Planting &planting : c.planted) {
			planted.push_back(std::make_unique<PlantedClient>(planting.place, planting.variant));
		}
		ScriptScreenReader reader = make_reader();
		EXPECT_EQ(reader.is_available(), c.loaded >= 0);
		EXPECT_EQ(reader.get_last_error(), c.message);
		for (size_t i = 0; i < planted.size(); ++i) {
			EXPECT_EQ(module_loaded(planted[i]->file), static_cast<int>(i) == c.loaded) << utf8(planted[i]->file);
		}
		reader.release(); // lets go of the client, so that the file can go too
	}
}

INSTANTIATE_TEST_SUITE_P(Roads, NvdaClientSearch, testing::Values(Road::variant_call, Road::pointer_call), road_name);

} // namespace
} // namespace screen_reader_test
