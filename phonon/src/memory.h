// Allocation through a context's callbacks (or the platform's aligned allocator).
#pragma once

#include <cstddef>

#include "phonon.h"

namespace phonon {

constexpr size_t kAlignment = 64;

struct Allocator {
    IPLAllocateFunction allocate_fn = nullptr;  // both set, or both null (platform allocator)
    IPLFreeFunction free_fn = nullptr;

    void* allocate(size_t bytes) const;
    void release(void* block) const;

    // Zero-filled array of n floats, or null.
    float* floats(size_t n) const;
};

}  // namespace phonon
