/*
 * Answers questions about the machine from the input layer and the environment, and passes a quit
 * request on to the subsystems; it keeps no state of its own.
 */
#include "platform/system/Device.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/core/Subsystem.h"
#include "platform/input/Input.h"

namespace Device {

bool isTouchDevice() { return Input::touchDevice(); }

SystemLanguage languageFromLocale(std::string_view locale) {
    std::string lang;
    // Keeps what precedes the first mark, so "de_DE.UTF-8" gives "de"; with no mark, npos makes
    // substr take it all.
    for (char c : locale.substr(0, locale.find_first_of("_.@-")))
        lang += char(std::tolower((unsigned char)c));
    if (lang == "en") return SystemLanguage::English;
    if (lang == "es") return SystemLanguage::Spanish;
    if (lang == "de") return SystemLanguage::German;
    if (lang == "fr") return SystemLanguage::French;
    if (lang == "it") return SystemLanguage::Italian;
    return SystemLanguage::Other;
}

SystemLanguage systemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so the search goes on.
        if (value && *value) return languageFromLocale(value);
    }
    return SystemLanguage::Other;
}

std::string_view version() { return MARBLE_VERSION; }

void quit() { Subsystems::requestQuit(); }

}  // namespace Device
