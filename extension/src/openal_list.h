#pragma once
// A growable array of plain records that reports a failed growth instead of throwing:
// the library's code throws nothing, and OpenAL names must not be lost to an exception.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace belvarund {

template <class T>
class OpenALList {
	static_assert(std::is_trivially_copyable<T>::value, "records are moved with memmove");

public:
	OpenALList() = default;
	OpenALList(const OpenALList &) = delete;
	OpenALList &operator=(const OpenALList &) = delete;
	~OpenALList() { std::free(items); }

	size_t size() const { return count; }
	bool empty() const { return count == 0; }
	T *data() { return items; }
	const T *data() const { return items; }
	T &operator[](size_t p_index) { return items[p_index]; }
	const T &operator[](size_t p_index) const { return items[p_index]; }

	// False when no memory could be had; the list is then unchanged.
	bool push_back(const T &p_item) {
		if (count == capacity) {
			const size_t grown = capacity == 0 ? 8 : capacity * 2;
			void *moved = std::realloc(items, grown * sizeof(T));
			if (moved == nullptr) {
				return false;
			}
			items = static_cast<T *>(moved);
			capacity = grown;
		}
		items[count++] = p_item;
		return true;
	}

	// Keeps the order of the rest.
	void erase_at(size_t p_index) {
		std::memmove(items + p_index, items + p_index + 1, (count - p_index - 1) * sizeof(T));
		--count;
	}

	void clear() { count = 0; }

private:
	T *items = nullptr;
	size_t count = 0;
	size_t capacity = 0;
};

} // namespace belvarund
