#pragma once
#include "godot/class_db.hpp"
#include "godot/ref_counted.hpp"

namespace belvarund {

class SteamAudioBackend : public godot::RefCounted {
	GDCLASS(SteamAudioBackend, godot::RefCounted)

protected:
	static void _bind_methods();
};

} // namespace belvarund
