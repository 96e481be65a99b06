#include "steam_audio_backend.h"

namespace belvarund {

void SteamAudioBackend::_bind_methods() {}

} // namespace belvarund
