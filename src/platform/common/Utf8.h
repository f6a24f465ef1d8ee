// UTF-8 for the game and the server alike: one decoder, strict about
// overlong forms, surrogates and values past U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at s[i] and moves i past it; false (i unchanged) when
// the bytes there are not well-formed UTF-8.
bool next(std::string_view s, size_t& i, char32_t& cp);
// Every code point; each byte of a broken sequence reads as U+FFFD.
std::u32string decode(std::string_view s);
// Number of code points of well-formed text, or nothing.
std::optional<size_t> length(std::string_view s);
bool valid(std::string_view s);

void append(std::string& out, char32_t cp);
std::string encode(std::u32string_view text);

// C0 controls, DEL and the C1 controls.
constexpr bool isControl(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F); }

}  // namespace utf8
