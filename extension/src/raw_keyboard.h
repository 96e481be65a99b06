#pragma once
#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"

namespace belvarund {

class RawKeyboard : public godot::RefCounted {
	GDCLASS(RawKeyboard, godot::RefCounted)

protected:
	static void _bind_methods();
};

} // namespace belvarund
