// Builtin methods of the value types and the utility functions (print, push_error, ...),
// looked up by name and hash as the engine does.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine_values.hpp"
#include "host_state.hpp"
#include "interface_table.hpp"

namespace host {
using namespace engine;

namespace {
// Implements the engine's builtin methods on packed byte arrays, arrays, dictionaries and strings,
// plus the print and push utilities, as plain functions over raw slots. Callers first resolve a
// function through builtin_method or utility_function, which scan static tables by name and hash,
// and then call the returned pointer directly. Builtins read native arguments from args, work on
// the payload behind base and write to ret, which several of them accept as null. Utilities take
// Variants instead, join them into one text and hand it to capture, which stores it in the current
// host's state under its mutex.
int64_t int_arg(const GDExtensionConstTypePtr *args, int i) {
	int64_t v;
	std::memcpy(&v, args[i], sizeof v);
	return v;
}
// A null ret means the caller discards the result, so the write is skipped. The value is copied
// bytewise and fills eight bytes of the slot.
void put_int(GDExtensionTypePtr ret, int64_t v) {
	if (ret)
		std::memcpy(ret, &v, sizeof v);
}
// Writes exactly one byte, the native width of a bool here, so bytes after it in a wider slot keep
// their old contents.
void put_bool(GDExtensionTypePtr ret, bool v) {
	if (ret)
		*static_cast<uint8_t *>(ret) = v ? 1 : 0;
}
const Var &var_arg(const GDExtensionConstTypePtr *args, int i) { return *static_cast<const Var *>(args[i]); }
// Status codes the resize methods return as an ordinary integer result. A rejected size is
// reported through this value and not through engine_error.
constexpr int64_t kOk = 0, kInvalidParameter = 31;

// PackedByteArray
void pba_size(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) {
	put_int(ret, static_cast<int64_t>(bytes_const(base).size()));
}
void pba_resize(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int) {
	int64_t n = int_arg(args, 0);
	if (n < 0) {
		put_int(ret, kInvalidParameter);
		return;
	}
	// Writable access is requested only when the size changes, so a resize to the current size
	// leaves the payload untouched. The cast is sound because negative sizes have already
	// returned.
	if (static_cast<uint64_t>(n) != bytes_const(base).size())
		bytes_writable(base).resize(static_cast<size_t>(n));
	put_int(ret, kOk);
}
void pba_append(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int) {
	// Keeps only the low eight bits of the argument: 256 is stored as 0 and -1 as 255.
	bytes_writable(base).push_back(static_cast<uint8_t>(int_arg(args, 0)));
	put_bool(ret, false); // false: appended
}
void pba_string_from_utf8(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) {
	const auto &b = bytes_const(base);
	// The byte count is passed explicitly because the array's data carries no terminator.
	if (ret)
		string_assign(ret, from_utf8(reinterpret_cast<const char *>(b.data()), static_cast<int64_t>(b.size())));
}

// Array
void array_size(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) {
	put_int(ret, static_cast<int64_t>(array_const(base).items.size()));
}
void array_append(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr, int) {
	Var v;
	var_copy(&v, &var_arg(args, 0));
	array(base).items.push_back(v);
}
void array_resize(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int) {
	int64_t n = int_arg(args, 0);
	if (n < 0) {
		put_int(ret, kInvalidParameter);
		return;
	}
	auto &items = array(base).items;
	while (items.size() > static_cast<size_t>(n)) {
		var_destroy(&items.back());
		items.pop_back();
	}
	while (items.size() < static_cast<size_t>(n)) {
		items.emplace_back();
		var_nil(&items.back());
	}
	put_int(ret, kOk);
}
void array_clear(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr, int) {
	auto &items = array(base).items;
	for (auto &v : items)
		var_destroy(&v);
	items.clear();
}
void array_get(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int) {
	int64_t i = int_arg(args, 0);
	const ArrayPayload &a = array_const(base);
	size_t n = a.items.size();
	if (i < 0)
		i += static_cast<int64_t>(n);
	if (i < 0 || static_cast<size_t>(i) >= n) {
		engine_error("Index p_index = " + std::to_string(int_arg(args, 0)) + " is out of bounds (size() = " +
						std::to_string(n) + ").",
				"Array::get");
		if (ret) {
			Var nil;
			var_nil(&nil);
			var_assign(ret, &nil);
		}
		return;
	}
	if (ret)
		var_assign(ret, &a.items[static_cast<size_t>(i)]);
}
void array_set(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr, int) {
	int64_t i = int_arg(args, 0);
	auto &items = array(base).items;
	if (i < 0)
		i += static_cast<int64_t>(items.size());
	if (i < 0 || static_cast<size_t>(i) >= items.size()) {
		engine_error("Index p_index is out of bounds.", "Array::set");
		return;
	}
	var_assign(&items[static_cast<size_t>(i)], &var_arg(args, 1));
}

// Dictionary
void dict_size(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) {
	put_int(ret, static_cast<int64_t>(dict_const(base).entries.size()));
}
void dict_has(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int) {
	put_bool(ret, dict_find(base, var_arg(args, 0)) != nullptr);
}
void dict_get(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int count) {
	const Var *found = dict_find(base, var_arg(args, 0));
	Var nil;
	var_nil(&nil);
	if (ret)
		var_assign(ret, found ? found : (count >= 2 ? &var_arg(args, 1) : &nil));
}
void dict_list(GDExtensionTypePtr base, GDExtensionTypePtr ret, bool keys) {
	if (!ret)
		return;
	array_destroy(ret);
	array_new(ret);
	for (const auto &e : dict_const(base).entries) {
		Var v;
		var_copy(&v, keys ? &e.first : &e.second);
		array(ret).items.push_back(v);
	}
}
void dict_keys(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) { dict_list(base, ret, true); }
void dict_values(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) { dict_list(base, ret, false); }
void dict_erase(GDExtensionTypePtr base, const GDExtensionConstTypePtr *args, GDExtensionTypePtr ret, int) {
	DictPayload &d = dict(base);
	for (auto it = d.entries.begin(); it != d.entries.end(); ++it) {
		if (var_equal(&it->first, &var_arg(args, 0))) {
			var_destroy(&it->first);
			var_destroy(&it->second);
			d.entries.erase(it);
			put_bool(ret, true);
			return;
		}
	}
	put_bool(ret, false);
}
void dict_clear(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr, int) {
	DictPayload &d = dict(base);
	for (auto &e : d.entries) {
		var_destroy(&e.first);
		var_destroy(&e.second);
	}
	d.entries.clear();
}

// String
void string_length(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) {
	// Counts characters, not UTF-8 bytes: "é" has length 1 but gives two bytes in to_utf8_buffer.
	put_int(ret, static_cast<int64_t>(string_text(base).size()));
}
void string_to_utf8_buffer(GDExtensionTypePtr base, const GDExtensionConstTypePtr *, GDExtensionTypePtr ret, int) {
	if (!ret)
		return;
	// The text is encoded into a local first, so the result slot is replaced only once the bytes
	// are ready.
	std::string utf8 = to_utf8(string_text(base));
	bytes_destroy(ret);
	bytes_writable(ret).assign(utf8.begin(), utf8.end());
}

// One lookup row. The type is part of the key because names and hashes repeat across types, as
// "size" does for arrays and dictionaries.
struct Builtin {
	uint32_t type;
	const char *name;
	int64_t hash;
	GDExtensionPtrBuiltInMethod function;
};
const Builtin kBuiltins[] = {
		{GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "size", 3173160232, &pba_size},
		{GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "resize", 848867239, &pba_resize},
		{GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "append", 694024632, &pba_append},
		{GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "push_back", 694024632, &pba_append},
		{GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "get_string_from_utf8", 3942272618, &pba_string_from_utf8},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "size", 3173160232, &array_size},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "append", 3316032543, &array_append},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "push_back", 3316032543, &array_append},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "resize", 848867239, &array_resize},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "clear", 3218959716, &array_clear},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "get", 708700221, &array_get},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, "set", 3798478031, &array_set},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", 3173160232, &dict_size},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "has", 3680194679, &dict_has},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "get", 2205440559, &dict_get},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "keys", 4144163970, &dict_keys},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "values", 4144163970, &dict_values},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "erase", 1776646889, &dict_erase},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, "clear", 3218959716, &dict_clear},
		{GDEXTENSION_VARIANT_TYPE_STRING, "length", 3173160232, &string_length},
		{GDEXTENSION_VARIANT_TYPE_STRING, "to_utf8_buffer", 247621236, &string_to_utf8_buffer},
};

// Utility functions: each argument is a Variant; the text is their stringified concatenation.
std::string joined(const GDExtensionConstTypePtr *args, int count) {
	// Arguments are joined without a separator, so "a" and 1 give "a1"; a count of 0 gives an
	// empty line.
	std::u32string text;
	for (int i = 0; i < count; i++)
		text += stringify(args[i]);
	return to_utf8(text);
}

enum class Channel { printed, error, warning };
// Without a live host the line can only go to the console, so it is echoed regardless of options.
// With a host, it is echoed on request and then recorded. Echoing comes first because the line is
// moved into the list afterwards.
void capture(Channel channel, std::string line) {
	EngineHost::State *s = current_state();
	if (!s || s->options.echo_output)
		std::fprintf(channel == Channel::printed ? stdout : stderr, "%s%s\n",
				channel == Channel::error ? "ERROR: " : channel == Channel::warning ? "WARNING: " : "", line.c_str());
	if (!s)
		return;
	std::lock_guard<std::mutex> lock(s->mutex);
	(channel == Channel::printed ? s->printed : channel == Channel::error ? s->pushed_errors : s->pushed_warnings)
			.push_back(std::move(line));
}

void print(GDExtensionTypePtr, const GDExtensionConstTypePtr *args, int count) { capture(Channel::printed, joined(args, count)); }
void push_error(GDExtensionTypePtr, const GDExtensionConstTypePtr *args, int count) { capture(Channel::error, joined(args, count)); }
void push_warning(GDExtensionTypePtr, const GDExtensionConstTypePtr *args, int count) { capture(Channel::warning, joined(args, count)); }

struct Utility {
	const char *name;
	int64_t hash;
	GDExtensionPtrUtilityFunction function;
};
// All three print variants share one function, so printerr text also lands in the printed list
// and, when echoed, on stdout.
const Utility kUtilities[] = {
		{"print", 2648703342, &print},
		{"print_rich", 2648703342, &print},
		{"printerr", 2648703342, &print},
		{"push_error", 2648703342, &push_error},
		{"push_warning", 2648703342, &push_warning},
};
} // namespace

GDExtensionPtrBuiltInMethod builtin_method(uint32_t type, const std::string &name, int64_t hash) {
	// Remembers that the name exists for this type, so the error can tell a hash mismatch from an
	// unknown method. Both cases return null.
	bool named = false;
	for (const Builtin &b : kBuiltins) {
		if (b.type == type && name == b.name) {
			if (b.hash == hash)
				return b.function;
			named = true;
		}
	}
	engine_error(named ? "Error getting method " + name + ", hash mismatch (" + std::to_string(hash) + ")."
					   : "Error getting method " + name + " of Variant type " + std::to_string(type) + ": no such method.",
			"variant_get_ptr_builtin_method");
	return nullptr;
}

GDExtensionPtrUtilityFunction utility_function(const std::string &name, int64_t hash) {
	for (const Utility &u : kUtilities) {
		if (name == u.name) {
			if (u.hash == hash)
				return u.function;
			// Names are unique in this table, so a wrong hash ends the search at once.
			engine_error("Error getting utility function " + name + ", hash mismatch (" + std::to_string(hash) + ").",
					"variant_get_ptr_utility_function");
			return nullptr;
		}
	}
	engine_error("Utility function " + name + " is not available in this engine", "variant_get_ptr_utility_function");
	return nullptr;
}

} // namespace host
