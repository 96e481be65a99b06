#include "gain_law.h"

#include <cmath>

namespace belvarund {

namespace {
constexpr float kSilenceDb = -60.0f;
}

#if defined(__i386__) || defined(_M_IX86)

float distance_law_db(float p_distance) {
	if (!(p_distance > 1.0f)) {
		return 0.0f; // also a distance that is not a number
	}
	return static_cast<float>(20.0 * std::log10(1.0 / static_cast<double>(p_distance)));
}

float decibels_to_gain(float p_db) {
	const float db = std::fmax(p_db, kSilenceDb); // fmax: a NaN gain counts as silence
	if (db <= kSilenceDb) {
		return 0.0f;
	}
	return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
}

float distance_between(const godot::Vector3 &p_a, const godot::Vector3 &p_b) {
	const double dx = static_cast<double>(p_a.x) - p_b.x;
	const double dy = static_cast<double>(p_a.y) - p_b.y;
	const double dz = static_cast<double>(p_a.z) - p_b.z;
	return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

#else

float distance_law_db(float p_distance) {
	if (!(p_distance > 1.0f)) {
		return 0.0f; // also a distance that is not a number
	}
	return 20.0f * std::log10(1.0f / p_distance);
}

float decibels_to_gain(float p_db) {
	const float db = std::fmax(p_db, kSilenceDb); // fmax: a NaN gain counts as silence
	if (db <= kSilenceDb) {
		return 0.0f;
	}
	return std::pow(10.0f, db / 20.0f);
}

float distance_between(const godot::Vector3 &p_a, const godot::Vector3 &p_b) {
	const float dx = p_a.x - p_b.x;
	const float dy = p_a.y - p_b.y;
	const float dz = p_a.z - p_b.z;
	return std::sqrt(dx * dx + dy * dy + dz * dz);
}

#endif

} // namespace belvarund
