#pragma once
#include "godot/uninitialized.hpp"
#include <cstdint>

namespace godot {
// The engine's PackedByteArray: two pointer-sized slots (16 bytes, 8 on 32-bit).
class PackedByteArray {
public:
	PackedByteArray();
	explicit PackedByteArray(internal::Uninitialized) {} // the caller constructs the slot through the engine
	PackedByteArray(const PackedByteArray &p_other); // shares the payload (copy on write)
	PackedByteArray(PackedByteArray &&p_other) noexcept;
	~PackedByteArray();
	PackedByteArray &operator=(const PackedByteArray &p_other);
	PackedByteArray &operator=(PackedByteArray &&p_other) noexcept;

	int64_t size() const;
	bool is_empty() const { return size() == 0; }
	int64_t resize(int64_t p_size); // the engine's Error code, 0 when it worked
	const uint8_t *ptr() const; // null when empty
	uint8_t *ptrw(); // null when empty; un-shares the payload

	void *_native_ptr() { return opaque; }
	const void *_native_ptr() const { return opaque; }

private:
	void *opaque[2] = {nullptr, nullptr};
};
} // namespace godot
