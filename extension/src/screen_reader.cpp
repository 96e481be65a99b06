#include "screen_reader.h"

#include <string>

#include "screen_reader_client_search.h"
#include "screen_reader_windows.h"

namespace belvarund {

namespace {

#if defined(_WIN32) && !defined(_WIN64)
constexpr char16_t client_file_name[] = u"nvdaControllerClient32.dll";
constexpr char load_failure_message[] = "nvdaControllerClient32.dll was not found";
constexpr char missing_functions_message[] = "nvdaControllerClient32.dll loaded but is missing its functions";
#else
constexpr char16_t client_file_name[] = u"nvdaControllerClient64.dll";
constexpr char load_failure_message[] = "nvdaControllerClient64.dll was not found";
constexpr char missing_functions_message[] = "nvdaControllerClient64.dll loaded but is missing its functions";
#endif

template <typename Function>
Function client_function(HMODULE client, const char *name) {
	// Through a plain function pointer first: GetProcAddress's type says nothing of the real one.
	return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(client, name)));
}

// Looks a method of JAWS's object up by name; the identifier is not kept between calls.
bool look_up(IDispatch *object, OLECHAR *name, DISPID *id) {
	return SUCCEEDED(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, id));
}

} // namespace

ScreenReader::ScreenReader() {
	// Only from folders the game vouches for. A miss leaves its message.
	adopt_nvda_client(load_trusted_nvda_client(client_file_name));
}

ScreenReader::~ScreenReader() {
	end_com();
	if (nvda_client) {
		FreeLibrary(nvda_client);
		nvda_client = nullptr;
	}
}

// The script names the file: Windows' own rules for a path apply.
bool ScreenReader::load_nvda_client(const char16_t *path) {
	return adopt_nvda_client(LoadLibraryW(as_wide(path)));
}

bool ScreenReader::adopt_nvda_client(HMODULE client) {
	if (!client) {
		last_error = load_failure_message;
		return false;
	}
	nvda_client = client;
	nvda_test_if_running = client_function<NvdaStatusFunction>(client, "nvdaController_testIfRunning");
	nvda_speak_text = client_function<NvdaSpeakFunction>(client, "nvdaController_speakText");
	nvda_cancel_speech = client_function<NvdaStatusFunction>(client, "nvdaController_cancelSpeech");
	if (nvda_test_if_running && nvda_speak_text) {
		last_error = godot::String();
		return true;
	}
	last_error = missing_functions_message;
	FreeLibrary(client);
	nvda_client = nullptr;
	nvda_test_if_running = nullptr;
	nvda_speak_text = nullptr;
	nvda_cancel_speech = nullptr;
	return false;
}

bool ScreenReader::nvda_usable() const {
	return nvda_client && nvda_speak_text;
}

bool ScreenReader::nvda_running() {
	return nvda_usable() && nvda_test_if_running() == 0;
}

bool ScreenReader::jaws_running() const {
	return FindWindowW(as_wide(u"JFWUI2"), nullptr) != nullptr;
}

bool ScreenReader::is_available() const {
	return nvda_usable();
}

bool ScreenReader::try_path(const godot::String &absolute_path) {
	if (nvda_usable()) {
		return true;
	}
	const std::u16string path = absolute_path.utf16();
	// A NUL inside would cut the path short and load a file the script did not name.
	if (path.find(u'\0') != std::u16string::npos) {
		last_error = load_failure_message;
		return false;
	}
	return load_nvda_client(path.c_str());
}

bool ScreenReader::is_running() {
	return nvda_running() || jaws_running();
}

godot::String ScreenReader::which() {
	if (nvda_running()) {
		return "NVDA";
	}
	if (jaws_running()) {
		return "JAWS";
	}
	return godot::String();
}

bool ScreenReader::a_reader_is_on() {
	BOOL flag = 0; // screen readers raise this system-wide flag while they run
	if (SystemParametersInfoW(SPI_GETSCREENREADER, 0, &flag, 0) && flag) {
		return true;
	}
	return nvda_running() || jaws_running();
}

bool ScreenReader::speak(const godot::String &text, bool interrupt) {
	if (nvda_running()) {
		if (interrupt && nvda_cancel_speech) {
			nvda_cancel_speech();
		}
		const std::u16string wide_text = text.utf16();
		const auto status = static_cast<std::int32_t>(nvda_speak_text(wide_text.c_str()));
		if (status == 0) {
			return true;
		}
		last_error = godot::String("nvdaController_speakText returned ") + godot::String::num_int64(status);
		return false;
	}
	if (jaws_running()) {
		return jaws_say(text, interrupt);
	}
	return false;
}

// True when JAWS's object or a COM initialisation of this object belongs to another thread.
bool ScreenReader::com_is_elsewhere() const {
	return (jaws_api || com_initialised) && com_thread != GetCurrentThreadId();
}

// Releases JAWS's object and undoes this object's COM initialisation, on the thread that holds
// them. From any other thread both would break COM (an apartment's object released outside it,
// a thread's COM ended by another), so there the one reference and the initialisation are
// abandoned instead.
void ScreenReader::end_com() {
	if (!com_is_elsewhere()) {
		if (jaws_api) {
			jaws_api->Release(); // the object goes before its apartment
		}
		if (com_initialised) {
			CoUninitialize();
		}
	}
	jaws_api = nullptr;
	com_initialised = false;
	com_thread = 0;
}

bool ScreenReader::jaws_say(const godot::String &text, bool interrupt) {
	if (com_is_elsewhere()) {
		end_com(); // this thread starts afresh, with an object of its own apartment
	}
	if (!jaws_api) {
		if (!com_initialised) {
			// Another apartment mode already on this thread is no stop: the object can still be made.
			const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
			com_initialised = started == S_OK || started == S_FALSE;
		}
		com_thread = GetCurrentThreadId();
		CLSID jaws_class;
		if (FAILED(CLSIDFromProgID(as_wide(u"FreedomSci.JawsApi"), &jaws_class))) {
			last_error = "JAWS is running but FreedomSci.JawsApi is not registered";
			return false;
		}
		void *object = nullptr;
		if (FAILED(CoCreateInstance(jaws_class, nullptr, CLSCTX_ALL, IID_IDispatch, &object)) || !object) {
			last_error = "could not make JAWS's API object";
			return false;
		}
		jaws_api = static_cast<IDispatch *>(object);
	}

	OLECHAR say_string[] = BELVARUND_WIDE("SayString");
	DISPID say_id = 0;
	if (!look_up(jaws_api, say_string, &say_id)) {
		last_error = "JAWS's API has no SayString";
		return false;
	}

	const std::u16string wide_text = text.utf16();
	BSTR text_argument = SysAllocString(as_wide(wide_text.c_str()));
	VARIANTARG arguments[2]; // IDispatch takes positional arguments last first
	VariantInit(&arguments[0]);
	VariantInit(&arguments[1]);
	arguments[0].vt = VT_BOOL;
	arguments[0].boolVal = interrupt ? VARIANT_TRUE : VARIANT_FALSE;
	arguments[1].vt = VT_BSTR;
	arguments[1].bstrVal = text_argument;
	DISPPARAMS parameters{arguments, nullptr, 2, 0};
	VARIANT result;
	VariantInit(&result);

	const HRESULT called = jaws_api->Invoke(say_id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
			&result, nullptr, nullptr);
	SysFreeString(text_argument);
	VariantClear(&result);

	if (FAILED(called)) {
		// A broken object is not used again: the next speech to JAWS makes a new one.
		jaws_api->Release();
		jaws_api = nullptr;
		last_error = "JAWS's SayString failed";
		return false;
	}
	return true;
}

void ScreenReader::cancel() {
	if (nvda_usable() && nvda_cancel_speech) {
		nvda_cancel_speech();
	}
	if (jaws_api && !com_is_elsewhere()) {
		// Only an object that earlier speech on this thread made: stopping starts no COM and
		// makes no object.
		OLECHAR stop_speech[] = BELVARUND_WIDE("StopSpeech");
		DISPID stop_id = 0;
		if (look_up(jaws_api, stop_speech, &stop_id)) {
			DISPPARAMS no_arguments{nullptr, nullptr, 0, 0};
			jaws_api->Invoke(stop_id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &no_arguments, nullptr,
					nullptr, nullptr);
		}
	}
}

godot::String ScreenReader::get_last_error() const {
	return last_error;
}

void ScreenReader::_bind_methods() {
	using godot::ClassDB;
	ClassDB::bind_method(D_METHOD("is_available"), &ScreenReader::is_available);
	ClassDB::bind_method(D_METHOD("try_path", "absolute_path"), &ScreenReader::try_path);
	ClassDB::bind_method(D_METHOD("is_running"), &ScreenReader::is_running);
	ClassDB::bind_method(D_METHOD("which"), &ScreenReader::which);
	ClassDB::bind_method(D_METHOD("a_reader_is_on"), &ScreenReader::a_reader_is_on);
	ClassDB::bind_method(D_METHOD("speak", "text", "interrupt"), &ScreenReader::speak);
	ClassDB::bind_method(D_METHOD("cancel"), &ScreenReader::cancel);
	ClassDB::bind_method(D_METHOD("get_last_error"), &ScreenReader::get_last_error);
}

} // namespace belvarund
