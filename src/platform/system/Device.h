// Device: facts about the machine the game runs on (touch or not, language,
// version) and the request to quit. Screen sleep and the cursor are Screen's;
// whether the game server can be reached is Reachability's (net).
#pragma once

#include <string>
#include <string_view>

enum class SystemLanguage { English, Spanish, German, French, Italian, Other };

namespace Device {

// Behave as a phone or tablet (the --touch mode; set through InputFeed).
bool isTouchDevice();

// The user's language from the locale environment (LC_ALL, then LC_MESSAGES,
// then LANG; the first that is set and not empty).
SystemLanguage systemLanguage();
// "de_DE.UTF-8" is German, "fr" French, "C" or "ja_JP" Other.
SystemLanguage languageFromLocale(std::string_view locale);

// The application's version, as shown on the title screen.
std::string_view version();

// Ends the application after this frame.
void quit();

}  // namespace Device
