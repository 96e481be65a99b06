/*
 * Holds an owning array of pointers: a buffer taken by append is later deleted by remove or clear.
 * Growing the array moves only the pointers, and lookups walk it from the oldest entry.
 */
#include "steam_buffer_list.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace belvarund {

bool SampleBufferList::reserve_one() {
	if (count < capacity) {
		return true;
	}
	const size_t grown = capacity == 0 ? 8 : capacity * 2;
	// The first test catches a doubling that wrapped round, the second a byte size that would.
	// Either refusal comes before realloc, so the existing entries stay intact.
	if (grown < capacity || grown > SIZE_MAX / sizeof(SampleBuffer *)) {
		return false;
	}
	void *memory = std::realloc(items, grown * sizeof(SampleBuffer *));
	if (memory == nullptr) {
		return false;
	}
	items = static_cast<SampleBuffer **>(memory);
	capacity = grown;
	return true;
}

bool SampleBufferList::append(SampleBuffer *p_buffer) {
	if (!reserve_one()) {
		return false;
	}
	items[count++] = p_buffer;
	return true;
}

SampleBuffer *SampleBufferList::find(int32_t p_id) const {
	for (size_t i = 0; i < count; i++) {
		if (items[i]->id == p_id) {
			return items[i];
		}
	}
	return nullptr;
}

bool SampleBufferList::remove(int32_t p_id) {
	for (size_t i = 0; i < count; i++) {
		if (items[i]->id == p_id) {
			delete items[i];
			for (size_t j = i + 1; j < count; j++) {
				items[j - 1] = items[j];
			}
			count--;
			return true;
		}
	}
	return false;
}

void SampleBufferList::clear() {
	for (size_t i = 0; i < count; i++) {
		delete items[i];
	}
	std::free(items);
	items = nullptr;
	count = 0;
	capacity = 0;
}

} // namespace belvarund
