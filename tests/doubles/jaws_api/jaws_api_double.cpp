// Our stand-in for JAWS's automation object: an in-process COM server whose class answers
// IDispatch with the methods SayString(text, interrupt) and StopSpeech(). It insists on the
// calling shape a real automation object takes (no interface id, method call, positional
// arguments last first) and logs every lookup and call for the test. Like a proxy to JAWS's
// out-of-process server, an object answers only the thread that made it, and SayString takes
// only a live BSTR that the watched library made (string_ledger.h).
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "jaws_api_double.h"
#include "string_ledger.h"

namespace {

// {672D58A2-B39C-4CD2-B665-95BF1DA31D3E}
const CLSID double_class = {0x672d58a2, 0xb39c, 0x4cd2, {0xb6, 0x65, 0x95, 0xbf, 0x1d, 0xa3, 0x1d, 0x3e}};
// Must spell the same GUID as double_class: registration writes this text, while DllGetClassObject
// compares the binary form.
const wchar_t double_class_text[] = L"{672D58A2-B39C-4CD2-B665-95BF1DA31D3E}";
const wchar_t prog_id[] = L"FreedomSci.JawsApi";

// GetIDsOfNames hands these ids out and Invoke accepts no others, so a caller has to look a name
// up before it can call it.
constexpr DISPID say_string_id = 1;
constexpr DISPID stop_speech_id = 2;

// The record is the plain structure copied out by jaws_double_record; the text stays on this side
// and is fetched separately through jaws_double_text.
struct Entry {
	JawsDoubleRecord record;
	std::u16string text;
};

std::vector<Entry> entries;
JawsDoubleBehaviour behaviour{};
std::int32_t objects_made = 0;
std::int32_t objects_alive = 0; // of those made since the last reset
std::int32_t generation = 0; // counts resets
std::int32_t apartment_at_release = -1;
std::int32_t foreign_thread_calls = 0;
HMODULE own_module = nullptr;

void log(std::int32_t object, std::int32_t kind, LCID locale, std::int32_t interrupt = 0, const std::u16string &text = {}) {
	entries.push_back(
			{{kind, interrupt, static_cast<std::uint32_t>(locale), static_cast<std::int32_t>(text.size()), object}, text});
}

// CoGetApartmentType fails on a thread that has no apartment, so its success serves as the answer;
// the type and qualifier are discarded.
bool com_initialised_here() {
	APTTYPE type;
	APTTYPEQUALIFIER qualifier;
	return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

class JawsApi final : public IDispatch {
public:
	JawsApi() : serial(++objects_made), thread(GetCurrentThreadId()), made_in(generation) { ++objects_alive; }

	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
		if (!object) {
			return E_POINTER;
		}
		if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
			*object = static_cast<IDispatch *>(this);
			AddRef();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
	ULONG STDMETHODCALLTYPE Release() override {
		on_own_thread();
		const ULONG left = --references;
		if (left == 0) {
			apartment_at_release = com_initialised_here() ? 1 : 0;
			if (made_in == generation) {
				--objects_alive;
			}
			delete this;
		}
		return left;
	}

	HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
		*count = 0;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override {
		*info = nullptr;
		return DISP_E_BADINDEX;
	}

	HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) override {
		if (!on_own_thread()) {
			return RPC_E_WRONG_THREAD;
		}
		if (!IsEqualIID(iid, IID_NULL) || count != 1 || !names || !ids) {
			return E_INVALIDARG;
		}
		if (lstrcmpiW(names[0], L"SayString") == 0) {
			log(serial, jaws_double_look_up_say_string, locale);
			if (behaviour.say_string_missing) {
				ids[0] = DISPID_UNKNOWN;
				return DISP_E_UNKNOWNNAME;
			}
			ids[0] = say_string_id;
			return S_OK;
		}
		if (lstrcmpiW(names[0], L"StopSpeech") == 0) {
			log(serial, jaws_double_look_up_stop_speech, locale);
			ids[0] = stop_speech_id;
			return S_OK;
		}
		log(serial, jaws_double_look_up_other, locale);
		ids[0] = DISPID_UNKNOWN;
		return DISP_E_UNKNOWNNAME;
	}

	HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS *params, VARIANT *result,
			EXCEPINFO *, UINT *) override {
		if (!on_own_thread()) {
			return RPC_E_WRONG_THREAD;
		}
		if (!IsEqualIID(iid, IID_NULL)) {
			return DISP_E_UNKNOWNINTERFACE;
		}
		if (!(flags & DISPATCH_METHOD) || !params) {
			return DISP_E_MEMBERNOTFOUND;
		}
		if (result) {
			VariantInit(result);
		}
		if (id == say_string_id) {
			return say_string(*params, locale);
		}
		if (id == stop_speech_id) {
			if (params->cArgs != 0 || params->cNamedArgs != 0) {
				return DISP_E_BADPARAMCOUNT;
			}
			log(serial, jaws_double_stop_speech, locale);
			return S_OK;
		}
		return DISP_E_MEMBERNOTFOUND;
	}

private:
	// Counts a call from another thread than the object's own, as COM would refuse it.
	bool on_own_thread() const {
		if (GetCurrentThreadId() == thread) {
			return true;
		}
		++foreign_thread_calls;
		return false;
	}

	// SayString(text, interrupt): IDispatch hands positional arguments over last first.
	HRESULT say_string(const DISPPARAMS &params, LCID locale) const {
		if (params.cArgs != 2 || params.cNamedArgs != 0 || !params.rgvarg) {
			return DISP_E_BADPARAMCOUNT;
		}
		const VARIANTARG &interrupt = params.rgvarg[0];
		const VARIANTARG &text = params.rgvarg[1];
		if (interrupt.vt != VT_BOOL || text.vt != VT_BSTR) {
			return DISP_E_TYPEMISMATCH;
		}
		if (string_ledger_watching() && !string_ledger_holds(text.bstrVal)) {
			return DISP_E_TYPEMISMATCH; // not a BSTR of the library's own making, or one it freed
		}
		const auto *units = reinterpret_cast<const char16_t *>(text.bstrVal);
		log(serial, jaws_double_say_string, locale, interrupt.boolVal, std::u16string(units ? units : u"", SysStringLen(text.bstrVal)));
		return behaviour.say_string_fails ? E_FAIL : S_OK;
	}

	const std::int32_t serial; // 1 for the first object made since the last reset
	const DWORD thread; // that made the object
	const std::int32_t made_in; // the generation: an object left over from before a reset counts no more
	// Starts at 1, the reference held by CreateInstance while it asks for the interface.
	ULONG references = 1;
};

class Factory final : public IClassFactory {
public:
	// Adds no reference, since the factory is a static object whose AddRef and Release return
	// fixed numbers and never destroy it.
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
		if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
			*object = static_cast<IClassFactory *>(this);
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // one static factory per process
	ULONG STDMETHODCALLTYPE Release() override { return 1; }

	HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **object) override {
		*object = nullptr;
		if (outer) {
			return CLASS_E_NOAGGREGATION;
		}
		if (behaviour.creation_fails) {
			return E_OUTOFMEMORY;
		}
		// An exception must not cross the COM boundary, hence the nothrow form and the null check.
		JawsApi *api = new (std::nothrow) JawsApi();
		if (!api) {
			return E_OUTOFMEMORY;
		}
		// The count goes from 1 to 2 here and back to 1 with the Release, leaving the caller as
		// sole owner. If the interface is unknown it stays at 1, and the same Release destroys the
		// object.
		const HRESULT result = api->QueryInterface(iid, object);
		api->Release();
		return result;
	}
	HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

// A null name writes the key's default value, any other name a named value. RegCreateKeyExW opens
// the key if it exists and otherwise creates it, parents included.
bool set_default_value(HKEY root, const std::wstring &key, const wchar_t *name, const std::wstring &value) {
	HKEY opened;
	if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
		return false;
	}
	// REG_SZ data is measured in bytes with its terminator: "Both" takes (4 + 1) * 2 = 10.
	const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
	const bool written = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), bytes) == ERROR_SUCCESS;
	RegCloseKey(opened);
	return written;
}

} // namespace

#define JAWS_DOUBLE_EXPORT extern "C" __declspec(dllexport)

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void *) {
	if (reason == DLL_PROCESS_ATTACH) {
		// DllRegisterServer needs this handle to find the DLL's own path; a null handle would give
		// the path of the running program.
		own_module = module;
	}
	return TRUE;
}

JAWS_DOUBLE_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID class_id, REFIID iid, void **object) {
	if (!IsEqualCLSID(class_id, double_class)) {
		*object = nullptr;
		return CLASS_E_CLASSNOTAVAILABLE;
	}
	return factory.QueryInterface(iid, object);
}

JAWS_DOUBLE_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
	return objects_alive == 0 ? S_OK : S_FALSE;
}

// Registers the class under JAWS's ProgID in the classes root, as regsvr32 would. (Wine 8
// reads ProgIDs from the machine's classes only, not from the user's.)
JAWS_DOUBLE_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer() {
	wchar_t path[MAX_PATH];
	const DWORD length = GetModuleFileNameW(own_module, path, MAX_PATH);
	// GetModuleFileNameW returns the full buffer size when it had to cut the path, and a cut path
	// must not be registered.
	if (length == 0 || length == MAX_PATH) {
		return SELFREG_E_CLASS;
	}
	const std::wstring class_key = std::wstring(L"CLSID\\") + double_class_text;
	// The chain stops at the first write that fails. Keys written up to then stay until
	// DllUnregisterServer deletes both trees.
	const bool registered = set_default_value(HKEY_CLASSES_ROOT, prog_id, nullptr, L"JAWS API double") &&
			set_default_value(HKEY_CLASSES_ROOT, std::wstring(prog_id) + L"\\CLSID", nullptr, double_class_text) &&
			set_default_value(HKEY_CLASSES_ROOT, class_key + L"\\InprocServer32", nullptr, path) &&
			set_default_value(HKEY_CLASSES_ROOT, class_key + L"\\InprocServer32", L"ThreadingModel", L"Both");
	return registered ? S_OK : SELFREG_E_CLASS;
}

JAWS_DOUBLE_EXPORT HRESULT STDAPICALLTYPE DllUnregisterServer() {
	// The results are ignored, so unregistering also succeeds when the keys are not there.
	RegDeleteTreeW(HKEY_CLASSES_ROOT, prog_id);
	RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + double_class_text).c_str());
	return S_OK;
}

JAWS_DOUBLE_EXPORT void jaws_double_reset() {
	entries.clear();
	behaviour = {};
	objects_made = 0;
	objects_alive = 0;
	++generation;
	apartment_at_release = -1;
	foreign_thread_calls = 0;
}

JAWS_DOUBLE_EXPORT void jaws_double_behave(const JawsDoubleBehaviour *wanted) {
	behaviour = *wanted;
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_objects_made() {
	return objects_made;
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_objects_alive() {
	return objects_alive;
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_record_count() {
	return static_cast<std::int32_t>(entries.size());
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_record(std::int32_t index, JawsDoubleRecord *record) {
	if (index < 0 || index >= jaws_double_record_count()) {
		return 0;
	}
	*record = entries[index].record;
	return 1;
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_text(std::int32_t index, char16_t *buffer, std::int32_t capacity) {
	if (index < 0 || index >= jaws_double_record_count()) {
		return -1;
	}
	const std::u16string &text = entries[index].text;
	// No terminator is written. A text of 5 units with capacity 3 copies 3 and returns 5, and
	// capacity 0 only asks for the length.
	for (std::int32_t i = 0; i < capacity && i < static_cast<std::int32_t>(text.size()); ++i) {
		buffer[i] = text[i];
	}
	return static_cast<std::int32_t>(text.size());
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_apartment_at_release() {
	return apartment_at_release;
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_foreign_thread_calls() {
	return foreign_thread_calls;
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_watch_strings(HMODULE library) {
	return string_ledger_watch(library) ? 1 : 0;
}

JAWS_DOUBLE_EXPORT void jaws_double_stop_watching_strings() {
	string_ledger_stop();
}

JAWS_DOUBLE_EXPORT std::int32_t jaws_double_live_strings() {
	return string_ledger_live();
}
