/*
 * Checks and folds the texts that arrive in requests, walking them one code point at a time
 * through the shared utf8 helpers; status strings and numbers go straight to the wire functions. A
 * refused value gives false or an empty optional. Nicknames take two separate steps:
 * validNickname() decides whether a name is allowed, and nicknameKey() folds its case for
 * comparison.
 */
#include "server/Validation.h"

#include "platform/common/NumberFormat.h"
#include "platform/common/StatusStrings.h"
#include "platform/common/Utf8.h"

namespace marble::server {
namespace {

bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    char32_t c = 0;
    if (!utf8::next(s, i, c)) return false;
    cp = c;
    return true;
}

bool isControl(uint32_t cp) { return utf8::isControl(cp); }

}  // namespace

std::optional<size_t> utf8Length(std::string_view s) { return utf8::length(s); }

// Malformed UTF-8 also gives true, because its characters cannot be judged; empty text gives
// false.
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
        uint32_t cp = 0;
        // The length check above has already refused malformed UTF-8, so the result needs no test
        // here.
        nextCodePoint(nick, i, cp);
        if (isControl(cp) || cp == ',' || cp == '-' || cp == 0x2022) return false;
    }
    return true;
}

namespace {

// Lower case of the Latin letters the game's languages write; other scripts
// are compared as they are.
uint32_t foldCase(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // 0xC9 becomes 0xE9, but 0xD7 is the multiplication sign and has no lower case.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    // Capitals are even in these ranges, with the small letter next: 0x100 becomes 0x101, and
    // 0x101 stays.
    if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp | 1;
    // Here the capitals are odd, so 0x139 becomes 0x13A and 0x13A stays.
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return (cp & 1) ? cp + 1 : cp;
    if (cp == 0x178) return 0xFF;
    return cp;
}

void appendUtf8(std::string& out, uint32_t cp) { utf8::append(out, cp); }

}  // namespace

std::string nicknameKey(std::string_view nick) {
    std::string key;
    for (size_t i = 0; i < nick.size();) {
        uint32_t cp;
        if (!nextCodePoint(nick, i, cp)) return std::string(nick);  // never a valid nickname
        appendUtf8(key, foldCase(cp));
    }
    return key;
}

bool validPassword(std::string_view pass) {
    // The minimum counts characters and the maximum bytes: eight four-byte characters pass with 32
    // bytes.
    auto len = utf8Length(pass);
    return len && *len >= kMinPassword && pass.size() <= kMaxPassword &&
           pass.find('\0') == std::string_view::npos;
}

bool validEmail(std::string_view email) {
    return email.size() <= kMaxEmail && utf8Length(email) && !hasControl(email) &&
           email.find(',') == std::string_view::npos;
}

bool validStatus(std::string_view s, size_t length) { return wire::validStatus(s, length); }

std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max) {
    return wire::parseInteger(s, min, max);
}

std::optional<double> parseDecimal(std::string_view s, double min, double max) {
    return wire::parseDecimal(s, min, max);
}

std::string formatDecimal(double v) { return wire::formatDecimal(v); }

}  // namespace marble::server
