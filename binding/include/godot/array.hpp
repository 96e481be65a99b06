#pragma once
#include "godot/uninitialized.hpp"
#include <cstdint>

#include "godot/variant.hpp"

namespace godot {
// The engine's Array: one pointer-sized slot.
class Array {
public:
	Array();
	explicit Array(internal::Uninitialized) {} // the caller constructs the slot through the engine
	Array(const Array &p_other); // shares the payload
	Array(Array &&p_other) noexcept;
	~Array();
	Array &operator=(const Array &p_other);
	Array &operator=(Array &&p_other) noexcept;

	void push_back(const Variant &p_value);
	int64_t size() const;
	Variant operator[](int64_t p_index) const; // nil when out of range

	void *_native_ptr() { return &opaque; }
	const void *_native_ptr() const { return &opaque; }

private:
	void *opaque = nullptr;
};
} // namespace godot
