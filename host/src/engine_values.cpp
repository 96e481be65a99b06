/*
 * Implements the value types that live in raw engine slots. A slot holds a pointer to a counted
 * heap payload, which copies share and the last destroy frees. Strings and byte arrays treat a
 * null slot as empty and split off a private payload before a write, while dictionary and array
 * access insists on a payload and writes to the shared one. StringNames point at interned entries
 * and carry no count. The native functions pick the right slot operation by type number, and the
 * Variant functions build on them, handling objects themselves because those need a reference. The
 * live counters follow payload creation and deletion.
 */
#include "engine_values.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine_objects.hpp"

namespace host::engine {

void refuse(const std::string &what) {
	std::fprintf(stderr, "host: refused, %s\n", what.c_str());
	// abort need not flush stdio, so the message is pushed out first.
	std::fflush(stderr);
	std::abort();
}

std::atomic<int64_t> live_strings{0}, live_dictionaries{0}, live_arrays{0}, live_byte_arrays{0};

namespace {
// Gives the pointer inside the slot by reference, so callers can replace it. The const overload
// below returns the pointer by value and leaves the slot alone.
template <typename P>
P *&slot_ptr(void *slot) {
	return *static_cast<P **>(slot);
}
template <typename P>
P *slot_ptr(const void *slot) {
	return *static_cast<P *const *>(slot);
}
// Another reference to the payload that src holds (none if it holds none).
template <typename P>
P *shared(const void *src) {
	P *p = slot_ptr<P>(src);
	if (p)
		p->refs.fetch_add(1, std::memory_order_relaxed);
	return p;
}
// Drops one reference; the last one hands the payload to before_delete, then frees it.
template <typename P, typename Teardown>
void release(P *p, std::atomic<int64_t> &live, Teardown before_delete) {
	// fetch_sub returns the count before the drop: 2 means another slot still holds the payload, 1
	// means this was the last. The acq_rel order makes writes done under other references visible
	// before teardown. A null payload is skipped, so empty slots can be released too.
	if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		before_delete(*p);
		delete p;
		live.fetch_sub(1, std::memory_order_relaxed);
	}
}
template <typename P>
void release(P *p, std::atomic<int64_t> &live) {
	release(p, live, [](P &) {});
}
template <typename P>
P *make(std::atomic<int64_t> &live) {
	// Paired with the decrement in release; a payload created or deleted outside these two helpers
	// would skew the live counts.
	live.fetch_add(1, std::memory_order_relaxed);
	return new P();
}
// The slot's payload, made when the slot holds none.
template <typename P>
P &created(void *slot, std::atomic<int64_t> &live) {
	P *&p = slot_ptr<P>(slot);
	if (!p)
		p = make<P>(live);
	return *p;
}
// The slot's payload for writing: made when the slot holds none, copied while another slot shares it.
template <typename P, typename Field>
Field &writable(void *slot, std::atomic<int64_t> &live, Field P::*field) {
	// Example: two String slots share a payload with refs 2. Writing through one makes a new
	// payload with refs 1, copies the field, drops the old count to 1 and points this slot at the
	// copy; the other slot keeps its text. With refs 1 the payload is written in place.
	P *&p = slot_ptr<P>(slot);
	if (p && p->refs.load(std::memory_order_acquire) > 1) {
		P *own = make<P>(live);
		// Copies just the one field, so the new payload keeps its own count of 1. This suits plain
		// data; Vars in a container would also need their own references.
		own->*field = p->*field;
		// Goes through release, not a bare decrement, because the other holder may have let go
		// since the check and this could now be the last reference.
		release(p, live);
		p = own;
	}
	return created<P>(slot, live).*field;
}
// The payload of a Dictionary or Array slot, which is never null in the engine.
template <typename P>
P &held(const void *slot, const char *type) {
	// Stops here on a null slot instead of handing out a reference made from a null pointer.
	P *p = slot_ptr<P>(slot);
	if (!p)
		refuse(std::string("a null ") + type + " slot: the engine would dereference it");
	return *p;
}
// Stand for the contents of null slots, so the readers below can return a reference in both cases.
const std::u32string empty_text;
const std::vector<uint8_t> empty_bytes;
} // namespace

// ---- String -----------------------------------------------------------------------------------
void string_new(void *slot, std::u32string text) {
	// The slot is treated as uninitialized: its old pointer is overwritten, not released. Empty
	// text allocates nothing and is stored as null.
	if (text.empty()) {
		slot_ptr<StringPayload>(slot) = nullptr;
		return;
	}
	StringPayload *p = make<StringPayload>(live_strings);
	p->text = std::move(text);
	slot_ptr<StringPayload>(slot) = p;
}

void string_copy(void *slot, const void *src) { slot_ptr<StringPayload>(slot) = shared<StringPayload>(src); }

void string_destroy(void *slot) {
	release(slot_ptr<StringPayload>(slot), live_strings);
	// Nulling the slot turns a second destroy into a no-op and leaves a valid empty String.
	slot_ptr<StringPayload>(slot) = nullptr;
}

const std::u32string &string_text(const void *slot) {
	// The returned reference points into the payload, so it must not be used after the slot is
	// destroyed or reassigned. A payload may also hold empty text, since string_writable creates
	// one for a null slot.
	const StringPayload *p = slot_ptr<StringPayload>(slot);
	return p ? p->text : empty_text;
}

std::u32string &string_writable(void *slot) { return writable(slot, live_strings, &StringPayload::text); }

void string_assign(void *slot, std::u32string text) {
	// text is a parameter by value, so it stays intact even if it was copied from the payload
	// released here.
	string_destroy(slot);
	string_new(slot, std::move(text));
}

// ---- StringName -------------------------------------------------------------------------------
const NameEntry *intern(const std::u32string &text) {
	// The empty name is the null pointer, which is why the readers below check for it.
	if (text.empty())
		return nullptr;
	// Never freed: the library may release its names after the host is gone (at unload or exit).
	static std::mutex *mutex = new std::mutex;
	// Entries sit behind unique_ptr, so their addresses survive a rehash. Equal texts yield the
	// same pointer, and slots can copy it without counting.
	static auto *table = new std::unordered_map<std::u32string, std::unique_ptr<NameEntry>>;
	std::lock_guard<std::mutex> lock(*mutex);
	// operator[] inserts a null entry for a new text, which is filled in below under the same
	// lock; two threads therefore can't create two entries for one name.
	auto &entry = (*table)[text];
	if (!entry) {
		entry.reset(new NameEntry{text, to_utf8(text)});
	}
	return entry.get();
}

void string_name_new(void *slot, const std::u32string &text) {
	*static_cast<const NameEntry **>(slot) = intern(text);
}

const std::u32string &string_name_text(const void *slot) {
	const NameEntry *e = *static_cast<const NameEntry *const *>(slot);
	return e ? e->text : empty_text;
}

std::string string_name_utf8(const void *slot) {
	const NameEntry *e = *static_cast<const NameEntry *const *>(slot);
	return e ? e->utf8 : std::string();
}

// ---- Dictionary -------------------------------------------------------------------------------
void dict_new(void *slot) { slot_ptr<DictPayload>(slot) = make<DictPayload>(live_dictionaries); }

void dict_copy(void *slot, const void *src) {
	// Called for its check alone: shared would accept a null source and leave this slot null,
	// breaking the rule that a dictionary slot holds a payload.
	held<DictPayload>(src, "Dictionary");
	slot_ptr<DictPayload>(slot) = shared<DictPayload>(src);
}

void dict_destroy(void *slot) {
	DictPayload *p = slot_ptr<DictPayload>(slot);
	// The slot is cleared before teardown, because destroying entries can release objects and run
	// further code, which then finds no pointer to a dying payload. array_destroy follows the same
	// order.
	slot_ptr<DictPayload>(slot) = nullptr;
	// Var has no destructor, so keys and values must be destroyed by hand before the deque goes,
	// or their payload and object references would leak.
	release(p, live_dictionaries, [](DictPayload &d) {
		for (auto &e : d.entries) {
			var_destroy(&e.first);
			var_destroy(&e.second);
		}
	});
}

DictPayload &dict(void *slot) { return held<DictPayload>(slot, "Dictionary"); }

const DictPayload &dict_const(const void *slot) { return held<DictPayload>(slot, "Dictionary"); }

Var *dict_find(const void *slot, const Var &key) {
	// A linear scan in insertion order using var_equal, so the key need not be identical in type:
	// a String key can match a StringName. The returned pointer refers to the stored value, not a
	// copy.
	for (auto &e : held<DictPayload>(slot, "Dictionary").entries) {
		if (var_equal(&e.first, &key))
			return &e.second;
	}
	return nullptr;
}

Var &dict_index(void *slot, const Var &key) {
	if (Var *v = dict_find(slot, key))
		return *v;
	DictPayload &d = dict(slot);
	// Growing the deque at its end leaves references to existing elements valid, so key may itself
	// refer to an entry of this dictionary.
	d.entries.emplace_back();
	var_copy(&d.entries.back().first, &key);
	var_nil(&d.entries.back().second);
	return d.entries.back().second;
}

// ---- Array ------------------------------------------------------------------------------------
void array_new(void *slot) { slot_ptr<ArrayPayload>(slot) = make<ArrayPayload>(live_arrays); }

void array_copy(void *slot, const void *src) {
	held<ArrayPayload>(src, "Array");
	slot_ptr<ArrayPayload>(slot) = shared<ArrayPayload>(src);
}

void array_destroy(void *slot) {
	ArrayPayload *p = slot_ptr<ArrayPayload>(slot);
	slot_ptr<ArrayPayload>(slot) = nullptr;
	release(p, live_arrays, [](ArrayPayload &a) {
		for (auto &v : a.items)
			var_destroy(&v);
	});
}

ArrayPayload &array(void *slot) { return held<ArrayPayload>(slot, "Array"); }

const ArrayPayload &array_const(const void *slot) { return held<ArrayPayload>(slot, "Array"); }

// ---- PackedByteArray: slot[0] is the payload, slot[1] stays null -------------------------------
void bytes_new(void *slot) {
	// Writes both pointers without looking at old contents, so a live value must go through
	// bytes_destroy, which releases the payload and then calls this.
	static_cast<void **>(slot)[0] = nullptr;
	static_cast<void **>(slot)[1] = nullptr;
}

void bytes_copy(void *slot, const void *src) {
	static_cast<void **>(slot)[0] = shared<BytesPayload>(src);
	static_cast<void **>(slot)[1] = nullptr;
}

void bytes_destroy(void *slot) {
	release(slot_ptr<BytesPayload>(slot), live_byte_arrays);
	bytes_new(slot);
}

const std::vector<uint8_t> &bytes_const(const void *slot) {
	const BytesPayload *p = slot_ptr<BytesPayload>(slot);
	return p ? p->bytes : empty_bytes;
}

std::vector<uint8_t> &bytes_writable(void *slot) { return writable(slot, live_byte_arrays, &BytesPayload::bytes); }

// ---- natives ----------------------------------------------------------------------------------
bool type_supported(uint32_t type) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_NIL:
		case GDEXTENSION_VARIANT_TYPE_BOOL:
		case GDEXTENSION_VARIANT_TYPE_INT:
		case GDEXTENSION_VARIANT_TYPE_FLOAT:
		case GDEXTENSION_VARIANT_TYPE_STRING:
		case GDEXTENSION_VARIANT_TYPE_VECTOR3:
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME:
		case GDEXTENSION_VARIANT_TYPE_OBJECT:
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY:
		case GDEXTENSION_VARIANT_TYPE_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
			return true;
		default:
			return false;
	}
}

bool has_destructor(uint32_t type) {
	// OBJECT is absent because a native object is a bare pointer that owns no reference;
	// native_copy and native_destroy treat it that way too. Object references are counted at the
	// Variant level.
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_STRING:
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME:
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY:
		case GDEXTENSION_VARIANT_TYPE_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
			return true;
		default:
			return false;
	}
}

size_t native_size(uint32_t type) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return 1;
		case GDEXTENSION_VARIANT_TYPE_INT:
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return 8;
		// Three 4-byte floats.
		case GDEXTENSION_VARIANT_TYPE_VECTOR3: return 12;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return 2 * sizeof(void *);
		case GDEXTENSION_VARIANT_TYPE_NIL: return 0;
		// The pointer-sized slots: String, StringName, Object, Dictionary and Array.
		default: return sizeof(void *);
	}
}

void native_default(uint32_t type, void *dst) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_STRING: string_new(dst, {}); break;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: string_name_new(dst, {}); break;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: dict_new(dst); break;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: array_new(dst); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: bytes_new(dst); break;
		// Zero bytes mean false, 0, 0.0, a zero vector or a null object; for NIL the size is 0 and
		// nothing is written.
		default: std::memset(dst, 0, native_size(type)); break;
	}
}

void native_copy(uint32_t type, void *dst, const void *src) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_STRING: string_copy(dst, src); break;
		// Interned entries are uncounted, so copying the pointer is a full copy.
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: std::memcpy(dst, src, sizeof(void *)); break;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: dict_copy(dst, src); break;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: array_copy(dst, src); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: bytes_copy(dst, src); break;
		default: std::memcpy(dst, src, native_size(type)); break;
	}
}

void native_destroy(uint32_t type, void *p) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_STRING: string_destroy(p); break;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: *static_cast<void **>(p) = nullptr; break;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: dict_destroy(p); break;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: array_destroy(p); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: bytes_destroy(p); break;
		default: break;
	}
}

// ---- Variants ---------------------------------------------------------------------------------
void var_nil(void *v) { std::memset(v, 0, sizeof(Var)); }

EngineObject *var_object(const void *v) {
	EngineObject *o;
	std::memcpy(&o, var_native(v), sizeof o);
	return o;
}

void var_copy(void *dst, const void *src) {
	const Var *s = static_cast<const Var *>(src);
	Var *d = static_cast<Var *>(dst);
	// Clears dst before reading src, so the two must be different Variants; var_assign handles the
	// case where they are the same.
	var_nil(d);
	d->type = s->type;
	if (s->type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		// Copies all 16 data bytes, which carries the instance id along with the pointer.
		std::memcpy(d->data, s->data, sizeof d->data);
		if (EngineObject *o = var_object(s))
			object_reference(o);
		return;
	}
	native_copy(s->type, d->data, s->data);
}

void var_destroy(void *v) {
	Var *var = static_cast<Var *>(v);
	if (var->type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		EngineObject *o = var_object(var);
		// Set to nil before the release, which may free the object and run code that could reach
		// this Variant again.
		var_nil(var);
		if (o)
			object_release(o);
		return;
	}
	native_destroy(var->type, var->data);
	var_nil(var);
}

void var_assign(void *dst, const void *src) {
	if (dst == src)
		return;
	Var tmp;
	// Copy first, destroy second: src may live inside what dst owns. If dst is the last holder of
	// an array and src is an item of it, destroying dst first would free src before it was read.
	var_copy(&tmp, src);
	var_destroy(dst);
	// Moves the bits, and the reference they carry, into dst. tmp is not destroyed, as that would
	// drop the same reference twice.
	std::memcpy(dst, &tmp, sizeof tmp);
}

void var_from_object(void *dst, EngineObject *object) {
	var_nil(dst);
	Var *d = static_cast<Var *>(dst);
	if (!object)
		return; // a null object is nil, as the engine has it
	d->type = GDEXTENSION_VARIANT_TYPE_OBJECT;
	std::memcpy(d->data, &object, sizeof object);
	uint64_t id = object_id(object);
	// Data layout of an object Variant: the pointer in the first 8 bytes, the instance id in the
	// next 8.
	std::memcpy(d->data + 8, &id, sizeof id);
	object_init_reference(object);
}

void var_from_native(void *dst, uint32_t type, const void *native) {
	// Objects can't take the native_copy path below, which would store the pointer without the id
	// or a reference.
	if (type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		EngineObject *o;
		std::memcpy(&o, native, sizeof o);
		var_from_object(dst, o);
		return;
	}
	var_nil(dst);
	Var *d = static_cast<Var *>(dst);
	d->type = type;
	native_copy(type, d->data, native);
}

} // namespace host::engine

