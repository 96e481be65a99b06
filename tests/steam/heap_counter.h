#pragma once
#include <cstdint>

namespace steam_test {

// From now on, allocations on any thread but the calling one are counted.
void start_counting_other_threads();
int64_t allocations_on_other_threads();

} // namespace steam_test
