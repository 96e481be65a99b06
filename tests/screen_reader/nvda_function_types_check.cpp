// NVDA's client removes its own arguments on x86 (stdcall, as Windows' libraries do). A caller
// that used the C convention instead would leave the stack off by the argument's size after every
// speakText, which no answer of the double shows; so the library's function types are pinned here,
// spelled out apart from the library's own macro.
#include <cstdint>
#include <type_traits>

#include "screen_reader.h"

#if defined(_WIN32) && !defined(_WIN64)
static_assert(std::is_same_v<belvarund::ScreenReader::NvdaStatusFunction, std::uint32_t(__stdcall *)()>,
		"NVDA's testIfRunning and cancelSpeech are stdcall functions");
static_assert(std::is_same_v<belvarund::ScreenReader::NvdaSpeakFunction, std::uint32_t(__stdcall *)(const char16_t *)>,
		"NVDA's speakText is a stdcall function");
#endif
