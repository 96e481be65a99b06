#pragma once
#include "godot/class_db.hpp"
#include "godot/dictionary.hpp"
#include "godot/ref_counted.hpp"
#include "godot/string.hpp"
#include "godot/vector3.hpp"

namespace belvarund {

// Diagnostics: confirms the library is loaded, echoes values across the script boundary,
// and reports facts about the build and the machine. Stateless.
class BelvarundAudioNative : public godot::RefCounted {
	GDCLASS(BelvarundAudioNative, godot::RefCounted)

protected:
	static void _bind_methods();

public:
	godot::String hello() const;
	godot::Vector3 echo_vector(const godot::Vector3 &p_value) const;
	godot::Dictionary build_info() const;
	godot::Dictionary compatibility_facts() const;
};

// Name of a processor-architecture code of the system's native information.
inline const char *os_arch_name(unsigned p_architecture_code) {
	switch (p_architecture_code) {
		case 9:
			return "x86_64"; // AMD64
		case 0:
			return "x86_32"; // Intel x86
		case 12:
			return "arm64";
		default:
			return "unknown";
	}
}

} // namespace belvarund
