#pragma once
#include "godot/uninitialized.hpp"
#include "godot/string.hpp"

namespace godot {
// The engine's interned name: one pointer-sized slot.
class StringName {
public:
	StringName();
	explicit StringName(internal::Uninitialized) {} // the caller constructs the slot through the engine
	StringName(const char *p_latin1);
	StringName(const String &p_string);
	StringName(const StringName &p_other);
	StringName(StringName &&p_other) noexcept;
	~StringName();
	StringName &operator=(const StringName &p_other);
	StringName &operator=(StringName &&p_other) noexcept;
	bool operator==(const StringName &p_other) const; // the same interned name
	String to_string() const;

	void *_native_ptr() { return &opaque; }
	const void *_native_ptr() const { return &opaque; }

private:
	void *opaque = nullptr;
};
} // namespace godot
