/*
 * Builds the marble records from a constant table and converts their owned flags to and from the
 * text in GameGlobals::marbleStatus. Call initCollection() before readFromGlobal(): it writes
 * whole records, so flags read earlier would be lost. A flag changed on a record reaches the
 * global text only through writeToGlobal().
 */
#include "progress/MarbleCollection.h"

#include "progress/GameGlobals.h"

namespace {

struct MarbleRow {
    const char* name;
    int maxSpeed, brake, bounce, price;
};

constexpr MarbleRow kMarbles[MarbleCollection::marbleCount] = {
    {"Deneb", 1, 1, 1, 3000},         {"Andromeda", 2, 1, 1, 7700},      {"Sirius", 3, 1, 5, 10400},
    {"Rotanev", 3, 5, 2, 13900},      {"Alfa Aurigae", 2, 1, 5, 19300},  {"Betelgeuse", 3, 1, 1, 35000},
    {"Bellatrix", 3, 5, 3, 59000},    {"Arrakis", 4, 1, 5, 87000},       {"Nihal", 1, 3, 4, 99500},
    {"Arneb", 4, 5, 1, 131500},       {"Mizar", 4, 2, 4, 196000},        {"Alula", 2, 5, 5, 257000},
    {"Vega", 4, 4, 4, 375000},        {"Sualocin", 1, 5, 5, 496800},     {"Grumium", 5, 1, 1, 856000},
    {"Cor Hydrae", 4, 3, 2, 999000},  {"Praecipula", 5, 1, 5, 1445000},  {"Nodus Secundus", 5, 2, 4, 1550000},
    {"Cor Leonis", 5, 5, 1, 1740000}, {"Tau Electra", 5, 3, 5, 1999000},
};

}  // namespace

void MarbleCollection::initCollection() {
    if (initialized) return;
    for (int i = 0; i < marbleCount; ++i) {
        const MarbleRow& r = kMarbles[i];
        marbles[i] = marbleData{r.name, "", r.maxSpeed, r.brake, r.bounce, i == 0, r.price};
    }
    initialized = true;
}

void MarbleCollection::writeToGlobal() {
    std::string s;
    // Straight after initCollection() this gives a '1' followed by 19 zeros.
    for (const marbleData& m : marbles) s += m.purchased ? '1' : '0';
    GameGlobals::marbleStatus = s;
}

void MarbleCollection::readFromGlobal() {
    const std::string& s = GameGlobals::marbleStatus;
    // Characters past the last marble are ignored, and anything but '1' means not owned, for
    // marble 0 too. "11" sets marbles 0 and 1 and leaves the other 18 as they were.
    for (int i = 0; i < marbleCount && i < static_cast<int>(s.size()); ++i)
        marbles[i].purchased = s[i] == '1';
}

int MarbleCollection::getUnlockedMarblesCount() {
    int n = 0;
    for (const marbleData& m : marbles) n += m.purchased ? 1 : 0;
    return n;
}

marbleData* MarbleCollection::get(int index) {
    // The pointer leads into the shared array, so writing through it changes the collection
    // itself.
    return index >= 0 && index < marbleCount ? &marbles[index] : nullptr;
}

void MarbleCollection::resetForTests() {
    marbles = {};
    initialized = false;
}
