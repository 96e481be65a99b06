/*
 * Implements the Dictionary, Array and PackedByteArray wrappers, whose slots are built, copied and
 * destroyed by engine functions held in value_types. Those bindings must be loaded before the
 * first container is constructed, as constructors and destructors call them unchecked. Builtin
 * methods are checked, and a missing one yields a neutral result such as size 0. Results are
 * written into values constructed beforehand, and each slot is destroyed once by the wrapper that
 * holds it.
 */
#include <utility>

#include "engine.hpp"
#include "godot/array.hpp"
#include "godot/dictionary.hpp"
#include "godot/packed_byte_array.hpp"

namespace godot {
namespace {
using internal::value_types;

// Builtin methods take a non-const base even when they only read it.
GDExtensionTypePtr base_of(const void *p_slot) {
	// Drops const only to fit the call signature, so it belongs with builtins that do not modify
	// their base.
	return const_cast<void *>(p_slot);
}

int64_t builtin_size(GDExtensionPtrBuiltInMethod p_size, const void *p_slot) {
	// The engine writes a 64-bit integer here; the zero remains if the method was not found.
	int64_t size = 0;
	if (p_size != nullptr) {
		p_size(base_of(p_slot), nullptr, &size, 0);
	}
	return size;
}
} // namespace

// Dictionary

Dictionary::Dictionary() {
	value_types.dictionary_new(&opaque, nullptr);
}

// Copies of a Dictionary share their contents in the engine: a key set through one is seen through
// the other.
Dictionary::Dictionary(const Dictionary &p_other) {
	const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
	value_types.dictionary_copy(&opaque, args);
}

Dictionary::Dictionary(Dictionary &&p_other) noexcept {
	// Gives this object an empty value before the swap, so the source ends up with a valid slot
	// that its destructor can release.
	value_types.dictionary_new(&opaque, nullptr);
	std::swap(opaque, p_other.opaque);
}

Dictionary::~Dictionary() {
	value_types.dictionary_destroy(&opaque);
}

Dictionary &Dictionary::operator=(const Dictionary &p_other) {
	// Without this test, self-assignment would destroy the value and then copy from the destroyed
	// slot.
	if (this != &p_other) {
		value_types.dictionary_destroy(&opaque);
		const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
		value_types.dictionary_copy(&opaque, args);
	}
	return *this;
}

Dictionary &Dictionary::operator=(Dictionary &&p_other) noexcept {
	// The old value moves to p_other and is released when that object dies, not here.
	std::swap(opaque, p_other.opaque);
	return *this;
}

// Inserts a nil entry if the key is absent; has and get do not. The reference points into the
// engine's storage, so it must not be kept beyond the entry or the dictionary.
Variant &Dictionary::operator[](const Variant &p_key) {
	return *static_cast<Variant *>(internal::gdextension_interface_dictionary_operator_index(&opaque, p_key._native_ptr()));
}

bool Dictionary::has(const Variant &p_key) const {
	GDExtensionBool found = 0;
	if (value_types.dictionary_has != nullptr) {
		const GDExtensionConstTypePtr args[1] = { p_key._native_ptr() };
		value_types.dictionary_has(base_of(&opaque), args, &found, 1);
	}
	return found != 0;
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	if (value_types.dictionary_get == nullptr) {
		return p_default;
	}
	// Constructed as nil first because the engine assigns its result over an existing Variant.
	Variant value;
	const GDExtensionConstTypePtr args[2] = { p_key._native_ptr(), p_default._native_ptr() };
	value_types.dictionary_get(base_of(&opaque), args, value._native_ptr(), 2);
	return value;
}

int64_t Dictionary::size() const {
	return builtin_size(value_types.dictionary_size, &opaque);
}

Array Dictionary::keys() const {
	// An empty array is both the slot the engine assigns to and the answer when the method is
	// missing.
	Array keys;
	if (value_types.dictionary_keys != nullptr) {
		value_types.dictionary_keys(base_of(&opaque), nullptr, keys._native_ptr(), 0);
	}
	return keys;
}

// Array

Array::Array() {
	value_types.array_new(&opaque, nullptr);
}

// Like Dictionary, a copied Array refers to the same elements, so push_back on one changes both.
Array::Array(const Array &p_other) {
	const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
	value_types.array_copy(&opaque, args);
}

Array::Array(Array &&p_other) noexcept {
	value_types.array_new(&opaque, nullptr);
	std::swap(opaque, p_other.opaque);
}

Array::~Array() {
	value_types.array_destroy(&opaque);
}

Array &Array::operator=(const Array &p_other) {
	if (this != &p_other) {
		value_types.array_destroy(&opaque);
		const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
		value_types.array_copy(&opaque, args);
	}
	return *this;
}

Array &Array::operator=(Array &&p_other) noexcept {
	std::swap(opaque, p_other.opaque);
	return *this;
}

void Array::push_back(const Variant &p_value) {
	if (value_types.array_append != nullptr) {
		const GDExtensionConstTypePtr args[1] = { p_value._native_ptr() };
		value_types.array_append(&opaque, args, nullptr, 1);
	}
}

int64_t Array::size() const {
	return builtin_size(value_types.array_size, &opaque);
}

Variant Array::operator[](int64_t p_index) const {
	// Out-of-range positions give nil: with three elements, 3 does, and so does -1, which does not
	// count from the end as in scripts.
	if (p_index < 0 || p_index >= size()) {
		return Variant();
	}
	const Variant *element = static_cast<const Variant *>(internal::gdextension_interface_array_operator_index_const(&opaque, p_index));
	// Returns a copy of the element, so assigning to the result does not change the array.
	return element != nullptr ? *element : Variant();
}

// PackedByteArray

PackedByteArray::PackedByteArray() {
	value_types.packed_byte_array_new(opaque, nullptr);
}

// Unlike the two types above, this one behaves as a value: later writes to the copy do not show in
// the source.
PackedByteArray::PackedByteArray(const PackedByteArray &p_other) {
	const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
	value_types.packed_byte_array_copy(opaque, args);
}

PackedByteArray::PackedByteArray(PackedByteArray &&p_other) noexcept {
	value_types.packed_byte_array_new(opaque, nullptr);
	std::swap(opaque, p_other.opaque);
}

PackedByteArray::~PackedByteArray() {
	value_types.packed_byte_array_destroy(opaque);
}

PackedByteArray &PackedByteArray::operator=(const PackedByteArray &p_other) {
	if (this != &p_other) {
		value_types.packed_byte_array_destroy(opaque);
		const GDExtensionConstTypePtr args[1] = { p_other._native_ptr() };
		value_types.packed_byte_array_copy(opaque, args);
	}
	return *this;
}

PackedByteArray &PackedByteArray::operator=(PackedByteArray &&p_other) noexcept {
	std::swap(opaque, p_other.opaque);
	return *this;
}

int64_t PackedByteArray::size() const {
	return builtin_size(value_types.packed_byte_array_size, opaque);
}

int64_t PackedByteArray::resize(int64_t p_size) {
	int64_t error = 1; // FAILED, unless the engine answers
	if (value_types.packed_byte_array_resize != nullptr) {
		// Integer arguments are passed as the address of a 64-bit value, which p_size already is.
		const GDExtensionConstTypePtr args[1] = { &p_size };
		value_types.packed_byte_array_resize(opaque, args, &error, 1);
	}
	return error;
}

// Asks for the address of byte 0, which exists only in a non-empty array; check size() first.
// Resizing makes the pointer stale.
const uint8_t *PackedByteArray::ptr() const {
	return internal::gdextension_interface_packed_byte_array_operator_index_const(opaque, 0);
}

// Asking for write access may detach the bytes from other copies, so take this pointer anew
// instead of reusing one from ptr().
uint8_t *PackedByteArray::ptrw() {
	return internal::gdextension_interface_packed_byte_array_operator_index(opaque, 0);
}
} // namespace godot
