/*
 * Converts between UTF-8 bytes and code points. The reading functions all step through next(), so
 * they agree on what is well formed; decode() replaces what it refuses, while length() and valid()
 * reject the whole text. Writing goes through append(), which emits only code points that next()
 * accepts.
 */
#include "platform/common/Utf8.h"

namespace utf8 {

// The lead byte gives the sequence length n and the top bits, and each following byte adds six
// more. E2 80 A2 gives 2, then 0x80, then 0x2022. Both i and cp are written only on success.
bool next(std::string_view s, size_t& i, char32_t& cp) {
    if (i >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    char32_t v;
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    } else if ((b & 0xE0) == 0xC0) {
        v = b & 0x1F;
        n = 2;
    } else if ((b & 0xF0) == 0xE0) {
        v = b & 0x0F;
        n = 3;
    } else if ((b & 0xF8) == 0xF0) {
        v = b & 0x07;
        n = 4;
    } else {
        // A continuation byte (80 to BF) cannot start a sequence, nor can F8 and above.
        return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        v = (v << 6) | (c & 0x3F);
    }
    // The shortest form only, and no UTF-16 surrogates.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by n: C0 80 decodes to 0, below the two-byte minimum 0x80, so it is
    // refused.
    if (v < minimum[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    i += n;
    return true;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        if (next(s, i, cp)) {
            out.push_back(cp);
        } else {
            out.push_back(kReplacement);
            // Moves one byte only, so a good character after a broken sequence survives: E2 80 41
            // gives two U+FFFD and then 'A'.
            ++i;
        }
    }
    return out;
}

std::optional<size_t> length(std::string_view s) {
    size_t count = 0;
    // next() moves i and the loop counts; empty text has length 0 and is therefore valid.
    for (size_t i = 0; i < s.size(); ++count) {
        char32_t cp;
        if (!next(s, i, cp)) return std::nullopt;
    }
    return count;
}

bool valid(std::string_view s) { return length(s).has_value(); }

void append(std::string& out, char32_t cp) {
    // Replaced before encoding, since next() would refuse the bytes of a surrogate.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) append(out, cp);
    return out;
}

}  // namespace utf8
