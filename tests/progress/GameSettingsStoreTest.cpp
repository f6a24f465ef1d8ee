// loadSettings and saveSettings against a preference store: the first run
// stores the defaults, a later run reads them back.
#include "ProgressFixture.h"

#include <map>

namespace {

// Stands in for the device's preference file until its implementation is in
// the build; the same operations as PreferenceStore.
class MemoryStore {
public:
    bool hasKey(std::string_view key) const { return values_.count(std::string(key)) > 0; }
    int getInt(std::string_view key, int fallback = 0) const {
        auto it = values_.find(std::string(key));
        return it == values_.end() ? fallback : it->second;
    }
    void setInt(std::string_view key, int value) { values_[std::string(key)] = value; }
    bool flush() {
        ++flushes;
        return true;
    }
    int flushes = 0;

private:
    std::map<std::string, int> values_;
};

class GameSettingsStoreTest : public ProgressTest {
protected:
    void useDisplay(std::vector<Resolution> modes) {
        ProgressHooks::displayModes = [modes] { return modes; };
        GameGlobals::init();
    }
};

const std::vector<Resolution> kThreeModes = {{1280, 720, 60}, {1920, 1080, 60}, {2560, 1440, 60}};

TEST_F(GameSettingsStoreTest, FirstRunStoresTheDefaults) {
    useDisplay(kThreeModes);
    TavoLocalize::languageSelected = TavoLocalize::French;
    MemoryStore store;
    GameSettings::loadSettings(store);

    EXPECT_EQ(store.flushes, 1);
    const std::pair<const char*, int> expected[] = {
        {"currentLanguage", 3}, {"qualityLevel", 3},       {"currentResolution", 2}, {"abilityAActivation", 0},
        {"abilityBActivation", 1}, {"postProcessEnabled", 0}, {"efxEnabled", 1},        {"musicEnabled", 1},
        {"hintsEnabled", 1},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_TRUE(store.hasKey(key)) << key;
        EXPECT_EQ(store.getInt(key, -99), value) << key;
    }
    EXPECT_EQ(GameSettings::currentResolution, 2);
    EXPECT_EQ(GameSettings::getResolutionText(), "2560x1440 (60)");
}

TEST_F(GameSettingsStoreTest, FirstResolutionByDevice) {
    struct Case {
        std::vector<Resolution> modes;
        bool phone;
        int stored;
    } cases[] = {
        {kThreeModes, false, 2},
        {{kThreeModes[0], kThreeModes[1]}, false, 1},
        {kThreeModes, true, 0},
    };
    for (const Case& c : cases) {
        bootSynthetic();
        InputFeed::setTouchDevice(c.phone);
        useDisplay(c.modes);
        MemoryStore store;
        GameSettings::loadSettings(store);
        EXPECT_EQ(store.getInt("currentResolution", -99), c.stored) << c.modes.size() << " phone " << c.phone;
    }
}

TEST_F(GameSettingsStoreTest, LaterRunReadsTheStoredValues) {
    useDisplay(kThreeModes);
    MemoryStore store;
    GameSettings::loadSettings(store);  // first run

    GameSettings::qualityLevel = 5;
    GameSettings::postProcessEnabled = true;
    GameSettings::currentResolution = 1;
    GameSettings::musicEnabled = false;
    GameSettings::efxEnabled = false;
    GameSettings::abilityAActivation = 10;
    GameSettings::abilityBActivation = 34;
    GameSettings::hintsEnabled = false;
    GameSettings::saveSettings(store);
    EXPECT_EQ(store.flushes, 2);

    GameSettings::resetForTests();  // the next start of the game
    GameSettings::loadSettings(store);
    EXPECT_EQ(GameSettings::qualityLevel, 5);
    EXPECT_TRUE(GameSettings::postProcessEnabled);
    EXPECT_EQ(GameSettings::currentResolution, 1);
    EXPECT_FALSE(GameSettings::musicEnabled);
    EXPECT_FALSE(GameSettings::efxEnabled);
    EXPECT_EQ(GameSettings::abilityAActivation, 10);
    EXPECT_EQ(GameSettings::abilityBActivation, 34);
    EXPECT_FALSE(GameSettings::hintsEnabled);
    EXPECT_TRUE(GameSettings::flareLayerEnabled);  // never stored
    EXPECT_EQ(store.flushes, 2);                   // a later run writes nothing
    EXPECT_EQ(GameSettings::getAbilityAText(), "A");
}

}  // namespace
