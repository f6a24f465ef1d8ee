/*
 * Reduces both the word lists and the text under test to the letters a to z, then looks for the
 * entries inside the words of the text. loadFromString() folds each list line and files it under
 * its first letter; findProfanity() splits the text into words made of cells and, at each cell,
 * tries the entries filed under a letter that the cell may stand for. Lists add up until clear()
 * is called, and a filter with none loaded finds nothing, so loading has to come before the first
 * question.
 */
#include "platform/services/ProfanityFilter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/common/Utf8.h"
#include "platform/core/Log.h"

namespace {

// One character of the text as the matcher sees it.
struct Cell {
    // A digit may set several bits: '1' sets those of i and l. With no bit set, as for '9', the
    // cell stops any match that reaches it.
    uint32_t mask = 0;      // the letters it may stand for (bit 0 = 'a')
    bool letter = false;    // a real letter (a digit or symbol standing in for one is not)
    bool afterSep = false;  // a separator came right before it, inside the word
};

// Takes only 'a' to 'z': 'a' gives 1, 'c' gives 4. A capital would make the shift count negative.
constexpr uint32_t bit(char c) { return 1u << (c - 'a'); }

// What one code point becomes.
enum class Kind { Ignore, Space, Separator, Letters, Leet, Other };
// `letters` is a sequence in which each letter becomes a cell ("ss" makes two), while `mask` lists
// alternatives for a single cell.
struct Folded {
    Kind kind;
    const char* letters = "";  // for Letters
    uint32_t mask = 0;         // for Leet
};

// Maps U+0100 to U+017F to base letters and gives nullptr for anything else. The ranges leave no
// gap in that block; U+0161, for example, lies in 0x15A to 0x161 and gives "s".
const char* latinExtendedA(char32_t cp) {
    struct Range {
        char32_t from, to;
        const char* base;
    };
    static constexpr Range kRanges[] = {
        {0x100, 0x105, "a"}, {0x106, 0x10D, "c"},  {0x10E, 0x111, "d"}, {0x112, 0x11B, "e"},
        {0x11C, 0x123, "g"}, {0x124, 0x127, "h"},  {0x128, 0x131, "i"}, {0x132, 0x133, "ij"},
        {0x134, 0x135, "j"}, {0x136, 0x138, "k"},  {0x139, 0x142, "l"}, {0x143, 0x14B, "n"},
        {0x14C, 0x151, "o"}, {0x152, 0x153, "oe"}, {0x154, 0x159, "r"}, {0x15A, 0x161, "s"},
        {0x162, 0x167, "t"}, {0x168, 0x173, "u"},  {0x174, 0x175, "w"}, {0x176, 0x178, "y"},
        {0x179, 0x17E, "z"}, {0x17F, 0x17F, "s"},
    };
    for (const auto& r : kRanges)
        if (cp >= r.from && cp <= r.to) return r.base;
    return nullptr;
}

// Tests run from the particular to the general: ASCII letters, single code points, ranges, the
// table above, and last a default. A new special case has to stand before the range or default
// that would otherwise take it.
Folded fold(char32_t cp) {
    static const char* kAscii[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                     "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    // Done first, so that these forms pass through the ASCII cases below: U+FF21 - 0xFEE0 is 0x41,
    // 'A', and a full-width 4 still reads as a.
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width forms
    if (cp >= 'A' && cp <= 'Z') return {Kind::Letters, kAscii[cp - 'A']};
    if (cp >= 'a' && cp <= 'z') return {Kind::Letters, kAscii[cp - 'a']};
    switch (cp) {
        case '0':
            return {Kind::Leet, "", bit('o')};
        case '1':
            return {Kind::Leet, "", bit('i') | bit('l')};
        case '3':
            return {Kind::Leet, "", bit('e')};
        case '4':
            return {Kind::Leet, "", bit('a')};
        case '5':
            return {Kind::Leet, "", bit('s')};
        case '7':
            return {Kind::Leet, "", bit('t')};
        case '@':
            return {Kind::Leet, "", bit('a')};
        case '$':
            return {Kind::Leet, "", bit('s')};
        case '!':
            return {Kind::Leet, "", bit('i')};
        case '|':
            return {Kind::Leet, "", bit('i') | bit('l')};
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\f':
        case '\v':
        case 0xA0:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return {Kind::Space};
        case 0xAD:
        case 0x200B:
        case 0x200C:
        case 0x200D:
        case 0x2060:
        case 0xFEFF:
            return {Kind::Ignore};  // invisible: soft hyphen, zero-width characters
        // The multiplication and division signs lie among the accented letters of Latin-1 but
        // divide a word as ASCII punctuation does.
        case 0xD7:
        case 0xF7:
            return {Kind::Separator};
        case 0xC6:
        case 0xE6:
            return {Kind::Letters, "ae"};
        case 0xDE:
        case 0xFE:
            return {Kind::Letters, "th"};
        case 0xDF:
            return {Kind::Letters, "ss"};
        case 0xD0:
        case 0xF0:
            return {Kind::Letters, "d"};
        case 0xC7:
        case 0xE7:
            return {Kind::Letters, "c"};
        case 0xD1:
        case 0xF1:
            return {Kind::Letters, "n"};
        case 0xD8:
        case 0xF8:
            return {Kind::Letters, "o"};
        case 0xDD:
        case 0xFD:
        case 0xFF:
            return {Kind::Letters, "y"};
        // Cyrillic letters that look like Latin ones.
        case 0x430:
        case 0x410:
            return {Kind::Letters, "a"};
        case 0x435:
        case 0x415:
            return {Kind::Letters, "e"};
        case 0x43E:
        case 0x41E:
            return {Kind::Letters, "o"};
        case 0x440:
        case 0x420:
            return {Kind::Letters, "p"};
        case 0x441:
        case 0x421:
            return {Kind::Letters, "c"};
        case 0x443:
        case 0x423:
            return {Kind::Letters, "y"};
        case 0x445:
        case 0x425:
            return {Kind::Letters, "x"};
        case 0x456:
        case 0x406:
            return {Kind::Letters, "i"};
        case 0x43A:
        case 0x41A:
            return {Kind::Letters, "k"};
        default:
            break;
    }
    if (cp >= 0x2000 && cp <= 0x200A) return {Kind::Space};
    if (cp >= 0x300 && cp <= 0x36F) return {Kind::Ignore};  // combining accents
    if (cp >= 0xC0 && cp <= 0xC5) return {Kind::Letters, "a"};
    if (cp >= 0xE0 && cp <= 0xE5) return {Kind::Letters, "a"};
    if ((cp >= 0xC8 && cp <= 0xCB) || (cp >= 0xE8 && cp <= 0xEB)) return {Kind::Letters, "e"};
    if ((cp >= 0xCC && cp <= 0xCF) || (cp >= 0xEC && cp <= 0xEF)) return {Kind::Letters, "i"};
    if ((cp >= 0xD2 && cp <= 0xD6) || (cp >= 0xF2 && cp <= 0xF6)) return {Kind::Letters, "o"};
    if ((cp >= 0xD9 && cp <= 0xDC) || (cp >= 0xF9 && cp <= 0xFC)) return {Kind::Letters, "u"};
    if (const char* base = latinExtendedA(cp)) return {Kind::Letters, base};
    // ASCII left over here is either a digit with no letter reading, which becomes a cell that
    // matches nothing, or punctuation, which only separates. '*' is among the latter, so the stars
    // of a list entry never become letters.
    if (cp < 0x80) return (cp >= '0' && cp <= '9') ? Folded{Kind::Other} : Folded{Kind::Separator};
    return {Kind::Other};
}

using Token = std::vector<Cell>;

// Splits the text into words of cells; runs of single letters ("f u c k") are
// joined into one word with separators between them.
std::vector<Token> tokenize(std::string_view text) {
    // Starting with one empty word means words.back() is valid throughout the loop; a last word
    // left empty is removed after it.
    std::vector<Token> words(1);
    // Holds a separator over until the next cell, which records it in afterSep. Several in a row
    // count as one, and one before the first cell of a word is forgotten.
    bool pendingSep = false;
    for (char32_t cp : utf8::decode(text)) {
        Folded f = fold(cp);
        switch (f.kind) {
            case Kind::Ignore:
                break;
            case Kind::Space:
                if (!words.back().empty()) words.emplace_back();
                pendingSep = false;
                break;
            case Kind::Separator:
                pendingSep = true;
                break;
            case Kind::Letters:
                // One code point can give two cells; only the first of them carries the separator.
                for (const char* p = f.letters; *p; ++p) {
                    words.back().push_back({bit(*p), true, pendingSep && !words.back().empty()});
                    pendingSep = false;
                }
                break;
            case Kind::Leet:
            case Kind::Other:
                // These cells are not real letters, so startsWord() and endsWord() see a word edge
                // next to them.
                words.back().push_back({f.mask, false, pendingSep && !words.back().empty()});
                pendingSep = false;
                break;
        }
    }
    if (words.back().empty()) words.pop_back();

    std::vector<Token> joined;
    for (size_t i = 0; i < words.size();) {
        size_t j = i;
        while (j < words.size() && words[j].size() == 1) ++j;
        if (j - i >= 2) {
            Token t;
            for (size_t k = i; k < j; ++k) {
                Cell c = words[k][0];
                // The space between two single letters now counts as a separator; the first cell
                // has none before it.
                c.afterSep = k > i;
                t.push_back(c);
            }
            joined.push_back(std::move(t));
            i = j;
        } else {
            joined.push_back(std::move(words[i]));
            ++i;
        }
    }
    return joined;
}

// True at the start of the token, after a separator, or after a cell that is not a real letter: in
// "x1bad" a word may start at the b.
bool startsWord(const Token& t, size_t i) { return i == 0 || t[i].afterSep || !t[i - 1].letter; }
// `j` is one past the last matched cell, so the size test must come before t[j] is read. In "bad2"
// a word may end at 3; in "badge" it may not, as a letter follows.
bool endsWord(const Token& t, size_t j) { return j == t.size() || t[j].afterSep || !t[j].letter; }

// Whether `letters` matches the word from cell `start`, each letter covering one
// or more cells, and ends where the mode allows.
bool matchesAt(const Token& t, size_t start, const std::string& letters, bool needEnd) {
    // reach[c] means that the letters handled so far can end just before cell c. Following all
    // such positions at once avoids backtracking. For "bad" against "baad" from 0, b reaches 1, a
    // reaches 2 and 3, and d gets from 3 to 4, the end.
    std::vector<char> reach(t.size() + 1, 0), next(t.size() + 1, 0);
    reach[start] = 1;
    for (char ch : letters) {
        uint32_t b = bit(ch);
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t c = 0; c < t.size(); ++c) {
            if (!reach[c]) continue;
            // A letter takes one or more neighbouring cells, so a doubled letter in an entry needs
            // at least two cells in the text.
            for (size_t j = c; j < t.size() && (t[j].mask & b); ++j) {
                next[j + 1] = 1;
                any = true;
            }
        }
        if (!any) return false;
        reach.swap(next);
    }
    // One acceptable end is enough. For the whole word "so" against "soo" the ends are 2 and 3: a
    // letter follows 2, so it is refused, but 3 is the end of the token.
    for (size_t j = 0; j <= t.size(); ++j)
        if (reach[j] && (!needEnd || endsWord(t, j))) return true;
    return false;
}

// Keeps letters only, so list entries are to be spelt with real letters: "b4d" would be stored as
// "bd". The result holds nothing but a to z, which bit() and the index by first letter rely on.
std::string foldEntry(std::string_view word) {
    std::string out;
    for (char32_t cp : utf8::decode(word)) {
        Folded f = fold(cp);
        if (f.kind == Kind::Letters) out += f.letters;
    }
    return out;
}

}  // namespace

void ProfanityFilter::clear() {
    entries_.clear();
    // Empties the 26 lists but keeps them, because loading and searching index them by letter.
    // They hold positions in entries_, so both must be cleared together.
    for (auto& v : byFirstLetter_) v.clear();
    sources_.clear();
}

void ProfanityFilter::loadFromString(std::string_view listText, std::string_view source) {
    std::string category = "general";
    size_t before = entries_.size();
    std::istringstream in{std::string(listText)};
    std::string line;
    while (std::getline(in, line)) {
        // Cutting the comment before trimming also removes the blanks in front of it, and a line
        // that is all comment is then skipped as empty.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        // '\r' is trimmed as well, so lists with Windows line endings load the same.
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (line.front() == '[' && line.back() == ']') {
            category = line.substr(1, line.size() - 2);
            continue;
        }
        bool lead = line.front() == '*';
        // The size test keeps the star of a lone "*" from counting at both ends.
        bool trail = line.size() > 1 && line.back() == '*';
        std::string letters = foldEntry(line);
        // Also keeps letters[0] below from being read on an empty string, which is what a line
        // without any known letter folds to.
        if (letters.size() < 2) {
            Log::warning("profanity list " + std::string(source) + ": entry \"" + line + "\" ignored");
            continue;
        }
        Mode mode = lead && trail ? Mode::Anywhere : lead ? Mode::Suffix : trail ? Mode::Prefix : Mode::Whole;
        // Taken before the push below, so it is the new entry's position. Positions stay valid
        // when entries_ grows, as pointers would not.
        byFirstLetter_[letters[0] - 'a'].push_back(uint32_t(entries_.size()));
        entries_.push_back({std::move(letters), mode, std::string(source) + "/" + category + ": " + line});
    }
    // A source that added no entry is not listed.
    if (entries_.size() > before) sources_.emplace_back(source);
}

bool ProfanityFilter::loadFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception, and
    // the check below reports it.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".txt") files.push_back(e.path());
    // Folder order is unspecified. Sorting fixes the order of entries, and with it which origin is
    // reported when several entries match.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        Log::error("profanity filter: no word lists in " + folder);
        return false;
    }
    for (const auto& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        loadFromString(text.str(), p.stem().string());
    }
    return true;
}

// Returns the first hit, going through words and cells from left to right, then letters from a to
// z, then entries in the order they were loaded.
std::optional<std::string> ProfanityFilter::findProfanity(std::string_view text) const {
    for (const Token& t : tokenize(text)) {
        for (size_t i = 0; i < t.size(); ++i) {
            bool wordStart = startsWord(t, i);
            for (int letter = 0; letter < 26; ++letter) {
                // A '1' cell tries both the i and the l lists; a cell with an empty mask tries
                // none.
                if (!(t[i].mask & (1u << letter))) continue;
                for (uint32_t index : byFirstLetter_[letter]) {
                    const Entry& e = entries_[index];
                    bool needStart = e.mode == Mode::Whole || e.mode == Mode::Prefix;
                    bool needEnd = e.mode == Mode::Whole || e.mode == Mode::Suffix;
                    // Suffix and Anywhere entries may begin in mid-word; the others are turned
                    // away here, before the costlier match.
                    if (needStart && !wordStart) continue;
                    if (matchesAt(t, i, e.letters, needEnd)) return e.origin;
                }
            }
        }
    }
    return std::nullopt;
}

ProfanityFilter& ProfanityFilter::shared() {
    static ProfanityFilter filter;
    return filter;
}
