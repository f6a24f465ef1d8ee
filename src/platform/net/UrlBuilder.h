// UrlBuilder: request addresses for the game server.
//
// A URL is the base address, then the path, then "?" and key=value pairs joined
// by "&" in the order they were added. Every value is percent-encoded from its
// UTF-8 bytes (all but A-Z a-z 0-9 - . _ ~), so free text such as a nickname of
// "a&b+c=d e" reaches the server unchanged.
#pragma once

#include <string>
#include <string_view>

// Percent-encoding of every byte outside A-Z a-z 0-9 - . _ ~ (upper-case hex;
// a blank is %20, never "+").
std::string percentEncode(std::string_view bytes);

class UrlBuilder {
public:
    // The base address and the path are joined as given, except that a doubled
    // "/" at the seam is dropped.
    UrlBuilder(std::string_view base, std::string_view path);

    UrlBuilder& add(std::string_view key, std::string_view value);
    UrlBuilder& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
    UrlBuilder& add(std::string_view key, long long value);
    UrlBuilder& add(std::string_view key, int value) { return add(key, static_cast<long long>(value)); }

    const std::string& str() const { return url_; }
    operator const std::string&() const { return url_; }

private:
    std::string url_;
    bool hasQuery_ = false;
};
