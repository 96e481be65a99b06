#pragma once
#include "godot/wrapped.hpp"

namespace godot {
// The engine's Object, as the base of the library's classes.
class Object : public Wrapped {
public:
	static const StringName &get_class_static() {
		static const StringName class_name("Object");
		return class_name;
	}

protected:
	explicit Object(const StringName &p_engine_class) : Wrapped(p_engine_class) {}
	Object() : Wrapped(get_class_static()) {}
};
} // namespace godot
