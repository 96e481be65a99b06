// UTF-8, UTF-16 and Latin-1 to and from the engine's UTF-32 text.
#include <cstring>

#include "engine_values.hpp"

namespace host::engine {

// The lead byte says how many continuation bytes must follow, and each of those adds six bits. E2
// 82 AC starts as 2, becomes 0x82 and ends as U+20AC. A null text gives an empty result, and a
// negative byte count means the text ends at its NUL.
std::u32string from_utf8(const char *text, int64_t bytes) {
	std::u32string out;
	if (!text)
		return out;
	size_t n = bytes < 0 ? std::strlen(text) : static_cast<size_t>(bytes);
	const auto *s = reinterpret_cast<const unsigned char *>(text);
	for (size_t i = 0; i < n;) {
		unsigned char c = s[i];
		int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
		// The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
		// three continuation bytes.
		char32_t cp = extra <= 0 ? c : c & (0x3F >> extra);
		bool bad = extra < 0;
		for (int k = 1; !bad && k <= extra; k++) {
			// The bounds test must come first, so that a sequence cut short by the end of the text
			// counts as bad instead of reading past n.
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
	// A Latin-1 byte is its own code point. Without the unsigned cast, 0xE9 would be sign-extended
	// where char is signed and would not become U+00E9.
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
	// A byte order mark overrides the caller's default and is left out of the result. 0xFFFE is
	// the mark read with its two bytes exchanged, so every later unit is swapped too.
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
			// Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 +
			// 0x200 = U+1F600.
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
		// Surrogates and values above U+10FFFF have no valid encoding, so they are replaced before
		// the length is chosen.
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
			// The offset leaves twenty bits to split: U+1F600 becomes 0xF600, then D83D and DE00.
			c -= 0x10000;
			out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
			out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
		} else {
			out.push_back(static_cast<char16_t>(c));
		}
	}
	return out;
}

} // namespace host::engine
