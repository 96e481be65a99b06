#include "godot/memory.hpp"

#include "engine.hpp"

namespace godot {
// The engine's allocator reports its own failure; a second report would only repeat it.
void *Memory::alloc_static(size_t p_bytes) {
	return internal::gdextension_interface_mem_alloc != nullptr ? internal::gdextension_interface_mem_alloc(p_bytes) : nullptr;
}

void Memory::free_static(void *p_ptr) {
	if (p_ptr != nullptr) {
		internal::gdextension_interface_mem_free(p_ptr);
	}
}
} // namespace godot

// Being noexcept, it may return null, and the new expression then skips the constructor.
void *operator new(size_t p_bytes, godot::EngineMemoryTag) noexcept {
	return godot::Memory::alloc_static(p_bytes);
}

// Called by the language when a constructor throws after the tagged new.
void operator delete(void *p_block, godot::EngineMemoryTag) noexcept {
	godot::Memory::free_static(p_block);
}
