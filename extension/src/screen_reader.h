#pragma once
#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"

namespace belvarund {

class ScreenReader : public godot::RefCounted {
	GDCLASS(ScreenReader, godot::RefCounted)

protected:
	static void _bind_methods();
};

} // namespace belvarund
