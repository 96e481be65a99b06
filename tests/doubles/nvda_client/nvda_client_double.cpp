// Our stand-in for NVDA's controller client: the three functions the library looks up, with the
// calling convention of the real client (stdcall on x86, exported without decoration), answering
// what the test sets and logging every call in order. Builds can leave out cancelSpeech or
// testIfRunning, as clients that lack them.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nvda_client_double.h"

namespace {

struct Call {
	std::int32_t kind;
	std::u16string text;
};

std::vector<Call> calls;
std::uint32_t running_status = 0;
std::uint32_t speak_status = 0;

} // namespace

#define NVDA_DOUBLE_EXPORT extern "C" __declspec(dllexport)

#ifndef NVDA_DOUBLE_WITHOUT_TEST_IF_RUNNING
NVDA_DOUBLE_EXPORT std::uint32_t WINAPI nvdaController_testIfRunning() {
	calls.push_back({nvda_double_test_if_running, {}});
	return running_status;
}
#endif

NVDA_DOUBLE_EXPORT std::uint32_t WINAPI nvdaController_speakText(const wchar_t *text) {
	const auto *units = reinterpret_cast<const char16_t *>(text);
	calls.push_back({nvda_double_speak_text, units ? std::u16string(units) : std::u16string()});
	return speak_status;
}

#ifndef NVDA_DOUBLE_WITHOUT_CANCEL_SPEECH
NVDA_DOUBLE_EXPORT std::uint32_t WINAPI nvdaController_cancelSpeech() {
	calls.push_back({nvda_double_cancel_speech, {}});
	return 0;
}
#endif

NVDA_DOUBLE_EXPORT void nvda_double_reset() {
	calls.clear();
	running_status = 0;
	speak_status = 0;
}

NVDA_DOUBLE_EXPORT void nvda_double_answer(std::uint32_t running, std::uint32_t speak) {
	running_status = running;
	speak_status = speak;
}

NVDA_DOUBLE_EXPORT std::int32_t nvda_double_call_count() {
	return static_cast<std::int32_t>(calls.size());
}

NVDA_DOUBLE_EXPORT std::int32_t nvda_double_call_kind(std::int32_t index) {
	return index >= 0 && index < nvda_double_call_count() ? calls[index].kind : 0;
}

NVDA_DOUBLE_EXPORT std::int32_t nvda_double_call_text(std::int32_t index, char16_t *buffer, std::int32_t capacity) {
	if (index < 0 || index >= nvda_double_call_count()) {
		return -1;
	}
	const std::u16string &text = calls[index].text;
	for (std::int32_t i = 0; i < capacity && i < static_cast<std::int32_t>(text.size()); ++i) {
		buffer[i] = text[i];
	}
	return static_cast<std::int32_t>(text.size());
}
