#pragma once
// The control side of our stand-in for JAWS's automation object. A test loads the double's DLL
// by its full path (the same module COM loads for the library under test), registers it under
// "FreedomSci.JawsApi" with DllRegisterServer, sets its behaviour and reads back the calls.
#include <windows.h>

#include <cstdint>

extern "C" {
// Entries in the log, in the order they arrived.
enum JawsDoubleCall : std::int32_t {
	jaws_double_look_up_say_string = 1,
	jaws_double_say_string = 2,
	jaws_double_look_up_stop_speech = 3,
	jaws_double_stop_speech = 4,
	jaws_double_look_up_other = 5,
};

struct JawsDoubleBehaviour {
	std::int32_t say_string_fails; // SayString returns E_FAIL
	std::int32_t say_string_missing; // the name "SayString" is unknown
	std::int32_t creation_fails; // the class factory makes no object
};

struct JawsDoubleRecord {
	std::int32_t kind;
	std::int32_t interrupt; // SayString's flag as it arrived (VARIANT_TRUE is -1)
	std::uint32_t locale; // of the lookup or the call
	std::int32_t text_length; // SayString's text in UTF-16 units (its BSTR length)
	std::int32_t object; // which object was called: 1 for the first made since the last reset
};

// Forget the log and the counts (objects made before no longer count as alive), behave normally.
typedef void (*JawsDoubleResetFunction)();
typedef void (*JawsDoubleBehaveFunction)(const JawsDoubleBehaviour *behaviour);
typedef std::int32_t (*JawsDoubleCountFunction)();
// Copies record `index`; false when there is none.
typedef std::int32_t (*JawsDoubleRecordFunction)(std::int32_t index, JawsDoubleRecord *record);
// Copies up to `capacity` units of SayString's text of record `index`; returns its full length.
typedef std::int32_t (*JawsDoubleTextFunction)(std::int32_t index, char16_t *buffer, std::int32_t capacity);
// 1 when COM was still initialised on the thread at the last object's final Release, 0 when not,
// -1 before any object went.
typedef std::int32_t (*JawsDoubleApartmentFunction)();
// jaws_double_foreign_thread_calls: calls (Release included) that reached an object from another
// thread than the one that made it; such lookups and calls were refused with RPC_E_WRONG_THREAD.
// jaws_double_live_strings: BSTRs the watched library made and has not freed yet.

// Starts the account of the BSTRs that the library module makes and frees (SysAllocString,
// SysFreeString, VariantClear); from then on SayString refuses any text that is not a live BSTR
// of the library's own. 0 when the module imports none of those functions.
typedef std::int32_t (*JawsDoubleWatchStringsFunction)(HMODULE library);
typedef void (*JawsDoubleStopWatchingStringsFunction)(); // puts the library's imports back
}
