#pragma once
#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"

namespace belvarund {

class OpenALBackend : public godot::RefCounted {
	GDCLASS(OpenALBackend, godot::RefCounted)

protected:
	static void _bind_methods();
};

} // namespace belvarund
