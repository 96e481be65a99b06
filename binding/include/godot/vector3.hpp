#pragma once
// Three 32-bit floats, laid out as the engine's single-precision Vector3 (12 bytes).
namespace godot {
struct Vector3 {
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
	constexpr Vector3() = default;
	constexpr Vector3(float p_x, float p_y, float p_z) : x(p_x), y(p_y), z(p_z) {}
};
static_assert(sizeof(Vector3) == 12, "engine Vector3 is 12 bytes");
} // namespace godot
