#pragma once
// The Steam backend's sample buffers, in creation order. Each buffer is a heap object of its
// own, so a voice's reference to its samples stays valid while the list grows or shrinks.
#include <cstddef>
#include <cstdint>

#include "steam_samples.h"

namespace belvarund {

struct SampleBuffer {
	int32_t id = 0;
	SampleArray samples;
};

class SampleBufferList {
public:
	SampleBufferList() = default;
	SampleBufferList(const SampleBufferList &) = delete;
	SampleBufferList &operator=(const SampleBufferList &) = delete;
	~SampleBufferList() { clear(); }

	// Takes ownership of p_buffer; false (and nothing taken) when the list cannot grow.
	bool append(SampleBuffer *p_buffer);
	SampleBuffer *find(int32_t p_id) const;
	// Frees the first buffer with this id; false when there is none.
	bool remove(int32_t p_id);
	void clear();
	size_t size() const { return count; }
	// Room for one more entry, so that a following append cannot fail.
	bool reserve_one();

private:
	SampleBuffer **items = nullptr;
	size_t count = 0;
	size_t capacity = 0;
};

} // namespace belvarund
