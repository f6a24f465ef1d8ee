/*
 * Checks number text coming off the wire and writes doubles back as plain decimals. Both parsers
 * screen length and characters before std::from_chars, then require that it used the whole text
 * and that the value is in range. The standard charconv calls used here ignore the locale.
 */
#include "platform/common/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace wire {

std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max) {
    // Twenty characters is the longest int64_t text, "-9223372036854775808"; more digits, even
    // leading zeros, are refused.
    if (s.empty() || s.size() > 20) return std::nullopt;
    const size_t start = s[0] == '-' ? 1 : 0;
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
    // Keeps out "inf" and "nan", which from_chars would read. A leading '+' passes here, but
    // from_chars refuses it.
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
    if (!std::isfinite(v)) return "0";
    // Large enough for the longest fixed form: sign, 309 digits, point and 7 decimals.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
    std::string s(buf, ec == std::errc() ? end : buf);
    if (s.find('e') == std::string::npos) return s;
    // The readers on both sides take plain decimals only.
    auto [fend, fec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 7);
    s.assign(buf, fec == std::errc() ? fend : buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Zeros are stripped only back to the point, so 20000000 goes from "20000000.0000000" to
    // "20000000".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s.empty() || s == "-" ? "0" : s;
}

}  // namespace wire
