#include "refused_registration.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <cwchar>

namespace raw_keyboard_test {

namespace {
int refused = 0;

BOOL WINAPI refuse_registration(PCRAWINPUTDEVICE, UINT, UINT) {
	++refused;
	SetLastError(ERROR_INVALID_PARAMETER);
	return FALSE;
}

// The engine host loads a private copy of the library, named after the built file.
HMODULE loaded_library() {
	HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
	if (snapshot == INVALID_HANDLE_VALUE) {
		return nullptr;
	}
	HMODULE found = nullptr;
	MODULEENTRY32W entry{};
	entry.dwSize = sizeof(entry);
	for (BOOL more = Module32FirstW(snapshot, &entry); more && found == nullptr; more = Module32NextW(snapshot, &entry)) {
		if (std::wcsncmp(entry.szModule, L"libbelvarund_audio", 18) == 0) {
			found = entry.hModule;
		}
	}
	CloseHandle(snapshot);
	return found;
}

// The library's import address slot for user32's function of that name.
void **import_slot(HMODULE module, const char *dll, const char *function) {
	auto *base = reinterpret_cast<unsigned char *>(module);
	auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
	auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
	const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
	if (imports.VirtualAddress == 0) {
		return nullptr;
	}
	for (auto *descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
			descriptor->Name != 0; ++descriptor) {
		if (_stricmp(reinterpret_cast<const char *>(base + descriptor->Name), dll) != 0 ||
				descriptor->OriginalFirstThunk == 0) {
			continue;
		}
		auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->OriginalFirstThunk);
		auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->FirstThunk);
		for (; names->u1.AddressOfData != 0; ++names, ++slots) {
			if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
				continue;
			}
			auto *name = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
			if (std::strcmp(reinterpret_cast<const char *>(name->Name), function) == 0) {
				return reinterpret_cast<void **>(&slots->u1.Function);
			}
		}
	}
	return nullptr;
}

void write_slot(void **slot, void *value) {
	DWORD protection = 0;
	VirtualProtect(slot, sizeof(void *), PAGE_READWRITE, &protection);
	*slot = value;
	VirtualProtect(slot, sizeof(void *), protection, &protection);
}
} // namespace

RefusedRegistration::RefusedRegistration() {
	HMODULE library = loaded_library();
	if (library == nullptr) {
		return;
	}
	slot = import_slot(library, "user32.dll", "RegisterRawInputDevices");
	if (slot != nullptr) {
		original = *slot;
		write_slot(slot, reinterpret_cast<void *>(&refuse_registration));
	}
}

RefusedRegistration::~RefusedRegistration() {
	if (slot != nullptr) {
		write_slot(slot, original);
	}
}

int RefusedRegistration::refusals() {
	return refused;
}

} // namespace raw_keyboard_test
