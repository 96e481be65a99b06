#pragma once
#include "screen_reader_windows.h"

namespace belvarund {

// Loads NVDA's client, given its file name, from the folders a game can vouch for: beside the
// game's executable, beside this library (where an add-on ships it), then the system folders.
// Never the current directory or PATH: those are wherever the player launched the game from, and
// a file planted there would run inside it. Null when none of them holds a loadable client.
HMODULE load_trusted_nvda_client(const char16_t *file_name);

} // namespace belvarund
