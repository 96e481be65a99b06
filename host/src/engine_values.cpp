#include "engine_values.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine_objects.hpp"

namespace host::engine {

std::atomic<int64_t> live_strings{0}, live_dictionaries{0}, live_arrays{0}, live_byte_arrays{0};

namespace {
template <typename P>
P *&slot_ptr(void *slot) {
	return *static_cast<P **>(slot);
}
template <typename P>
P *slot_ptr(const void *slot) {
	return *static_cast<P *const *>(slot);
}
template <typename P>
void release(P *p, std::atomic<int64_t> &live) {
	if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		delete p;
		live.fetch_sub(1, std::memory_order_relaxed);
	}
}
template <typename P>
P *make(std::atomic<int64_t> &live) {
	live.fetch_add(1, std::memory_order_relaxed);
	return new P();
}
const std::u32string empty_text;
const std::vector<uint8_t> empty_bytes;
} // namespace

// ---- encodings --------------------------------------------------------------------------------
std::u32string from_utf8(const char *text, int64_t bytes) {
	std::u32string out;
	if (!text)
		return out;
	size_t n = bytes < 0 ? std::strlen(text) : static_cast<size_t>(bytes);
	const auto *s = reinterpret_cast<const unsigned char *>(text);
	for (size_t i = 0; i < n;) {
		unsigned char c = s[i];
		int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
		char32_t cp = extra <= 0 ? c : c & (0x3F >> extra);
		bool bad = extra < 0;
		for (int k = 1; !bad && k <= extra; k++) {
			if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
				bad = true;
			else
				cp = (cp << 6) | (s[i + k] & 0x3F);
		}
		if (bad) { // one replacement character per undecodable byte
			out.push_back(0xFFFD);
			i++;
			continue;
		}
		out.push_back(cp);
		i += extra + 1;
	}
	return out;
}

std::u32string from_latin1(const char *text, int64_t bytes) {
	std::u32string out;
	if (!text)
		return out;
	size_t n = bytes < 0 ? std::strlen(text) : static_cast<size_t>(bytes);
	for (size_t i = 0; i < n; i++)
		out.push_back(static_cast<unsigned char>(text[i]));
	return out;
}

std::u32string from_utf16(const char16_t *text, int64_t units, bool little_endian_default) {
	std::u32string out;
	if (!text)
		return out;
	size_t n = 0;
	if (units < 0) {
		while (text[n])
			n++;
	} else {
		n = static_cast<size_t>(units);
	}
	bool swap = false;
	size_t i = 0;
	if (n > 0 && (text[0] == 0xFEFF || text[0] == 0xFFFE)) {
		swap = text[0] == 0xFFFE;
		i = 1;
	} else {
		swap = !little_endian_default;
	}
	auto unit = [&](size_t k) -> char16_t {
		char16_t u = text[k];
		return swap ? static_cast<char16_t>((u >> 8) | (u << 8)) : u;
	};
	for (; i < n; i++) {
		char16_t u = unit(i);
		if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
			out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
			i++;
		} else if (u >= 0xD800 && u < 0xE000) {
			out.push_back(0xFFFD);
		} else {
			out.push_back(u);
		}
	}
	return out;
}

std::string to_utf8(const std::u32string &text) {
	std::string out;
	for (char32_t c : text) {
		if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
			c = 0xFFFD;
		if (c < 0x80) {
			out.push_back(static_cast<char>(c));
		} else if (c < 0x800) {
			out.push_back(static_cast<char>(0xC0 | (c >> 6)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		} else if (c < 0x10000) {
			out.push_back(static_cast<char>(0xE0 | (c >> 12)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		} else {
			out.push_back(static_cast<char>(0xF0 | (c >> 18)));
			out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
		}
	}
	return out;
}

std::u16string to_utf16(const std::u32string &text) {
	std::u16string out;
	for (char32_t c : text) {
		if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
			c = 0xFFFD;
		if (c >= 0x10000) {
			c -= 0x10000;
			out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
			out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
		} else {
			out.push_back(static_cast<char16_t>(c));
		}
	}
	return out;
}

// ---- String -----------------------------------------------------------------------------------
void string_new(void *slot, std::u32string text) {
	if (text.empty()) {
		slot_ptr<StringPayload>(slot) = nullptr;
		return;
	}
	StringPayload *p = make<StringPayload>(live_strings);
	p->text = std::move(text);
	slot_ptr<StringPayload>(slot) = p;
}

void string_copy(void *slot, const void *src) {
	StringPayload *p = slot_ptr<StringPayload>(src);
	if (p)
		p->refs.fetch_add(1, std::memory_order_relaxed);
	slot_ptr<StringPayload>(slot) = p;
}

void string_destroy(void *slot) {
	release(slot_ptr<StringPayload>(slot), live_strings);
	slot_ptr<StringPayload>(slot) = nullptr;
}

const std::u32string &string_text(const void *slot) {
	const StringPayload *p = slot_ptr<StringPayload>(slot);
	return p ? p->text : empty_text;
}

std::u32string &string_writable(void *slot) {
	StringPayload *&p = slot_ptr<StringPayload>(slot);
	if (!p) {
		p = make<StringPayload>(live_strings);
	} else if (p->refs.load(std::memory_order_acquire) > 1) {
		StringPayload *own = make<StringPayload>(live_strings);
		own->text = p->text;
		release(p, live_strings);
		p = own;
	}
	return p->text;
}

void string_assign(void *slot, std::u32string text) {
	string_destroy(slot);
	string_new(slot, std::move(text));
}

// ---- StringName -------------------------------------------------------------------------------
const NameEntry *intern(const std::u32string &text) {
	if (text.empty())
		return nullptr;
	// Never freed: the library may release its names after the host is gone (at unload or exit).
	static std::mutex *mutex = new std::mutex;
	static auto *table = new std::unordered_map<std::u32string, std::unique_ptr<NameEntry>>;
	std::lock_guard<std::mutex> lock(*mutex);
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
	DictPayload *p = slot_ptr<DictPayload>(src);
	if (p)
		p->refs.fetch_add(1, std::memory_order_relaxed);
	slot_ptr<DictPayload>(slot) = p;
}

void dict_destroy(void *slot) {
	DictPayload *p = slot_ptr<DictPayload>(slot);
	slot_ptr<DictPayload>(slot) = nullptr;
	if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		for (auto &e : p->entries) {
			var_destroy(&e.first);
			var_destroy(&e.second);
		}
		delete p;
		live_dictionaries.fetch_sub(1, std::memory_order_relaxed);
	}
}

DictPayload &dict(void *slot) {
	DictPayload *&p = slot_ptr<DictPayload>(slot);
	if (!p)
		p = make<DictPayload>(live_dictionaries);
	return *p;
}

const DictPayload *dict_const(const void *slot) { return slot_ptr<DictPayload>(slot); }

Var *dict_find(const void *slot, const Var &key) {
	DictPayload *p = slot_ptr<DictPayload>(slot);
	if (!p)
		return nullptr;
	for (auto &e : p->entries) {
		if (var_equal(&e.first, &key))
			return &e.second;
	}
	return nullptr;
}

Var &dict_index(void *slot, const Var &key) {
	if (Var *v = dict_find(slot, key))
		return *v;
	DictPayload &d = dict(slot);
	d.entries.emplace_back();
	var_copy(&d.entries.back().first, &key);
	var_nil(&d.entries.back().second);
	return d.entries.back().second;
}

// ---- Array ------------------------------------------------------------------------------------
void array_new(void *slot) { slot_ptr<ArrayPayload>(slot) = make<ArrayPayload>(live_arrays); }

void array_copy(void *slot, const void *src) {
	ArrayPayload *p = slot_ptr<ArrayPayload>(src);
	if (p)
		p->refs.fetch_add(1, std::memory_order_relaxed);
	slot_ptr<ArrayPayload>(slot) = p;
}

void array_destroy(void *slot) {
	ArrayPayload *p = slot_ptr<ArrayPayload>(slot);
	slot_ptr<ArrayPayload>(slot) = nullptr;
	if (p && p->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		for (auto &v : p->items)
			var_destroy(&v);
		delete p;
		live_arrays.fetch_sub(1, std::memory_order_relaxed);
	}
}

ArrayPayload &array(void *slot) {
	ArrayPayload *&p = slot_ptr<ArrayPayload>(slot);
	if (!p)
		p = make<ArrayPayload>(live_arrays);
	return *p;
}

const ArrayPayload *array_const(const void *slot) { return slot_ptr<ArrayPayload>(slot); }

// ---- PackedByteArray: slot[0] is the payload, slot[1] stays null -------------------------------
void bytes_new(void *slot) {
	static_cast<void **>(slot)[0] = nullptr;
	static_cast<void **>(slot)[1] = nullptr;
}

void bytes_copy(void *slot, const void *src) {
	BytesPayload *p = slot_ptr<BytesPayload>(src);
	if (p)
		p->refs.fetch_add(1, std::memory_order_relaxed);
	static_cast<void **>(slot)[0] = p;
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

std::vector<uint8_t> &bytes_writable(void *slot) {
	BytesPayload *&p = slot_ptr<BytesPayload>(slot);
	if (!p) {
		p = make<BytesPayload>(live_byte_arrays);
	} else if (p->refs.load(std::memory_order_acquire) > 1) {
		BytesPayload *own = make<BytesPayload>(live_byte_arrays);
		own->bytes = p->bytes;
		release(p, live_byte_arrays);
		p = own;
	}
	return p->bytes;
}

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

static size_t native_size(uint32_t type) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return 1;
		case GDEXTENSION_VARIANT_TYPE_INT:
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return 8;
		case GDEXTENSION_VARIANT_TYPE_VECTOR3: return 12;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return 2 * sizeof(void *);
		case GDEXTENSION_VARIANT_TYPE_NIL: return 0;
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
		default: std::memset(dst, 0, native_size(type)); break;
	}
}

void native_copy(uint32_t type, void *dst, const void *src) {
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_STRING: string_copy(dst, src); break;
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

static EngineObject *var_object(const void *v) {
	EngineObject *o;
	std::memcpy(&o, var_native(v), sizeof o);
	return o;
}

void var_copy(void *dst, const void *src) {
	const Var *s = static_cast<const Var *>(src);
	Var *d = static_cast<Var *>(dst);
	var_nil(d);
	d->type = s->type;
	if (s->type == GDEXTENSION_VARIANT_TYPE_OBJECT) {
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
	var_copy(&tmp, src);
	var_destroy(dst);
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
	std::memcpy(d->data + 8, &id, sizeof id);
	object_init_reference(object);
}

void var_from_native(void *dst, uint32_t type, const void *native) {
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

// ---- conversions ------------------------------------------------------------------------------
int64_t double_to_int(double d) {
	// What x86 truncation gives for values it cannot represent.
	if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
		return INT64_MIN;
	return static_cast<int64_t>(d);
}

int64_t parse_int(const std::u32string &text) {
	size_t i = 0;
	while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
		i++;
	bool negative = false;
	if (i < text.size() && (text[i] == '-' || text[i] == '+'))
		negative = text[i++] == '-';
	uint64_t value = 0;
	bool overflow = false;
	for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
		uint64_t digit = text[i] - '0';
		if (value > (UINT64_MAX - digit) / 10)
			overflow = true;
		else
			value = value * 10 + digit;
	}
	if (negative)
		return (overflow || value > uint64_t(INT64_MAX) + 1) ? INT64_MIN : static_cast<int64_t>(0 - value);
	return (overflow || value > uint64_t(INT64_MAX)) ? INT64_MAX : static_cast<int64_t>(value);
}

double parse_float(const std::u32string &text) {
	std::string ascii;
	for (char32_t c : text)
		ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
	return std::strtod(ascii.c_str(), nullptr);
}

bool booleanize(const void *var) {
	const Var *v = static_cast<const Var *>(var);
	switch (v->type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return false;
		case GDEXTENSION_VARIANT_TYPE_BOOL: return v->data[0] != 0;
		case GDEXTENSION_VARIANT_TYPE_INT: return to_int(v) != 0;
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return to_float(v) != 0.0;
		case GDEXTENSION_VARIANT_TYPE_STRING: return !string_text(v->data).empty();
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return !string_name_text(v->data).empty();
		case GDEXTENSION_VARIANT_TYPE_VECTOR3: {
			float f[3];
			std::memcpy(f, v->data, sizeof f);
			return f[0] != 0.0f || f[1] != 0.0f || f[2] != 0.0f;
		}
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return var_object(v) != nullptr;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const DictPayload *d = dict_const(v->data);
			return d && !d->entries.empty();
		}
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			const ArrayPayload *a = array_const(v->data);
			return a && !a->items.empty();
		}
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return !bytes_const(v->data).empty();
		default: return false;
	}
}

int64_t to_int(const void *var) {
	const Var *v = static_cast<const Var *>(var);
	switch (v->type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return v->data[0] != 0;
		case GDEXTENSION_VARIANT_TYPE_INT: {
			int64_t i;
			std::memcpy(&i, v->data, sizeof i);
			return i;
		}
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return double_to_int(to_float(v));
		case GDEXTENSION_VARIANT_TYPE_STRING: return parse_int(string_text(v->data));
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return parse_int(string_name_text(v->data));
		default: return 0;
	}
}

double to_float(const void *var) {
	const Var *v = static_cast<const Var *>(var);
	switch (v->type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return v->data[0] != 0 ? 1.0 : 0.0;
		case GDEXTENSION_VARIANT_TYPE_INT: return static_cast<double>(to_int(v));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: {
			double d;
			std::memcpy(&d, v->data, sizeof d);
			return d;
		}
		case GDEXTENSION_VARIANT_TYPE_STRING: return parse_float(string_text(v->data));
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return parse_float(string_name_text(v->data));
		default: return 0.0;
	}
}

void native_from_var(void *dst, uint32_t type, const void *var) {
	const Var *v = static_cast<const Var *>(var);
	const bool same = v->type == type;
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: *static_cast<uint8_t *>(dst) = booleanize(v) ? 1 : 0; return;
		case GDEXTENSION_VARIANT_TYPE_INT: {
			int64_t i = to_int(v);
			std::memcpy(dst, &i, sizeof i);
			return;
		}
		case GDEXTENSION_VARIANT_TYPE_FLOAT: {
			double d = to_float(v);
			std::memcpy(dst, &d, sizeof d);
			return;
		}
		case GDEXTENSION_VARIANT_TYPE_STRING:
			if (same)
				string_copy(dst, v->data);
			else if (v->type == GDEXTENSION_VARIANT_TYPE_STRING_NAME)
				string_new(dst, string_name_text(v->data));
			else
				string_new(dst, stringify(v));
			return;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME:
			if (same)
				std::memcpy(dst, v->data, sizeof(void *));
			else if (v->type == GDEXTENSION_VARIANT_TYPE_STRING)
				string_name_new(dst, string_text(v->data));
			else
				string_name_new(dst, stringify(v));
			return;
		case GDEXTENSION_VARIANT_TYPE_VECTOR3:
			if (same)
				std::memcpy(dst, v->data, 12);
			else
				std::memset(dst, 0, 12);
			return;
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			EngineObject *o = same ? var_object(v) : nullptr;
			std::memcpy(dst, &o, sizeof o);
			return;
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY:
			if (same)
				dict_copy(dst, v->data);
			else
				dict_new(dst);
			return;
		case GDEXTENSION_VARIANT_TYPE_ARRAY:
			if (same) {
				array_copy(dst, v->data);
			} else {
				array_new(dst);
				if (v->type == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY) {
					for (uint8_t b : bytes_const(v->data)) {
						Var item;
						int64_t i = b;
						var_from_native(&item, GDEXTENSION_VARIANT_TYPE_INT, &i);
						array(dst).items.push_back(item);
					}
				}
			}
			return;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
			if (same) {
				bytes_copy(dst, v->data);
			} else {
				bytes_new(dst);
				if (v->type == GDEXTENSION_VARIANT_TYPE_ARRAY) {
					if (const ArrayPayload *a = array_const(v->data)) {
						auto &out = bytes_writable(dst);
						for (const Var &item : a->items)
							out.push_back(static_cast<uint8_t>(to_int(&item)));
					}
				}
			}
			return;
		default: std::memset(dst, 0, native_size(type)); return;
	}
}

// ---- text ---------------------------------------------------------------------------------------
static std::string shortest(double d, bool single) {
	char buf[64];
	for (int precision = 1; precision <= 17; precision++) {
		std::snprintf(buf, sizeof buf, "%.*g", precision, d);
		double back = std::strtod(buf, nullptr);
		if (single ? static_cast<float>(back) == static_cast<float>(d) : back == d)
			break;
	}
	return buf;
}

static std::string real_text(double d, bool single) {
	if (std::isnan(d))
		return "nan";
	if (std::isinf(d))
		return d > 0 ? "inf" : "-inf";
	std::string s = shortest(d, single);
	if (!single && s.find_first_of(".e") == std::string::npos)
		s += ".0";
	return s;
}

static std::u32string ascii(const std::string &s) { return std::u32string(s.begin(), s.end()); }

static std::u32string element_text(const Var &v) {
	if (v.type == GDEXTENSION_VARIANT_TYPE_STRING || v.type == GDEXTENSION_VARIANT_TYPE_STRING_NAME)
		return U"\"" + stringify(&v) + U"\"";
	return stringify(&v);
}

std::u32string stringify(const void *var) {
	const Var *v = static_cast<const Var *>(var);
	switch (v->type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return U"<null>";
		case GDEXTENSION_VARIANT_TYPE_BOOL: return v->data[0] ? U"true" : U"false";
		case GDEXTENSION_VARIANT_TYPE_INT: return ascii(std::to_string(to_int(v)));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return ascii(real_text(to_float(v), false));
		case GDEXTENSION_VARIANT_TYPE_STRING: return string_text(v->data);
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return string_name_text(v->data);
		case GDEXTENSION_VARIANT_TYPE_VECTOR3: {
			float f[3];
			std::memcpy(f, v->data, sizeof f);
			return ascii("(" + real_text(f[0], true) + ", " + real_text(f[1], true) + ", " + real_text(f[2], true) + ")");
		}
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			EngineObject *o = var_object(v);
			return o ? object_text(o) : U"<Object#null>";
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const DictPayload *d = dict_const(v->data);
			if (!d || d->entries.empty())
				return U"{}";
			std::u32string s = U"{ ";
			bool first = true;
			for (const auto &e : d->entries) {
				if (!first)
					s += U", ";
				first = false;
				s += element_text(e.first) + U": " + element_text(e.second);
			}
			return s + U" }";
		}
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			std::u32string s = U"[";
			if (const ArrayPayload *a = array_const(v->data)) {
				for (size_t i = 0; i < a->items.size(); i++)
					s += (i ? U", " : U"") + element_text(a->items[i]);
			}
			return s + U"]";
		}
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: {
			std::string s = "[";
			const auto &b = bytes_const(v->data);
			for (size_t i = 0; i < b.size(); i++)
				s += (i ? ", " : "") + std::to_string(b[i]);
			return ascii(s + "]");
		}
		default: return ascii("<type " + std::to_string(v->type) + ">");
	}
}

// ---- equality -----------------------------------------------------------------------------------
static bool is_number(uint32_t t) { return t == GDEXTENSION_VARIANT_TYPE_INT || t == GDEXTENSION_VARIANT_TYPE_FLOAT; }
static bool is_text(uint32_t t) { return t == GDEXTENSION_VARIANT_TYPE_STRING || t == GDEXTENSION_VARIANT_TYPE_STRING_NAME; }

static const std::u32string &text_of(const Var *v) {
	return v->type == GDEXTENSION_VARIANT_TYPE_STRING ? string_text(v->data) : string_name_text(v->data);
}

template <typename Same>
static bool compare(const Var *a, const Var *b, bool loose, Same &&same) {
	if (a->type != b->type) {
		if (loose && is_number(a->type) && is_number(b->type)) {
			if (a->type == GDEXTENSION_VARIANT_TYPE_INT && b->type == GDEXTENSION_VARIANT_TYPE_INT)
				return to_int(a) == to_int(b);
			return to_float(a) == to_float(b);
		}
		if (loose && is_text(a->type) && is_text(b->type))
			return text_of(a) == text_of(b);
		return false;
	}
	switch (a->type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return true;
		case GDEXTENSION_VARIANT_TYPE_BOOL: return loose ? (a->data[0] != 0) == (b->data[0] != 0) : a->data[0] == b->data[0];
		case GDEXTENSION_VARIANT_TYPE_INT: return to_int(a) == to_int(b);
		case GDEXTENSION_VARIANT_TYPE_FLOAT:
			return loose ? to_float(a) == to_float(b) : std::memcmp(a->data, b->data, 8) == 0;
		case GDEXTENSION_VARIANT_TYPE_VECTOR3: {
			if (!loose)
				return std::memcmp(a->data, b->data, 12) == 0;
			float x[3], y[3];
			std::memcpy(x, a->data, 12);
			std::memcpy(y, b->data, 12);
			return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
		}
		case GDEXTENSION_VARIANT_TYPE_STRING:
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return text_of(a) == text_of(b);
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return var_object(a) == var_object(b);
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return bytes_const(a->data) == bytes_const(b->data);
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			const ArrayPayload *x = array_const(a->data), *y = array_const(b->data);
			size_t nx = x ? x->items.size() : 0, ny = y ? y->items.size() : 0;
			if (nx != ny)
				return false;
			for (size_t i = 0; i < nx; i++)
				if (!same(&x->items[i], &y->items[i]))
					return false;
			return true;
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const DictPayload *x = dict_const(a->data), *y = dict_const(b->data);
			size_t nx = x ? x->entries.size() : 0, ny = y ? y->entries.size() : 0;
			if (nx != ny)
				return false;
			for (size_t i = 0; i < nx; i++) {
				if (!same(&x->entries[i].first, &y->entries[i].first) ||
						!same(&x->entries[i].second, &y->entries[i].second))
					return false;
			}
			return true;
		}
		default: return std::memcmp(a->data, b->data, sizeof a->data) == 0;
	}
}

bool var_equal(const void *a, const void *b) {
	return compare(static_cast<const Var *>(a), static_cast<const Var *>(b), true,
			[](const Var *x, const Var *y) { return var_equal(x, y); });
}

bool var_identical(const void *a, const void *b) {
	return compare(static_cast<const Var *>(a), static_cast<const Var *>(b), false,
			[](const Var *x, const Var *y) { return var_identical(x, y); });
}

} // namespace host::engine
