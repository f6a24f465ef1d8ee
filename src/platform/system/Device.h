// Device: facts about the machine the game runs on, and the few device
// services the game asks for (screen sleep, cursor, quit).
//
// Screen sleep and the cursor reach SDL only while its video is running;
// headless runs just keep the state, so tests can read it back.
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

// The game server the reachability is judged for. A loopback server (the
// embedded one) is always reachable; a remote host's name is resolved in the
// background, never in a frame.
void setServerAddress(std::string_view baseUrl);
// False when the server's host could not be resolved, or the last request
// failed for lack of a network (until a later reply arrives).
bool networkReachable();

// Keep the screen from dimming or sleeping while the game runs.
void setScreenSleepAllowed(bool allowed);
bool screenSleepAllowed();

void setCursorVisible(bool visible);
bool cursorVisible();

// Ends the application after this frame.
void quit();

void resetForTests();  // server, sleep and cursor back to their start state

}  // namespace Device
