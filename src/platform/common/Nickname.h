// The rule for new nicknames, one for the server and the game's own checks:
// NFC, 3 to 19 characters, no control, format, unassigned or private-use
// characters, no space but U+0020 and none leading, trailing or doubled, none
// of the separators of the server's replies (",", "-", the bullet), one
// script (or Latin with the Chinese, Japanese or Korean ones), and digits of
// one system. Unique under the confusable skeleton, so case, look-alike
// letters of other scripts and invisible characters cannot make a twin.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nickname {

inline constexpr size_t kMinLength = 3, kMaxLength = 19;  // characters

enum class Verdict {
    ok,
    tooShort,
    tooLong,
    notText,        // not UTF-8
    notNormalized,  // not NFC: send normalize() of what was typed
    badCharacter,   // control, format, unassigned, private use, other spaces, separators
    badSpacing,     // leading, trailing or doubled space
    mixedScripts,   // letters of scripts not used together, or digits of two systems
};

// The game checks normalize(typed) with check() and sends that text.
Verdict check(std::string_view name);
// The NFC form of typed text (text that is not UTF-8 comes back unchanged).
std::string normalize(std::string_view typed);
// Two names with the same skeleton look alike: invisible characters, spacing,
// compatibility forms, look-alike letters and case aside.
std::string skeleton(std::string_view name);

}  // namespace nickname
