// TavoLocalize: the five language tables and the language the player reads.
//
// Every text the player reads (but proper names, the settings' value words and
// a few fixed messages) is a code 0..499 looked up in the current language.
// The boot scene hands over the five language texts, initialize() parses them
// once, and only the selection changes afterwards.
//
// Language text format: lines split at "\n" (a "\r" stays in the text). A line
// "STRnnn<sep><text>" opens entry nnn with <text>; any other line, the empty one
// too, is appended to the entry opened last with nothing in between; lines
// before the first entry line go to entry 0. A later line of the same code
// replaces the entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Device.h"

class TavoLocalize {
public:
    enum Language { English = 0, Spanish = 1, German = 2, French = 3, Italian = 4 };
    static constexpr int kLanguageCount = 5;
    static constexpr int kMaxStrings = 500;  // codes 0..499

    using Table = std::vector<std::optional<std::string>>;  // kMaxStrings entries; absent = not defined

    // Raw language texts, set by the boot scene before initialize().
    static inline std::string englishFile, spanishFile, germanFile, frenchFile, italianFile;
    static inline int languageSelected = English;
    static inline bool initialized = false;
    static inline Table englishStrings, spanishStrings, germanStrings, frenchStrings, italianStrings;

    // Parses the five texts, switches the preference store's encryption on
    // before its first use, and picks the language: the stored
    // "currentLanguage" when there is one, else the device's language. Runs once.
    static void initialize();
    // The same with the choice made by the caller (nullopt: nothing stored).
    static void initialize(std::optional<int> storedLanguage, SystemLanguage systemLanguage);

    // Parses the text of language langCode (0..4; any other value takes the
    // English text) into `str`, which is resized to kMaxStrings entries.
    static void loadStringsFromText(int langCode, Table& str);
    // Parses one language text; faulty entry lines are logged and skipped.
    static Table parse(std::string_view text);

    // Entry `code` of the current language; empty when the code is not defined
    // there or the selection is not a language.
    static std::string get(int code);
    // The entry itself: nullopt when absent (or out of range).
    static std::optional<std::string> find(int code);
    static bool has(int code) { return find(code).has_value(); }

    // "English", "Español", "Deutsch", "Français", "Italiano"; "" for anything else.
    static std::string getLanguageText();
    static std::string languageName(int language);
    // Language index of the device's language; English for any other.
    static int languageFromSystem(SystemLanguage language);

    static const Table* table(int language);
    static void resetForTests();

private:
    static std::string& fileOf(int langCode);
};
