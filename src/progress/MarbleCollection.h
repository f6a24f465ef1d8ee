// MarbleCollection: the 20 marbles, their ratings and prices, and which are owned.
//
// Ratings run 1..5 (stars on the marble screen; level play turns rating r into
// the factor (r - 1) * 0.25). The owned flags travel through
// GameGlobals::marbleStatus, one character per marble in index order.
#pragma once

#include <array>
#include <string>

struct marbleData {
    std::string name;  // shown as it is in every language
    std::string desc;  // empty for every marble
    int maxSpeed = 1;
    int brake = 1;
    int bounce = 1;
    bool purchased = false;
    int price = 0;  // shards
};

class MarbleCollection {
public:
    static constexpr int marbleCount = 20;
    static inline std::array<marbleData, marbleCount> marbles;
    static inline bool initialized = false;

    static void initCollection();  // once; marble 0 owned
    static void writeToGlobal();   // owned flags -> GameGlobals::marbleStatus
    static void
    readFromGlobal();  // GameGlobals::marbleStatus -> owned flags (a short string leaves the rest)
    static int getMarblesCount() { return marbleCount; }
    static int getUnlockedMarblesCount();
    // Record i, or nullptr outside 0..19.
    static marbleData* get(int index);

    static void resetForTests();
};
