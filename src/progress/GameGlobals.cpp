/*
 * Holds the run-wide player state in static members and loads the shared sounds, icons and hints
 * once. Progress is kept as strings of "0" and "1", where the position is the item's index; the
 * setters rebuild such a string through withFlag, and the counters and achievementDone read it.
 * Setters only ever turn a flag on, so repeating a call changes nothing.
 */
#include "progress/GameGlobals.h"

#include <cstdio>
#include <random>

#include "platform/assets/AudioClip.h"
#include "platform/assets/Resources.h"
#include "platform/system/Screen.h"
#include "platform/assets/Texture.h"
#include "progress/TavoLocalize.h"

void GameGlobals::init() {
    if (gameGlobalsInitialized) return;
    resolutions = Screen::resolutions();
    goldAudioClip = Resources::loadAudioClip("gold_medal_rev");
    silverAudioClip = Resources::loadAudioClip("silver_medal_rev");
    bronzeAudioClip = Resources::loadAudioClip("bronze_medal_rev");
    hoverAudioClip = Resources::loadAudioClip("hover_sound");
    goldIconTexture = Resources::loadTexture("moves_gold");
    silverIconTexture = Resources::loadTexture("moves_silver");
    bronzeIconTexture = Resources::loadTexture("moves_bronze");
    // Emptied before the hints are filled, because onLanguageChange writes only the levels listed
    // in kHintLevels and the others must read as having no hint.
    gameHintTitle.fill(std::string());
    gameHintDesc.fill(std::string());
    onLanguageChange();
    highScoresPosition = "00000";
    completed20Throws = false;
    completed10Mins = false;
    completed2Secs = false;
    gameGlobalsInitialized = true;
}

void GameGlobals::onLanguageChange() {
    // The text code follows the position k, not the level: k = 17 is level 18 and takes texts 274
    // and 275.
    for (int k = 0; k < kHintCount; ++k) {
        int level = kHintLevels[k];
        gameHintTitle[level] = TavoLocalize::get(kFirstHintText + 2 * k);
        gameHintDesc[level] = TavoLocalize::get(kFirstHintText + 2 * k + 1);
    }
}

// The clamp keeps the number within 1 to 10 for draws outside that range; 3.7 is cut to 3 and
// gives "Music/Tavo03".
std::string GameGlobals::musicTrackName(double r) {
    int n = static_cast<int>(r);
    if (n < 1) n = 1;
    if (n > 10) n = 10;
    char name[16];
    std::snprintf(name, sizeof name, "Music/Tavo%02d", n);
    return name;
}

std::shared_ptr<AudioClip> GameGlobals::getMusicClip() {
    // Static, so the generator is seeded once and later calls continue its sequence.
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<double> draw(1.0, 10.0);
    musicClip = Resources::loadAudioClip(musicTrackName(draw(rng)));
    return musicClip;
}

// The result is built in a separate string because callers pass a view of the very string they
// then assign to. Characters beyond the length are dropped. For example, "1" with length 4 and
// index 2 becomes "1010".
std::string GameGlobals::withFlag(std::string_view status, int length, int index) {
    std::string out(static_cast<size_t>(length), '0');
    for (int i = 0; i < length; ++i)
        if (i < static_cast<int>(status.size())) out[i] = status[i];
    if (index >= 0 && index < length) out[index] = '1';
    return out;
}

void GameGlobals::setLevelStatus(int levNum) {
    // Returning here leaves the string untouched; withFlag would still pad or cut it to full
    // length.
    if (levNum < 0 || levNum >= kLevelCount) return;
    levelStatus = withFlag(levelStatus, kLevelCount, levNum);
}

void GameGlobals::setGoldLevelStatus(int levNum) {
    if (levNum < 0 || levNum >= kLevelCount) return;
    goldLevelStatus = withFlag(goldLevelStatus, kLevelCount, levNum);
}

void GameGlobals::setAchievement(int aCode) {
    if (aCode < 0 || aCode >= kAchievementCount) return;
    achievementStatus = withFlag(achievementStatus, kAchievementCount, aCode);
}

bool GameGlobals::achievementDone(int aCode) {
    // Tested against the actual size, so an empty or short string reads as not done.
    return aCode >= 0 && aCode < static_cast<int>(achievementStatus.size()) &&
           achievementStatus[aCode] == '1';
}

int GameGlobals::countOnes(std::string_view status) {
    int n = 0;
    for (char c : status)
        if (c == '1') ++n;
    return n;
}

// The cut to kLevelCount keeps surplus characters out of the total, and an empty string gives 0.
int GameGlobals::aCountTLevels() { return countOnes(levelStatus.substr(0, kLevelCount)); }
int GameGlobals::aCountTGoldLevels() { return countOnes(goldLevelStatus.substr(0, kLevelCount)); }

std::string GameGlobals::levelCode(int levelNumber) {
    char code[16];
    std::snprintf(code, sizeof code, "%03d", levelNumber);
    return code;
}

// Clearing gameGlobalsInitialized lets the next init load everything again; the clips and textures
// are released here only as far as this class shares them.
void GameGlobals::resetForTests() {
    loggedIn = false;
    isTemporary = false;
    playerName.clear();
    playerCash = 0;
    emblemSelected = 0;
    marbleSelected = 0;
    abilityA = 0;
    abilityB = 0;
    abilityStatus.clear();
    emblemStatus.clear();
    levelStatus.clear();
    goldLevelStatus.clear();
    noArtifacts = 0;
    marbleStatus.clear();
    noDeaths = 0;
    noThrows = 0;
    noAsteroidHits = 0;
    achievementStatus.clear();
    gameHintTitle.fill(std::string());
    gameHintDesc.fill(std::string());
    goldAudioClip = silverAudioClip = bronzeAudioClip = hoverAudioClip = nullptr;
    goldIconTexture = silverIconTexture = bronzeIconTexture = nullptr;
    calledFromLevelSelection = false;
    gameGlobalsInitialized = false;
    resolutions.clear();
    completed20Throws = completed10Mins = completed2Secs = false;
    highScoresPosition = "00000";
    musicClip = nullptr;
    calledFromLevel = false;
    calledFromLevelNumber = 0;
}
