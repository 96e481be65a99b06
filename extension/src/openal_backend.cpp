#include "openal_backend.h"

namespace belvarund {

void OpenALBackend::_bind_methods() {}

} // namespace belvarund
