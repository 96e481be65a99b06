#pragma once
// The control side of our stand-in for NVDA's controller client. A test loads the double by
// its full path, reaches these functions through GetProcAddress on the same module the library
// under test loads, sets the double's answers and reads back the calls it received.
#include <cstdint>

extern "C" {
// Call kinds in the log.
enum NvdaDoubleCall : std::int32_t {
	nvda_double_test_if_running = 1,
	nvda_double_speak_text = 2,
	nvda_double_cancel_speech = 3,
};

// Forget all calls; answer 0 (running, spoken) from now on.
typedef void (*NvdaDoubleResetFunction)();
// What nvdaController_testIfRunning and nvdaController_speakText return from now on.
typedef void (*NvdaDoubleAnswerFunction)(std::uint32_t running_status, std::uint32_t speak_status);
typedef std::int32_t (*NvdaDoubleCallCountFunction)();
typedef std::int32_t (*NvdaDoubleCallKindFunction)(std::int32_t index);
// Copies up to `capacity` UTF-16 units of the text of speak call `index`; returns its full length.
typedef std::int32_t (*NvdaDoubleCallTextFunction)(std::int32_t index, char16_t *buffer, std::int32_t capacity);
}
