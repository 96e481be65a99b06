#pragma once
#include "godot/object.hpp"

namespace godot {
// The engine's RefCounted: script references own the instance.
class RefCounted : public Object {
public:
	static const StringName &get_class_static() {
		static const StringName class_name("RefCounted");
		return class_name;
	}

protected:
	RefCounted() : Object(get_class_static()) {}
};
} // namespace godot
