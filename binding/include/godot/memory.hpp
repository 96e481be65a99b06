#pragma once
#include <cstddef>

namespace godot {
// Selects the engine-memory overload of operator new below.
struct EngineMemoryTag {};

// Engine memory (mem_alloc / mem_free): objects the engine frees through the library live here.
class Memory {
public:
	// Null when the engine is out of memory, which the engine's allocator reports itself.
	static void *alloc_static(size_t p_bytes);
	static void free_static(void *p_ptr);
};

// Destroys without the deleting destructor, then gives the block back to the engine.
template <class T>
void memdelete(T *p_object) {
	if (p_object == nullptr) {
		return;
	}
	p_object->~T();
	Memory::free_static(p_object);
}
} // namespace godot

// noexcept: a failed allocation yields null and the constructor is not run.
void *operator new(size_t p_bytes, godot::EngineMemoryTag) noexcept;
void operator delete(void *p_block, godot::EngineMemoryTag) noexcept;

// memnew(Type(args...)): constructs in engine memory; null when the engine has none left.
#define memnew(...) (new (::godot::EngineMemoryTag{}) __VA_ARGS__)
