#include "string_ledger.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

using AllocateFunction = BSTR(WINAPI *)(const OLECHAR *);
using FreeFunction = void(WINAPI *)(BSTR);
using ClearFunction = HRESULT(WINAPI *)(VARIANTARG *);

struct Patch {
	ULONG_PTR *slot;
	ULONG_PTR original;
};

HMODULE watched = nullptr;
std::vector<Patch> patches;
std::set<BSTR> live;

BSTR WINAPI ledger_allocate(const OLECHAR *text) {
	BSTR made = SysAllocString(text);
	if (made) {
		live.insert(made);
	}
	return made;
}

void WINAPI ledger_free(BSTR text) {
	live.erase(text);
	SysFreeString(text);
}

HRESULT WINAPI ledger_clear(VARIANTARG *variant) {
	if (variant && variant->vt == VT_BSTR) {
		live.erase(variant->bstrVal);
	}
	return VariantClear(variant);
}

void write_slot(ULONG_PTR *slot, ULONG_PTR value) {
	DWORD protection = 0;
	VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
	*slot = value;
	VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// The library's import slots for OLEAUT32's functions, found by name in its import directory.
void patch_imports(HMODULE library) {
	struct Replacement {
		const char *name;
		ULONG_PTR function;
	};
	const Replacement replacements[] = {
			{"SysAllocString", reinterpret_cast<ULONG_PTR>(&ledger_allocate)},
			{"SysFreeString", reinterpret_cast<ULONG_PTR>(&ledger_free)},
			{"VariantClear", reinterpret_cast<ULONG_PTR>(&ledger_clear)},
	};
	auto *base = reinterpret_cast<BYTE *>(library);
	const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
	const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
	const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
	if (imports.VirtualAddress == 0) {
		return;
	}
	for (auto *dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress); dll->Name; ++dll) {
		if (lstrcmpiA(reinterpret_cast<const char *>(base + dll->Name), "OLEAUT32.dll") != 0 || !dll->OriginalFirstThunk) {
			continue;
		}
		const auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + dll->OriginalFirstThunk);
		auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + dll->FirstThunk);
		for (; names->u1.AddressOfData; ++names, ++slots) {
			if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
				continue;
			}
			const auto *by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
			for (const Replacement &replacement : replacements) {
				if (std::strcmp(reinterpret_cast<const char *>(by_name->Name), replacement.name) == 0) {
					auto *slot = reinterpret_cast<ULONG_PTR *>(&slots->u1.Function);
					patches.push_back({slot, *slot});
					write_slot(slot, replacement.function);
				}
			}
		}
	}
}

} // namespace

bool string_ledger_watch(HMODULE library) {
	string_ledger_stop();
	// A reference of the ledger's own: the patched slots stay valid until they are put back.
	if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(library), &watched)) {
		watched = nullptr;
		return false;
	}
	patch_imports(watched);
	if (patches.empty()) {
		string_ledger_stop();
		return false;
	}
	return true;
}

void string_ledger_stop() {
	for (const Patch &patch : patches) {
		write_slot(patch.slot, patch.original);
	}
	patches.clear();
	live.clear();
	if (watched) {
		FreeLibrary(watched);
		watched = nullptr;
	}
}

std::int32_t string_ledger_live() {
	return static_cast<std::int32_t>(live.size());
}

bool string_ledger_watching() {
	return watched != nullptr;
}

bool string_ledger_holds(BSTR text) {
	return live.count(text) != 0;
}
