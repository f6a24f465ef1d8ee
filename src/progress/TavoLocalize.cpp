/*
 * Turns the five raw language texts into tables indexed by code and answers look-ups in the
 * selected one. The raw texts must be set before initialize(), because parse() reads them only
 * then. It fills all the tables at once, so a later change of languageSelected needs no new
 * parsing. Look-ups go through find(), which picks the table at the moment of the call. All of
 * this state is static and shared, and until the tables are filled every look-up misses.
 */
#include "progress/TavoLocalize.h"

#include "platform/core/Log.h"
#include "platform/services/PreferenceStore.h"

namespace {

// Compares the range directly, so the bytes of accented UTF-8 letters, negative where char is
// signed, simply count as no digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void TavoLocalize::initialize() {
    if (initialized) return;
    PreferenceStore::setSharedEncrypted(true);
    PreferenceStore& store = PreferenceStore::shared();
    std::optional<int> stored;
    // Asking hasKey() first keeps a stored 0, which is English, apart from no stored choice, where
    // the device's language decides.
    if (store.hasKey("currentLanguage")) stored = store.getInt("currentLanguage");
    initialize(stored, Device::systemLanguage());
}

void TavoLocalize::initialize(std::optional<int> storedLanguage, SystemLanguage systemLanguage) {
    if (initialized) return;
    loadStringsFromText(English, englishStrings);
    loadStringsFromText(Spanish, spanishStrings);
    loadStringsFromText(German, germanStrings);
    loadStringsFromText(French, frenchStrings);
    loadStringsFromText(Italian, italianStrings);
    if (storedLanguage) {
        languageSelected = *storedLanguage;
        if (languageSelected < 0 || languageSelected >= kLanguageCount) {
            // A damaged preference file must not leave every label empty.
            Log::warning("Stored language " + std::to_string(languageSelected) +
                         " is unknown, using English");
            languageSelected = English;
        }
    } else {
        languageSelected = languageFromSystem(systemLanguage);
    }
    initialized = true;
}

std::string& TavoLocalize::fileOf(int langCode) {
    switch (langCode) {
        case Spanish:
            return spanishFile;
        case German:
            return germanFile;
        case French:
            return frenchFile;
        case Italian:
            return italianFile;
        default:
            return englishFile;
    }
}

void TavoLocalize::loadStringsFromText(int langCode, Table& str) { str = parse(fileOf(langCode)); }

TavoLocalize::Table TavoLocalize::parse(std::string_view text) {
    Table table(kMaxStrings);
    int current = 0;  // entry that plain lines are appended to; -1: a skipped entry
    size_t lineNo = 0;
    size_t pos = 0;
    // The <= lets an empty text pass once: its single empty line defines entry 0 as an empty
    // string.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        if (line.substr(0, 3) == "STR") {
            // Seven characters are the least: STR, three digits and one separator, which is not
            // checked. "STR045=Owned" gives code 45 with "Owned", and "STR045=" gives a defined
            // but empty entry. A continuation line that happens to begin with STR lands here too.
            if (line.size() < 7 || !isDigit(line[3]) || !isDigit(line[4]) || !isDigit(line[5])) {
                Log::warning("Language text line " + std::to_string(lineNo) +
                             " is not an entry line: " + std::string(line.substr(0, 16)));
                // Plain lines are now dropped until the next valid entry line, so the rest of a
                // faulty entry is not appended to the one before it.
                current = -1;
            } else {
                int code = (line[3] - '0') * 100 + (line[4] - '0') * 10 + (line[5] - '0');
                if (code >= kMaxStrings) {
                    Log::warning("Language text line " + std::to_string(lineNo) + " has code " +
                                 std::to_string(code) + " beyond " + std::to_string(kMaxStrings - 1));
                    current = -1;
                } else {
                    current = code;
                    table[code] = std::string(line.substr(7));
                }
            }
        } else if (current >= 0) {
            auto& entry = table[current];
            // Only entry 0 can be absent here, when text comes before the first entry line; an
            // opened entry got its text at once.
            if (entry)
                entry->append(line);
            else
                entry = std::string(line);
        }
        if (end == text.size()) break;
        pos = end + 1;
    }
    return table;
}

const TavoLocalize::Table* TavoLocalize::table(int language) {
    switch (language) {
        case English:
            return &englishStrings;
        case Spanish:
            return &spanishStrings;
        case German:
            return &germanStrings;
        case French:
            return &frenchStrings;
        case Italian:
            return &italianStrings;
        default:
            // Unlike fileOf(), an unknown language gets no table rather than the English one, and
            // find() turns that into a miss.
            return nullptr;
    }
}

std::optional<std::string> TavoLocalize::find(int code) {
    const Table* t = table(languageSelected);
    if (!t || code < 0 || code >= static_cast<int>(t->size())) return std::nullopt;
    return (*t)[code];
}

std::string TavoLocalize::get(int code) { return find(code).value_or(std::string()); }

std::string TavoLocalize::languageName(int language) {
    switch (language) {
        case English:
            return "English";
        case Spanish:
            return "Español";
        case German:
            return "Deutsch";
        case French:
            return "Français";
        case Italian:
            return "Italiano";
        default:
            return "";
    }
}

std::string TavoLocalize::getLanguageText() { return languageName(languageSelected); }

// Maps name by name, so the two enums need not share their numbering.
int TavoLocalize::languageFromSystem(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Spanish:
            return Spanish;
        case SystemLanguage::German:
            return German;
        case SystemLanguage::French:
            return French;
        case SystemLanguage::Italian:
            return Italian;
        default:
            return English;
    }
}

// Empties the raw texts as well, so a test has to set them again before the next initialize().
void TavoLocalize::resetForTests() {
    englishFile.clear();
    spanishFile.clear();
    germanFile.clear();
    frenchFile.clear();
    italianFile.clear();
    languageSelected = English;
    initialized = false;
    englishStrings.clear();
    spanishStrings.clear();
    germanStrings.clear();
    frenchStrings.clear();
    italianStrings.clear();
}
