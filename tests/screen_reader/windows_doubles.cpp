/*
 * Drives the test DLLs that play NVDA's client and JAWS's object, and sets up the Windows state
 * the cases need. Each double loads its DLL from a folder beside the test program and finds the
 * control functions by name; through them a case sets answers and reads back recorded calls. A DLL
 * that fails to load or lacks a function is reported as a failed expectation, and the caller then
 * gets an empty or negative result instead of a crash. The window, flag and search folder classes
 * hold their state for as long as the object lives.
 */
#include "windows_doubles.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <ostream>

namespace screen_reader_test {

// A null module means the running program, so the result does not depend on the current directory.
// The + 1 keeps the last backslash: "C:\t\run.exe" gives "C:\t\", and callers append names
// directly.
std::wstring test_folder() {
	wchar_t path[MAX_PATH];
	const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
	std::wstring folder(path, length);
	return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The first call only measures, the second fills the string. Passing the length carries NULs
// inside the text across and adds no terminator. Empty text returns early because the API treats a
// length of 0 as an error.
std::string utf8(const std::wstring &text) {
	if (text.empty()) {
		return {};
	}
	const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
	std::string out(size, '\0');
	WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
	return out;
}

std::u16string utf16(const std::string &utf8_text) {
	if (utf8_text.empty()) {
		return {};
	}
	const int size = MultiByteToWideChar(CP_UTF8, 0, utf8_text.data(), static_cast<int>(utf8_text.size()), nullptr, 0);
	// The size counts UTF-16 units, not characters: a four-byte UTF-8 character takes two. wchar_t
	// is 16 bits wide on Windows, which is what lets the buffer be passed as one.
	std::u16string out(size, u'\0');
	MultiByteToWideChar(CP_UTF8, 0, utf8_text.data(), static_cast<int>(utf8_text.size()),
			reinterpret_cast<wchar_t *>(out.data()), size);
	return out;
}

// GetModuleHandleW takes no reference, so asking does not keep the DLL loaded. A full path tells
// apart DLLs of the same file name in different folders.
bool module_loaded(const std::wstring &path) {
	return GetModuleHandleW(path.c_str()) != nullptr;
}

// The query fails on a thread without COM and does not initialise it, so the check leaves the
// thread as it was.
bool thread_has_com() {
	APTTYPE type;
	APTTYPEQUALIFIER qualifier;
	return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

// Finds the module from the address of a function inside it, whatever path it was loaded from. The
// reference count stays unchanged, so the handle does not hold the library; null means the class
// is not registered or the lookup failed.
HMODULE library_module(host::EngineHost &engine) {
	const host::ClassRegistration *registration = engine.find_class("ScreenReader");
	HMODULE module = nullptr;
	if (registration) {
		GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
				reinterpret_cast<LPCWSTR>(registration->info.create_instance_func), &module);
	}
	return module;
}

// GoogleTest calls this to print a call when a comparison fails. Text is cut to 60 UTF-8 bytes,
// while the unit count gives its full length.
void PrintTo(const NvdaCall &call, std::ostream *os) {
	static const char *const kinds[] = {"?", "testIfRunning", "speakText", "cancelSpeech"};
	*os << kinds[call.kind >= 1 && call.kind <= 3 ? call.kind : 0];
	if (call.kind == nvda_double_speak_text) {
		*os << "(\"" << utf8(std::wstring(call.text.begin(), call.text.end())).substr(0, 60) << "\", "
			<< call.text.size() << " units)";
	}
}

// --- NVDA client ------------------------------------------------------------------------------

std::wstring NvdaClientDouble::folder_of(const std::string &variant) {
	return test_folder() + L"doubles\\nvda\\" + std::wstring(variant.begin(), variant.end()) + L"\\";
}

std::wstring NvdaClientDouble::path_of(const std::string &variant) {
#ifdef _WIN64
	const bool other_is_32 = true;
#else
	const bool other_is_32 = false;
#endif
	// In a 64-bit build "full" gives the name ending in 64 and "other_arch" the one ending in 32;
	// a 32-bit build swaps them.
	const bool file_is_32 = variant == "other_arch" ? other_is_32 : !other_is_32;
	return folder_of(variant) + (file_is_32 ? L"nvdaControllerClient32.dll" : L"nvdaControllerClient64.dll");
}

NvdaClientDouble::NvdaClientDouble(const std::string &variant) : file(path_of(variant)) {
	module = LoadLibraryW(file.c_str());
	EXPECT_NE(module, nullptr) << "cannot load " << utf8(file);
	forget_calls();
}

NvdaClientDouble::~NvdaClientDouble() {
	if (module) {
		FreeLibrary(module);
	}
}

template <typename Function>
Function NvdaClientDouble::control(const char *name) const {
	FARPROC address = module ? GetProcAddress(module, name) : nullptr;
	EXPECT_NE(address, nullptr) << name;
	// The step through void (*)() is the generic function type that GCC's cast-function-type
	// warning accepts.
	return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// The answers are also kept in the object, so that forget_calls can send them again.
void NvdaClientDouble::answer(std::uint32_t running, std::uint32_t speak) {
	running_status = running;
	speak_status = speak;
	if (auto set = control<NvdaDoubleAnswerFunction>("nvda_double_answer")) {
		set(running, speak);
	}
}

void NvdaClientDouble::forget_calls() {
	if (auto reset = control<NvdaDoubleResetFunction>("nvda_double_reset")) {
		reset();
	}
	// Sent after the reset, so the case's answers hold whatever the reset did to them.
	answer(running_status, speak_status);
}

std::vector<NvdaCall> NvdaClientDouble::calls() const {
	std::vector<NvdaCall> out;
	auto count = control<NvdaDoubleCallCountFunction>("nvda_double_call_count");
	auto kind = control<NvdaDoubleCallKindFunction>("nvda_double_call_kind");
	auto text = control<NvdaDoubleCallTextFunction>("nvda_double_call_text");
	if (!count || !kind || !text) {
		return out;
	}
	for (std::int32_t i = 0; i < count(); ++i) {
		// With no buffer the function returns the length in units; the second call then fills a
		// string of exactly that size.
		std::u16string units(text(i, nullptr, 0), u'\0');
		text(i, units.data(), static_cast<std::int32_t>(units.size()));
		out.push_back({kind(i), units});
	}
	return out;
}

// --- JAWS object ------------------------------------------------------------------------------

JawsApiDouble::JawsApiDouble() {
	// The class ends up unregistered here, so a case that wants JAWS's object to be creatable
	// calls register_class first.
	const std::wstring file = test_folder() + L"doubles\\jaws\\jaws_api_double.dll";
	module = LoadLibraryW(file.c_str());
	EXPECT_NE(module, nullptr) << "cannot load " << utf8(file);
	if (auto reset = control<JawsDoubleResetFunction>("jaws_double_reset")) {
		reset();
	}
	unregister_class(); // whatever an interrupted run left registered
}

// Both clean-up calls run code inside the DLL, so they have to come before FreeLibrary.
JawsApiDouble::~JawsApiDouble() {
	if (auto stop = control<JawsDoubleStopWatchingStringsFunction>("jaws_double_stop_watching_strings")) {
		stop();
	}
	unregister_class();
	if (module) {
		FreeLibrary(module);
	}
}

template <typename Function>
Function JawsApiDouble::control(const char *name) const {
	FARPROC address = module ? GetProcAddress(module, name) : nullptr;
	EXPECT_NE(address, nullptr) << name;
	return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

void JawsApiDouble::register_class() {
	if (auto registration = control<HRESULT(STDAPICALLTYPE *)()>("DllRegisterServer")) {
		EXPECT_EQ(registration(), S_OK);
	}
}

void JawsApiDouble::unregister_class() {
	if (auto removal = control<HRESULT(STDAPICALLTYPE *)()>("DllUnregisterServer")) {
		// The result is ignored because there may be nothing registered, as in a case that never
		// called register_class.
		removal();
	}
}

void JawsApiDouble::behave(const JawsDoubleBehaviour &behaviour) {
	if (auto set = control<JawsDoubleBehaveFunction>("jaws_double_behave")) {
		set(&behaviour);
	}
}

std::vector<JawsCall> JawsApiDouble::calls() const {
	std::vector<JawsCall> out;
	auto count = control<JawsDoubleCountFunction>("jaws_double_record_count");
	auto record = control<JawsDoubleRecordFunction>("jaws_double_record");
	auto text = control<JawsDoubleTextFunction>("jaws_double_text");
	if (!count || !record || !text) {
		return out;
	}
	for (std::int32_t i = 0; i < count(); ++i) {
		// Zeroed first, so a record left unfilled has a text length of 0 and yields an empty
		// string.
		JawsDoubleRecord entry{};
		record(i, &entry);
		std::u16string units(entry.text_length, u'\0');
		text(i, units.data(), entry.text_length);
		out.push_back({entry.kind, entry.interrupt, entry.locale, units, entry.object});
	}
	return out;
}

std::vector<std::int32_t> JawsApiDouble::call_kinds() const {
	std::vector<std::int32_t> kinds;
	for (const JawsCall &call : calls()) {
		kinds.push_back(call.kind);
	}
	return kinds;
}

// No real count is -1, so a missing function cannot pass for a correct number.
std::int32_t JawsApiDouble::objects_made() const {
	auto made = control<JawsDoubleCountFunction>("jaws_double_objects_made");
	return made ? made() : -1;
}

std::int32_t JawsApiDouble::objects_alive() const {
	auto alive = control<JawsDoubleCountFunction>("jaws_double_objects_alive");
	return alive ? alive() : -1;
}

std::int32_t JawsApiDouble::apartment_at_release() const {
	auto apartment = control<JawsDoubleApartmentFunction>("jaws_double_apartment_at_release");
	return apartment ? apartment() : -2;
}

std::int32_t JawsApiDouble::foreign_thread_calls() const {
	auto foreign = control<JawsDoubleCountFunction>("jaws_double_foreign_thread_calls");
	return foreign ? foreign() : -1;
}

bool JawsApiDouble::watch_strings(HMODULE library) {
	auto watch = control<JawsDoubleWatchStringsFunction>("jaws_double_watch_strings");
	return watch && watch(library) == 1;
}

std::int32_t JawsApiDouble::live_strings() const {
	auto live = control<JawsDoubleCountFunction>("jaws_double_live_strings");
	return live ? live() : -1;
}

// --- JAWS's window, the flag, the search folder --------------------------------------------------

JawsWindow::JawsWindow() {
	// Registered once per process, since registering the same name again would fail; later windows
	// reuse the class.
	static const ATOM window_class = [] {
		WNDCLASSW description{};
		description.lpfnWndProc = DefWindowProcW;
		description.hInstance = GetModuleHandleW(nullptr);
		description.lpszClassName = L"JFWUI2";
		return RegisterClassW(&description);
	}();
	EXPECT_NE(window_class, 0);
	window = CreateWindowExW(0, L"JFWUI2", L"", WS_OVERLAPPED, 0, 0, 16, 16, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
	EXPECT_NE(window, nullptr) << "no JFWUI2 window (error " << GetLastError() << ")";
}

// Windows lets only the creating thread destroy a window, so this object must end on the thread
// that made it.
JawsWindow::~JawsWindow() {
	if (window) {
		DestroyWindow(window);
	}
}

ScreenReaderFlag::ScreenReaderFlag() {
	set(true);
	EXPECT_TRUE(is_on());
}

ScreenReaderFlag::~ScreenReaderFlag() {
	set(false);
}

void ScreenReaderFlag::set(bool on) {
	// The last argument, 0, neither saves the setting to the user's profile nor broadcasts the
	// change.
	EXPECT_TRUE(SystemParametersInfoW(SPI_SETSCREENREADER, on ? TRUE : FALSE, nullptr, 0));
}

bool ScreenReaderFlag::is_on() {
	BOOL flag = FALSE;
	// A failed query counts as off.
	return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &flag, 0) && flag;
}

// Windows keeps one such folder per process, so a second object replaces the first's folder, and
// whichever ends first restores the default search order for both.
DllSearchFolder::DllSearchFolder(const std::wstring &folder) {
	EXPECT_TRUE(SetDllDirectoryW(folder.c_str()));
}

DllSearchFolder::~DllSearchFolder() {
	SetDllDirectoryW(nullptr);
}

} // namespace screen_reader_test
