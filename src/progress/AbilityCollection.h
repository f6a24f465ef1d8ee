// AbilityCollection: the nine abilities, their prices and localised texts, and
// which are owned. The index is the ability's identity everywhere (status
// string, the two equipped slots, the server's score records).
#pragma once

#include <array>
#include <string>

struct abilityData {
    std::string name;  // localised
    bool purchased = false;
    int price = 0;            // shards
    std::string description;  // localised
};

class AbilityCollection {
public:
    enum Ability {
        ViewPower = 0,
        ViewAngle = 1,
        SimulatePath = 2,
        Boost1 = 3,
        Boost2 = 4,
        Boost3 = 5,
        SecondChance = 6,
        Stop = 7,
        Freeze = 8,
    };
    static constexpr int abilityCount = 9;
    static inline std::array<abilityData, abilityCount> abilities;
    static inline bool initialized = false;

    static int nameText(int index) { return 93 + 2 * index; }  // localised text codes
    static int descriptionText(int index) { return 94 + 2 * index; }

    static void initCollection();    // once; nothing owned
    static void onLanguageChange();  // names and descriptions only
    static void writeToGlobal();     // -> GameGlobals::abilityStatus
    static void readFromGlobal();
    static int getAbilityCount() { return abilityCount; }
    static int getUnlockedAbilityCount();
    static abilityData* get(int index);  // nullptr outside 0..8 (an empty slot is -1)

    static void resetForTests();
};
