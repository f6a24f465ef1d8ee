// Shared set-up of the progress tests: every static class back to its state
// before the title scene ran, and a small language table where entry c of
// language l reads "L<l>:<c>".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/input/Input.h"
#include "platform/services/PreferenceStore.h"
#include "platform/system/Screen.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/LevelData.h"
#include "progress/MarbleCollection.h"
#include "progress/Notifications.h"
#include "progress/TavoLocalize.h"

inline std::string syntheticLanguage(int lang) {
    std::string text;
    for (int c = 0; c < TavoLocalize::kMaxStrings; ++c) {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", c);
        text += "STR" + std::string(code) + " L" + std::to_string(lang) + ":" + std::to_string(c) + "\n";
    }
    return text;
}

inline std::string expectedText(int lang, int code) {
    return "L" + std::to_string(lang) + ":" + std::to_string(code);
}

inline void resetProgress() {
    InputFeed::setTouchDevice(false);
    PreferenceStore::resetShared();
    TavoLocalize::resetForTests();
    GameGlobals::resetForTests();
    MarbleCollection::resetForTests();
    AbilityCollection::resetForTests();
    EmblemsCollection::resetForTests();
    LevelData::resetForTests();
    Notifications::resetForTests();
    GameSettings::resetForTests();
}

// Boot with the synthetic languages in English, as the boot scene does.
inline void bootSynthetic(int language = TavoLocalize::English) {
    resetProgress();
    TavoLocalize::englishFile = syntheticLanguage(0);
    TavoLocalize::spanishFile = syntheticLanguage(1);
    TavoLocalize::germanFile = syntheticLanguage(2);
    TavoLocalize::frenchFile = syntheticLanguage(3);
    TavoLocalize::italianFile = syntheticLanguage(4);
    TavoLocalize::initialize(language, SystemLanguage::Other);
}

// The title scene's start-up of the run-wide state, with fresh account strings.
inline void titleStartFreshAccount() {
    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    GameGlobals::init();
    Notifications::init();
    LevelData::init();
    GameGlobals::levelStatus = std::string(100, '0');
    GameGlobals::goldLevelStatus = std::string(100, '0');
    GameGlobals::achievementStatus = std::string(60, '0');
    MarbleCollection::writeToGlobal();
    AbilityCollection::writeToGlobal();
    EmblemsCollection::writeToGlobal();
}

// A fresh folder for preference files, removed again with the fixture.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("marble-progress-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { bootSynthetic(); }
    void TearDown() override { resetProgress(); }
};
