#pragma once
// Stand-ins for the Windows calls of ScreenReader on the Linux test vehicle. They answer as a
// Windows machine on which no screen reader is installed or running: no NVDA client loads,
// no JAWS window exists, the system's screen-reader flag is off, and JAWS's class is not
// registered. Nothing here imitates Windows beyond those answers.
#include <unistd.h>

#include <cstdint>

#include "belvarund_platform/windows_types.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR *;
using BSTR = OLECHAR *;
using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using FARPROC = void (*)();

struct GUID {
	std::uint32_t data1;
	std::uint16_t data2;
	std::uint16_t data3;
	std::uint8_t data4[8];
};
using CLSID = GUID;
using IID = GUID;
inline constexpr IID IID_NULL{};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
inline constexpr bool FAILED(HRESULT result) { return result < 0; }

inline constexpr UINT SPI_GETSCREENREADER = 0x46;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
	VARTYPE vt = VT_EMPTY;
	union {
		VARIANT_BOOL boolVal;
		BSTR bstrVal;
	};
};
using VARIANTARG = VARIANT;

struct DISPPARAMS {
	VARIANTARG *rgvarg;
	DISPID *rgdispidNamedArgs;
	UINT cArgs;
	UINT cNamedArgs;
};

struct EXCEPINFO;

// Only the part of IDispatch that ScreenReader calls. No object of it can exist here,
// since no JAWS class is registered.
struct IDispatch {
	virtual std::uint32_t Release() = 0;
	virtual HRESULT GetIDsOfNames(const IID &iid, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) = 0;
	virtual HRESULT Invoke(DISPID id, const IID &iid, LCID locale, WORD flags, DISPPARAMS *params,
			VARIANT *result, EXCEPINFO *exception, UINT *argument_error) = 0;

protected:
	~IDispatch() = default;
};

// Library loading: no NVDA client is installed, and no module's file can be told.
inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x100;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
inline HMODULE LoadLibraryW(const WCHAR *) { return nullptr; }
inline HMODULE LoadLibraryExW(const WCHAR *, void *, DWORD) { return nullptr; }
inline BOOL GetModuleHandleExW(DWORD, const WCHAR *, HMODULE *module) {
	*module = nullptr;
	return 0;
}
inline DWORD GetModuleFileNameW(HMODULE, WCHAR *, DWORD) { return 0; }
inline FARPROC GetProcAddress(HMODULE, const char *) { return nullptr; }
inline BOOL FreeLibrary(HMODULE) { return 1; }

// Windows: no JAWS window; the screen-reader flag answers successfully and is off.
inline HWND FindWindowW(const WCHAR *, const WCHAR *) { return nullptr; }
inline BOOL SystemParametersInfoW(UINT action, UINT, void *value, UINT) {
	if (action == SPI_GETSCREENREADER && value) {
		*static_cast<BOOL *>(value) = 0;
		return 1;
	}
	return 0;
}

// Threads: each has an id of its own, as on Windows.
inline DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

// COM: the apartment starts, but JAWS's ProgID is not registered.
inline HRESULT CoInitializeEx(void *, DWORD) { return S_OK; }
inline void CoUninitialize() {}
inline HRESULT CLSIDFromProgID(const WCHAR *, CLSID *clsid) {
	*clsid = CLSID{};
	return CO_E_CLASSSTRING;
}
inline HRESULT CoCreateInstance(const CLSID &, void *, DWORD, const IID &, void **object) {
	*object = nullptr;
	return REGDB_E_CLASSNOTREG;
}

// OLE Automation: no JAWS object can be made, so no string is ever handed to one.
inline BSTR SysAllocString(const OLECHAR *) { return nullptr; }
inline void SysFreeString(BSTR) {}
inline void VariantInit(VARIANT *variant) { variant->vt = VT_EMPTY; }
inline HRESULT VariantClear(VARIANT *variant) {
	variant->vt = VT_EMPTY;
	return S_OK;
}
