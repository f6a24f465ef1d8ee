// GameGlobals: the player's progress and the cross-scene flags for the whole run.
//
// The working copy of the account record the server keeps: shard balance,
// equipment, lifetime counters and the status strings (one character per item,
// "1" for yes), filled when the player signs in and uploaded whole after each
// change. Also the shared medal sounds and icons, the current music track, the
// display modes for the settings and the localised level hints.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Screen.h"

class AudioClip;
class Texture;

class GameGlobals {
public:
    static constexpr int kLevelCount = 100;
    static constexpr int kAchievementCount = 60;
    static constexpr int kHintCount = 46;
    static constexpr int kFirstHintText = 240;  // hint k: title 240 + 2k, text 241 + 2k
    // Level indices with a hint, ascending; the k-th takes the k-th text pair.
    static constexpr std::array<int, kHintCount> kHintLevels = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 22, 23, 24,
        25, 27, 28, 30, 32, 33, 35, 39, 40, 41, 43, 44, 50, 51, 52, 54, 60, 61, 62, 69, 70, 80, 99};

    static inline bool loggedIn = false;
    static inline bool isTemporary = false;
    static inline std::string playerName;  // empty until known
    static inline int playerCash = 0;
    static inline int emblemSelected = 0;  // 0..119; negative: none
    static inline int marbleSelected = 0;  // 0..19
    static inline int abilityA = 0;        // 0..8; -1: empty slot
    static inline int abilityB = 0;
    static inline std::string abilityStatus;    // 9 characters
    static inline std::string emblemStatus;     // 120
    static inline std::string levelStatus;      // 100
    static inline std::string goldLevelStatus;  // 100
    static inline int noArtifacts = 0;
    static inline std::string marbleStatus;  // 20
    static inline int noDeaths = 0;
    static inline int noThrows = 0;
    static inline int noAsteroidHits = 0;
    static inline std::string achievementStatus;                       // 60
    static inline std::array<std::string, kLevelCount> gameHintTitle;  // empty: no hint
    static inline std::array<std::string, kLevelCount> gameHintDesc;
    static inline std::shared_ptr<AudioClip> goldAudioClip, silverAudioClip, bronzeAudioClip, hoverAudioClip;
    static inline std::shared_ptr<Texture> goldIconTexture, silverIconTexture, bronzeIconTexture;
    static inline bool calledFromLevelSelection = false;
    static inline bool gameGlobalsInitialized = false;
    static inline std::vector<Resolution> resolutions;
    static inline bool completed20Throws = false;
    static inline bool completed10Mins = false;
    static inline bool completed2Secs = false;
    static inline std::string highScoresPosition = "00000";
    static inline std::shared_ptr<AudioClip> musicClip;
    static inline bool calledFromLevel = false;
    static inline int calledFromLevelNumber = 0;

    // Once per run: display modes, shared resources, hints, per-run flags.
    static void init();
    static bool isInitialized() { return gameGlobalsInitialized; }
    // Rewrites the 46 hints in the current language.
    static void onLanguageChange();

    // A new level track, "Music/Tavo01".."Music/Tavo10", drawn at random.
    static std::shared_ptr<AudioClip> getMusicClip();
    // The track for a draw r in [1, 10]: truncated, so 10 only for r == 10.
    static std::string musicTrackName(double r);

    static void setLevelStatus(int levNum);
    static void setGoldLevelStatus(int levNum);
    static void setAchievement(int aCode);
    static bool achievementDone(int aCode);
    static int aCountTLevels();
    static int aCountTGoldLevels();

    // `status` rebuilt over `length` characters with "1" at `index`. Missing
    // characters of a short string read as "0"; an index outside leaves it as it was.
    static std::string withFlag(std::string_view status, int length, int index);
    static int countOnes(std::string_view status);
    // Level code: the number in three digits ("001".."100").
    static std::string levelCode(int levelNumber);
    static std::string levelSceneName(int levelNumber) { return "Track " + levelCode(levelNumber); }

    static void resetForTests();  // every field back to its value before init
};
