#pragma once
// The double's account of the BSTRs that the library under test makes and frees. The library's
// imports of SysAllocString, SysFreeString and VariantClear are pointed at the ledger's own
// versions, which call the real ones and keep the strings that are still alive.
#include <windows.h>

#include <oleauto.h>

#include <cstdint>

bool string_ledger_watch(HMODULE library); // false when the library imports none of them
void string_ledger_stop();
std::int32_t string_ledger_live();
bool string_ledger_watching();
bool string_ledger_holds(BSTR text); // a live string that the library made
