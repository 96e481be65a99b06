#include "raw_keyboard.h"

namespace belvarund {

void RawKeyboard::_bind_methods() {}

} // namespace belvarund
