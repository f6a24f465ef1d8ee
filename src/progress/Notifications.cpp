/*
 * Checks a fixed table of achievement rules against the run-wide counters in GameGlobals and holds
 * the resulting messages in a ring of 64 slots. A level start goes through postNotifications,
 * which empties the ring, walks the table and pushes a localized record for each rule that holds
 * and is not yet granted. The reader then takes slot numbers from popNot and looks the records up
 * in notArray. All queue state is static and shared, and inPtr always equals (outPtr + total)
 * modulo maxNot.
 */
#include "progress/Notifications.h"

#include <array>

#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"

namespace {

// Selects what holds() looks at. The Completed values and AllOwned ignore the rule's threshold,
// which is why their table rows carry 0.
enum class Counter {
    L,
    G,
    A,
    M,
    B,
    E,
    D,
    T,
    H,
    C,
    P,
    Completed20Throws,
    Completed10Mins,
    Completed2Secs,
    AllOwned
};

// Except for P, a threshold is an inclusive minimum, and tiers do not exclude each other: a level
// count of 10 satisfies codes 0, 1 and 2 together.
struct Rule {
    int code;
    Counter counter;
    int threshold;  // for P: the board position index 0..4
};

// Tested in this order; each reached rule queues its achievement.
constexpr Rule kRules[] = {
    {0, Counter::L, 1},
    {1, Counter::L, 5},
    {2, Counter::L, 10},
    {3, Counter::L, 20},
    {4, Counter::L, 30},
    {5, Counter::L, 40},
    {6, Counter::L, 50},
    {7, Counter::L, 60},
    {8, Counter::L, 70},
    {9, Counter::L, 80},
    {10, Counter::L, 90},
    {11, Counter::L, 100},
    {12, Counter::G, 1},
    {13, Counter::G, 5},
    {14, Counter::G, 10},
    {15, Counter::G, 20},
    {16, Counter::G, 30},
    {17, Counter::G, 40},
    {18, Counter::G, 50},
    {19, Counter::G, 60},
    {20, Counter::G, 70},
    {21, Counter::G, 80},
    {22, Counter::G, 90},
    {23, Counter::G, 100},
    {24, Counter::A, 10},
    {25, Counter::A, 50},
    {26, Counter::A, 100},
    {27, Counter::A, 200},
    {28, Counter::A, 500},
    {29, Counter::A, 1000},
    {30, Counter::M, 2},
    {31, Counter::M, 5},
    {32, Counter::M, 10},
    {33, Counter::M, 15},
    {34, Counter::M, 20},
    // The board places: 1st place earns 39, 5th place earns 35.
    {39, Counter::P, 0},
    {38, Counter::P, 1},
    {37, Counter::P, 2},
    {36, Counter::P, 3},
    {35, Counter::P, 4},
    {40, Counter::B, 1},
    {41, Counter::B, 2},
    {42, Counter::B, 5},
    {43, Counter::B, 9},
    {45, Counter::T, 100},
    {46, Counter::E, 5},
    {47, Counter::E, 10},
    {48, Counter::E, 50},
    {49, Counter::E, 119},
    {50, Counter::D, 1000},
    {51, Counter::T, 1000},
    {52, Counter::H, 1},
    {53, Counter::AllOwned, 0},
    {54, Counter::C, 10000},
    {55, Counter::C, 50000},
    {56, Counter::C, 100000},
    {57, Counter::Completed20Throws, 0},
    {58, Counter::Completed10Mins, 0},
    {59, Counter::Completed2Secs, 0},
};

bool holds(const Rule& r) {
    using GG = GameGlobals;
    switch (r.counter) {
        case Counter::L:
            return Notifications::countOnes(GG::levelStatus) >= r.threshold;
        case Counter::G:
            return Notifications::countOnes(GG::goldLevelStatus) >= r.threshold;
        case Counter::A:
            return GG::noArtifacts >= r.threshold;
        case Counter::M:
            return Notifications::countOnes(GG::marbleStatus) >= r.threshold;
        case Counter::B:
            return Notifications::countOnes(GG::abilityStatus) >= r.threshold;
        case Counter::E:
            return Notifications::countOnes(GG::emblemStatus) >= r.threshold;
        case Counter::D:
            return GG::noDeaths >= r.threshold;
        case Counter::T:
            return GG::noThrows >= r.threshold;
        case Counter::H:
            return GG::noAsteroidHits >= r.threshold;
        case Counter::C:
            return GG::playerCash >= r.threshold;
        case Counter::P:
            // The threshold is an index here, so the length is tested first; a short or empty
            // string means the place is not held.
            return r.threshold < static_cast<int>(GG::highScoresPosition.size()) &&
                   GG::highScoresPosition[r.threshold] == '1';
        case Counter::Completed20Throws:
            return GG::completed20Throws;
        case Counter::Completed10Mins:
            return GG::completed10Mins;
        case Counter::Completed2Secs:
            return GG::completed2Secs;
        case Counter::AllOwned:
            // These limits equal ResourceCatalog's marbleCount and abilityCount and must change
            // with them.
            return Notifications::countOnes(GG::marbleStatus) >= 20 &&
                   Notifications::countOnes(GG::abilityStatus) >= 9;
    }
    return false;
}

}  // namespace

void Notifications::init() {
    if (gInitialized) return;
    // Creates every slot up front, because pushNot writes by index and does not append.
    notArray.assign(maxNot, notData{});
    total = 0;
    inPtr = 0;
    outPtr = 0;
    gInitialized = true;
}

// Only the indices go back to 0; old records stay in notArray until later pushes overwrite them.
void Notifications::reset() {
    total = 0;
    inPtr = 0;
    outPtr = 0;
}

void Notifications::pushNot(std::string tit, std::string desc, int aNum) {
    if (static_cast<int>(notArray.size()) < maxNot) notArray.resize(maxNot);  // pushed before init
    // A full ring and an empty one both have inPtr equal to outPtr, so only total tells them
    // apart. When full, the new record is dropped and the older ones stay.
    if (total >= maxNot) return;
    notArray[inPtr] = notData{std::move(tit), std::move(desc), aNum};
    // After slot 63 the next write goes to (63 + 1) % 64 = 0.
    inPtr = (inPtr + 1) % maxNot;
    total += 1;
}

// Hands out an index, not a copy: the record must be read before a later push reuses the slot.
int Notifications::popNot() {
    if (total <= 0) return -1;
    int slot = outPtr;
    outPtr = (outPtr + 1) % maxNot;
    total -= 1;
    return slot;
}

int Notifications::countOnes(std::string_view data) { return GameGlobals::countOnes(data); }

// Ignores whether the achievement was already granted; a code without a table row gives false.
bool Notifications::achievementReached(int code) {
    for (const Rule& r : kRules)
        if (r.code == code) return holds(r);
    return false;
}

notData Notifications::recordFor(int code) {
    return notData{TavoLocalize::get(kTitleText), TavoLocalize::get(111 + code), code};
}

void Notifications::postNotifications() {
    // Without this, a second call would queue the same achievements twice. The table has 59 rows,
    // so starting from empty they all fit in the 64 slots.
    reset();
    for (const Rule& r : kRules) {
        if (GameGlobals::achievementDone(r.code)) continue;
        if (!holds(r)) continue;
        notData rec = recordFor(r.code);
        pushNot(std::move(rec.title), std::move(rec.description), rec.achievementNum);
    }
}

void Notifications::resetForTests() {
    inPtr = outPtr = total = 0;
    // Returns the array to its state before init, a case pushNot handles by resizing.
    notArray.clear();
    gInitialized = false;
}
