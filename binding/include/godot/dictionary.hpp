#pragma once
#include "godot/uninitialized.hpp"
#include <cstdint>

#include "godot/variant.hpp"

namespace godot {
// The engine's Dictionary: one pointer-sized slot; insertion order is kept.
class Dictionary {
public:
	Dictionary();
	explicit Dictionary(internal::Uninitialized) {} // the caller constructs the slot through the engine
	Dictionary(const Dictionary &p_other); // shares the payload
	Dictionary(Dictionary &&p_other) noexcept;
	~Dictionary();
	Dictionary &operator=(const Dictionary &p_other);
	Dictionary &operator=(Dictionary &&p_other) noexcept;

	Variant &operator[](const Variant &p_key); // inserts nil for a new key
	void set(const Variant &p_key, const Variant &p_value) { (*this)[p_key] = p_value; }
	bool has(const Variant &p_key) const;
	Variant get(const Variant &p_key, const Variant &p_default) const;
	int64_t size() const;
	Array keys() const;

	void *_native_ptr() { return &opaque; }
	const void *_native_ptr() const { return &opaque; }

private:
	void *opaque = nullptr;
};
} // namespace godot
