#include "screen_reader.h"

namespace belvarund {

void ScreenReader::_bind_methods() {}

} // namespace belvarund
