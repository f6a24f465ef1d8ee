// EmblemsCollection: the 120 emblems. Emblems 0..59 are earned: emblem c
// belongs to achievement c and can be worn once its progress reaches 1.
// Emblems 60..119 are bought. Owned (bought) flags travel through
// GameGlobals::emblemStatus; the picture of emblem i is "Emblems/Emblem-" + i
// in three digits.
#pragma once

#include <array>
#include <string>

struct emblemData {
    bool purchased = false;         // owned by buying
    int price = 15000;              // shards
    int code = -1;                  // achievement that earns it; -1: bought only
    std::string description = "?";  // localised
    float progress = 0;             // 0..1 towards the achievement; set when the emblems screen opens
};

class EmblemsCollection {
public:
    static constexpr int emblemCount = 120;
    static constexpr int kFirstForSale = 60;
    static inline std::array<emblemData, emblemCount> emblems;
    static inline bool initialized = false;

    static int descriptionText(int index) { return 111 + index; }  // localised text code
    static std::string picturePath(int index);  // "Emblems/Emblem-007"; "Emblems/EmblemNone" when negative

    static void initCollection();  // once; then writeToGlobal (120 "0")
    static void onLanguageChange();
    static void writeToGlobal();  // -> GameGlobals::emblemStatus
    static void readFromGlobal();
    static int getEmblemCount() { return emblemCount; }
    static int getUnlockedEmblemsCount();  // bought ones only
    static emblemData* get(int index);

    static void resetForTests();
};
