/*
 * Builds a request address piece by piece, percent-encoding keys and values as they are appended;
 * the base and the path go in unencoded.
 */
#include "platform/net/UrlBuilder.h"

std::string percentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            // The high half of the byte picks the first digit, the low half the second: 0xC3 gives
            // 12 and 3, so %C3.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

UrlBuilder::UrlBuilder(std::string_view base, std::string_view path) : url_(base) {
    if (!url_.empty() && url_.back() == '/' && !path.empty() && path.front() == '/') path.remove_prefix(1);
    url_ += path;
    // A base or path that already has a query gets '&' from the first add().
    hasQuery_ = url_.find('?') != std::string::npos;
}

UrlBuilder& UrlBuilder::add(std::string_view key, std::string_view value) {
    url_ += hasQuery_ ? '&' : '?';
    hasQuery_ = true;
    url_ += percentEncode(key);
    url_ += '=';
    url_ += percentEncode(value);
    return *this;
}

UrlBuilder& UrlBuilder::add(std::string_view key, long long value) { return add(key, std::to_string(value)); }
