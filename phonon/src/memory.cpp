/*
 * Sends allocations and releases to the callbacks when allocate_fn is set, otherwise to the
 * platform's aligned allocator; both must take the same route for a block.
 */
#include "memory.h"

#include <cstdlib>
#include <cstring>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace phonon {

void* Allocator::allocate(size_t bytes) const {
    // An allocator may answer a zero size with null, which would look like failure.
    if (bytes == 0) bytes = kAlignment;
    if (allocate_fn) return allocate_fn(bytes, kAlignment);
#if defined(_WIN32)
    return _aligned_malloc(bytes, kAlignment);
#else
    void* block = nullptr;
    return posix_memalign(&block, kAlignment, bytes) == 0 ? block : nullptr;
#endif
}

void Allocator::release(void* block) const {
    if (!block) return;
    if (allocate_fn) {
        free_fn(block);
        return;
    }
#if defined(_WIN32)
    _aligned_free(block);
#else
    free(block);
#endif
}

float* Allocator::floats(size_t n) const {
    // Refuses counts whose byte size would wrap around to a smaller block.
    if (n > (size_t(-1) / sizeof(float))) return nullptr;
    float* p = static_cast<float*>(allocate(n * sizeof(float)));
    if (p) std::memset(p, 0, n * sizeof(float));
    return p;
}

}  // namespace phonon
