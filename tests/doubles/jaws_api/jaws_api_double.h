#pragma once
// The control side of our stand-in for JAWS's automation object. A test loads the double's DLL
// by its full path (the same module COM loads for the library under test), registers it under
// "FreedomSci.JawsApi" with DllRegisterServer, sets its behaviour and reads back the calls.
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
};

typedef void (*JawsDoubleResetFunction)(); // forget the log and the counts, behave normally
typedef void (*JawsDoubleBehaveFunction)(const JawsDoubleBehaviour *behaviour);
typedef std::int32_t (*JawsDoubleCountFunction)();
// Copies record `index`; false when there is none.
typedef std::int32_t (*JawsDoubleRecordFunction)(std::int32_t index, JawsDoubleRecord *record);
// Copies up to `capacity` units of SayString's text of record `index`; returns its full length.
typedef std::int32_t (*JawsDoubleTextFunction)(std::int32_t index, char16_t *buffer, std::int32_t capacity);
// 1 when COM was still initialised on the thread at the last object's final Release, 0 when not,
// -1 before any object went.
typedef std::int32_t (*JawsDoubleApartmentFunction)();
}
