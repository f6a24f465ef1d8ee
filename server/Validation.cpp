#include "server/Validation.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace marble::server {
namespace {

// Decodes one code point at s[i]; returns false on malformed UTF-8.
bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    if (b < 0x80) {
        cp = b;
        n = 1;
    } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        n = 2;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        n = 3;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        n = 4;
    } else {
        return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
    return true;
}

bool isControl(uint32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F); }

}  // namespace

std::optional<size_t> utf8Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        uint32_t cp;
        if (!nextCodePoint(s, i, cp)) return std::nullopt;
    }
    return count;
}

bool hasControl(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        if (!nextCodePoint(s, i, cp)) return true;
        if (isControl(cp)) return true;
    }
    return false;
}

bool validNickname(std::string_view nick) {
    auto len = utf8Length(nick);
    if (!len || *len < kMinNickname || *len > kMaxNickname) return false;
    for (size_t i = 0; i < nick.size();) {
        uint32_t cp;
        nextCodePoint(nick, i, cp);
        if (isControl(cp) || cp == ',' || cp == '-' || cp == 0x2022) return false;
    }
    return true;
}

std::string nicknameKey(std::string_view nick) {
    std::string key(nick);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

bool validPassword(std::string_view pass) {
    auto len = utf8Length(pass);
    return len && *len >= kMinPassword && pass.size() <= kMaxPassword && pass.find('\0') == std::string_view::npos;
}

bool validEmail(std::string_view email) {
    return email.size() <= kMaxEmail && utf8Length(email) && !hasControl(email) &&
           email.find(',') == std::string_view::npos;
}

bool validStatus(std::string_view s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (c != '0' && c != '1') return false;
    return true;
}

std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    size_t start = s[0] == '-' ? 1 : 0;
    if (start == s.size()) return std::nullopt;
    for (size_t i = start; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<double> parseDecimal(std::string_view s, double min, double max) {
    if (s.empty() || s.size() > 32) return std::nullopt;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < min || v > max)
        return std::nullopt;
    return v;
}

std::string formatDecimal(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    std::string s = buf;
    // %g may pick an exponent; the game reads plain decimals only.
    if (s.find('e') != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.7f", v);
        s = buf;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace marble::server
