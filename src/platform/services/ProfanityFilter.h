// ProfanityFilter: tells whether a text (a nickname) contains objectionable
// words, checking every category of every loaded word source.
//
// Word sources are text files, one entry per line ('#' starts a comment,
// "[name]" starts a category). An entry is matched against whole words:
//   word     the whole word only (so "cunt" never flags "Scunthorpe")
//   word*    a word that starts with it ("fuck*": "fucking")
//   *word    a word that ends with it
//   *word*   anywhere, even inside a longer word (only for entries that are
//            never part of an innocent word)
// Matching folds case and accents ("Coño" is "cono", "ß" is "ss"), reads the
// usual letter-for-digit swaps (0 o, 1 i or l, 3 e, 4 a, 5 s, 7 t, @ a, $ s,
// ! i), lets a letter repeat ("fuuuck"), and sees through separators inside a
// word ("f.u.c.k", "f-u-c-k", "f u c k"), which also count as word boundaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfanityFilter {
public:
    // Loads the lists of <assetsFolder>/Profanity (the game's start-up call).
    bool init(const std::string& assetsFolder) { return loadFolder(assetsFolder + "/Profanity"); }
    // Loads every "*.txt" list of the folder. Returns false, with a log line,
    // when none was found.
    bool loadFolder(const std::string& folder);
    // Adds one word source from its text (tests, or lists from elsewhere).
    void loadFromString(std::string_view listText, std::string_view source = "text");
    void clear();

    // The one question the game asks: any entry of any category and source.
    bool containsProfanity(std::string_view text) const { return findProfanity(text).has_value(); }
    // The entry that matched, as "source/category: entry" (for logs and tests).
    std::optional<std::string> findProfanity(std::string_view text) const;

    size_t entryCount() const { return entries_.size(); }
    std::vector<std::string> sources() const { return sources_; }

    // The game's filter, loaded at start.
    static ProfanityFilter& shared();

private:
    enum class Mode : uint8_t { Whole, Prefix, Suffix, Anywhere };
    struct Entry {
        std::string letters;  // folded a-z
        Mode mode;
        std::string origin;  // "source/category: line"
    };
    std::vector<Entry> entries_;
    std::vector<std::vector<uint32_t>> byFirstLetter_ = std::vector<std::vector<uint32_t>>(26);
    std::vector<std::string> sources_;
};
