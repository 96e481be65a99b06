#pragma once
// The loudness rules both backends share: the distance law and the decibel rule. Pure functions,
// safe on any thread; the x86 build works them in double precision and rounds to float.
#include "godot/vector3.hpp"

namespace belvarund {

// 0 dB up to 1 unit, then 20 * log10(1 / d): -6.02 dB at 2, -20 dB at 10.
float distance_law_db(float p_distance);

// max(db, -60); -60 and below is silence (0), above it 10^(db / 20), without an upper bound.
float decibels_to_gain(float p_db);

float distance_between(const godot::Vector3 &p_a, const godot::Vector3 &p_b);

} // namespace belvarund
