#pragma once
namespace godot {
namespace internal {
// Selects a value type's constructor that leaves its slot for an engine constructor to fill.
struct Uninitialized {};
} // namespace internal
} // namespace godot
