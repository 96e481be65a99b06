// The engine's lenient conversions between types, the text of a value, and equality.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_objects.hpp"
#include "engine_values.hpp"

namespace host::engine {

// ---- conversions ------------------------------------------------------------------------------
int64_t double_to_int(double d) {
	// What x86 truncation gives for values it cannot represent.
	if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
		return INT64_MIN;
	// Only representable values get here. NaN fails the range test too, and the upper bound is
	// excluded because 2^63 itself does not fit. The cast drops the fraction toward zero: -2.7
	// gives -2.
	return static_cast<int64_t>(d);
}

// Containers and text are true when not empty, whatever they hold: the String "false" and the
// array [0] are both true. Numbers are true unless zero, which makes a NaN true.
bool booleanize(const void *var) {
	const Var *v = static_cast<const Var *>(var);
	switch (v->type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return false;
		// Any non-zero byte counts as true, which covers values made by Value::bool_byte.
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
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return !dict_const(v->data).entries.empty();
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return !array_const(v->data).items.empty();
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
		// to_int and to_float call each other only for the type the other reads directly, so the
		// recursion ends after one step.
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return double_to_int(to_float(v));
		// Text is parsed as an integer directly, not by way of to_float, and the results can
		// differ: "1e3" gives 13 here, because the letter is skipped, but 1000.0 in to_float.
		case GDEXTENSION_VARIANT_TYPE_STRING: return string_to_int(string_text(v->data));
		default: return 0; // a StringName among them: the engine reads no number from it
	}
}

double to_float(const void *var) {
	const Var *v = static_cast<const Var *>(var);
	switch (v->type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return v->data[0] != 0 ? 1.0 : 0.0;
		// Above 2^53 a double cannot hold every integer: 9007199254740993 becomes
		// 9007199254740992.
		case GDEXTENSION_VARIANT_TYPE_INT: return static_cast<double>(to_int(v));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: {
			double d;
			std::memcpy(&d, v->data, sizeof d);
			return d;
		}
		case GDEXTENSION_VARIANT_TYPE_STRING: return string_to_float(string_text(v->data));
		default: return 0.0;
	}
}

// Builds a native payload of the given type in dst, which must be raw memory of the right size: an
// earlier payload there would be overwritten, not destroyed. A source that does not convert yields
// a zero, null or empty payload instead of an error, so callers cannot detect a mismatch from the
// result.
void native_from_var(void *dst, uint32_t type, const void *var) {
	const Var *v = static_cast<const Var *>(var);
	const bool same = v->type == type;
	switch (type) {
		// The byte is always written as 0 or 1, even from a bool whose raw byte is something else.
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
		// The three cases keep the source's text as it is for String and StringName; all other
		// types get their display text, so nil becomes "<null>" and not an empty string.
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
			// No other type converts to a vector; the rest give three zero floats, 12 bytes in
			// all.
			if (same)
				std::memcpy(dst, v->data, 12);
			else
				std::memset(dst, 0, 12);
			return;
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			// A bare pointer is stored and no reference is taken. Whoever keeps it must add one,
			// as Value::convert does through var_from_object.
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
				// Only bytes convert to an array; a Dictionary or a String leaves it empty.
				if (v->type == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY) {
					for (uint8_t b : bytes_const(v->data)) {
						Var item;
						// The byte is widened first because the native form of an integer is eight
						// bytes, and var_from_native is given its address.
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
				// Each element goes through to_int and keeps its low eight bits: 300 gives 44, -1
				// gives 255 and the String "7" gives 7.
				if (v->type == GDEXTENSION_VARIANT_TYPE_ARRAY) {
					auto &out = bytes_writable(dst);
					for (const Var &item : array_const(v->data).items)
						out.push_back(static_cast<uint8_t>(to_int(&item)));
				}
			}
			return;
		// A type without a case of its own gets zeroed memory, so dst is never left unset.
		default: std::memset(dst, 0, native_size(type)); return;
	}
}

// ---- text ---------------------------------------------------------------------------------------
static std::string shortest(double d, bool single) {
	char buf[64];
	// Tries one more significant digit each time until the text reads back as the same number; 17
	// digits are enough for any double. With single set the comparison is made as float, so a 0.1f
	// widened to double still prints "0.1" and not 0.10000000149011612.
	for (int precision = 1; precision <= 17; precision++) {
		std::snprintf(buf, sizeof buf, "%.*g", precision, d);
		double back = std::strtod(buf, nullptr);
		if (single ? static_cast<float>(back) == static_cast<float>(d) : back == d)
			break;
	}
	return buf;
}

static std::string real_text(double d, bool single) {
	// NaN and infinity leave first, so their spelling does not depend on what snprintf prints for
	// them, such as a signed NaN.
	if (std::isnan(d))
		return "nan";
	if (std::isinf(d))
		return d > 0 ? "inf" : "-inf";
	if (d == std::floor(d) && std::fabs(d) < 1e15) { // whole numbers keep their digits: "20.0", not "2e+01"
		char buf[32];
		// Below 1e15 this needs at most 15 digits, a sign, a point, one decimal and the
		// terminator, which fits the buffer. From 1e15 up the exponent form is used: "1e+15".
		std::snprintf(buf, sizeof buf, "%.1f", d);
		return buf;
	}
	return shortest(d, single);
}

// Widens byte by byte without decoding UTF-8, so it suits only the numbers and punctuation built
// here.
static std::u32string ascii(const std::string &s) { return std::u32string(s.begin(), s.end()); }

static std::u32string element_text(const Var &v) {
	// Text is quoted only inside containers: the String a prints as a alone but as ["a"] in an
	// array. Quotes within the text are not escaped.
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
			// Components are stored as floats, so they ask for the shortest text that reads back
			// as the same float.
			return ascii("(" + real_text(f[0], true) + ", " + real_text(f[1], true) + ", " + real_text(f[2], true) + ")");
		}
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			EngineObject *o = var_object(v);
			// object_text may call the extension's own text callback, so turning a value into text
			// can run extension code.
			return o ? object_text(o) : U"<Object#null>";
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const DictPayload &d = dict_const(v->data);
			if (d.entries.empty())
				return U"{}";
			std::u32string s = U"{ ";
			bool first = true;
			// Entries print in stored order, and nested containers recurse through element_text: {
			// "a": 1, "b": [2, "c"] }.
			for (const auto &e : d.entries) {
				if (!first)
					s += U", ";
				first = false;
				s += element_text(e.first) + U": " + element_text(e.second);
			}
			return s + U" }";
		}
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			std::u32string s = U"[";
			const ArrayPayload &a = array_const(v->data);
			for (size_t i = 0; i < a.items.size(); i++)
				s += (i ? U", " : U"") + element_text(a.items[i]);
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
	// Call this only for String or StringName: every type but String is read as a StringName. The
	// reference points into the payload and lasts no longer than it does.
	return v->type == GDEXTENSION_VARIANT_TYPE_STRING ? string_text(v->data) : string_name_text(v->data);
}

// Shared by both equalities. loose permits number and text matches across types; same compares
// nested elements and must apply the same strictness, or containers would follow a different rule
// from their contents.
template <typename Same>
static bool compare(const Var *a, const Var *b, bool loose, Same &&same) {
	if (a->type != b->type) {
		if (loose && is_number(a->type) && is_number(b->type)) {
			if (a->type == GDEXTENSION_VARIANT_TYPE_INT && b->type == GDEXTENSION_VARIANT_TYPE_INT)
				return to_int(a) == to_int(b);
			// Mixed numbers are compared as doubles, so 1 equals 1.0, and large integers are
			// rounded first as in to_float.
			return to_float(a) == to_float(b);
		}
		if (loose && is_text(a->type) && is_text(b->type))
			return text_of(a) == text_of(b);
		return false;
	}
	switch (a->type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return true;
		// Loosely, bytes 1 and 2 are both true and so equal; strictly they differ.
		case GDEXTENSION_VARIANT_TYPE_BOOL: return loose ? (a->data[0] != 0) == (b->data[0] != 0) : a->data[0] == b->data[0];
		case GDEXTENSION_VARIANT_TYPE_INT: return to_int(a) == to_int(b);
		case GDEXTENSION_VARIANT_TYPE_FLOAT:
			// The two modes disagree on special values: loosely 0.0 equals -0.0 and NaN equals
			// nothing, while strictly the zeros differ and a NaN equals one with the same eight
			// bytes.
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
		// Objects are equal only when they are the same object; their contents are not compared.
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return var_object(a) == var_object(b);
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return bytes_const(a->data) == bytes_const(b->data);
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			const ArrayPayload &x = array_const(a->data), &y = array_const(b->data);
			// The size check comes first because the loop indexes both arrays by the bounds of x.
			if (x.items.size() != y.items.size())
				return false;
			for (size_t i = 0; i < x.items.size(); i++)
				if (!same(&x.items[i], &y.items[i]))
					return false;
			return true;
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const DictPayload &x = dict_const(a->data), &y = dict_const(b->data);
			if (x.entries.size() != y.entries.size())
				return false;
			// Entries are paired by position, not looked up by key, so two dictionaries with the
			// same entries in another order compare as different.
			for (size_t i = 0; i < x.entries.size(); i++) {
				if (!same(&x.entries[i].first, &y.entries[i].first) ||
						!same(&x.entries[i].second, &y.entries[i].second))
					return false;
			}
			return true;
		}
		// Types without a case are compared over the whole data buffer, including bytes a shorter
		// payload does not use.
		default: return std::memcmp(a->data, b->data, sizeof a->data) == 0;
	}
}

bool var_equal(const void *a, const void *b) {
	// The lambda calls back into var_equal, so leniency reaches every depth: [1] equals [1.0], and
	// a String in a dictionary equals a StringName with the same text.
	return compare(static_cast<const Var *>(a), static_cast<const Var *>(b), true,
			[](const Var *x, const Var *y) { return var_equal(x, y); });
}

bool var_identical(const void *a, const void *b) {
	// Strict at every depth, and the test behind Value::operator==: [1] and [1.0] are different
	// here.
	return compare(static_cast<const Var *>(a), static_cast<const Var *>(b), false,
			[](const Var *x, const Var *y) { return var_identical(x, y); });
}

} // namespace host::engine

