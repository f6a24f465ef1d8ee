/*
 * Builds the emblem table once, then exchanges its purchase flags with the status string in
 * GameGlobals. The table is the place where flags are tested and counted; the string is a copy
 * that changes only when writeToGlobal runs. Call that after changing a flag, and readFromGlobal
 * after replacing the string.
 */
#include "progress/EmblemsCollection.h"

#include <cstdio>

#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"

namespace {

// Prices of the emblems for sale, from the first index of each run of equal prices.
struct PriceRun {
    // Both ends are inclusive: {63, 70, 10000} prices eight emblems.
    int from, to, price;
};

constexpr PriceRun kPrices[] = {
    {60, 60, 25000},   {61, 61, 80000},   {62, 62, 60000},   {63, 70, 10000},   {71, 71, 15000},
    {72, 73, 25000},   {74, 78, 10000},   {79, 79, 200000},  {80, 80, 10000},   {81, 84, 30000},
    {85, 87, 10000},   {88, 88, 50000},   {89, 89, 10000},   {90, 90, 30000},   {91, 93, 10000},
    {94, 94, 100000},  {95, 98, 10000},   {99, 99, 120000},  {100, 100, 10000}, {101, 101, 150000},
    {102, 102, 50000}, {103, 104, 10000}, {105, 105, 30000}, {106, 108, 50000}, {109, 109, 10000},
    {110, 110, 30000}, {111, 115, 50000}, {116, 118, 10000}, {119, 119, 30000},
};

}  // namespace

std::string EmblemsCollection::picturePath(int index) {
    if (index < 0) return "Emblems/EmblemNone";
    char path[32];
    std::snprintf(path, sizeof path, "Emblems/Emblem-%03d", index);
    return path;
}

void EmblemsCollection::initCollection() {
    if (initialized) return;
    for (int i = 0; i < emblemCount; ++i) {
        emblems[i] = emblemData{};
        if (i < kFirstForSale) emblems[i].code = i;
    }
    // Has to follow the loop above, which resets each price to the default 15000; emblems below 60
    // keep that default.
    for (const PriceRun& run : kPrices)
        for (int i = run.from; i <= run.to; ++i) emblems[i].price = run.price;
    onLanguageChange();
    initialized = true;
    // Overwrites the global string with 120 zeros, so a saved status must be put there after the
    // first initialisation and then read back.
    writeToGlobal();
}

void EmblemsCollection::onLanguageChange() {
    for (int i = 0; i < emblemCount; ++i) emblems[i].description = TavoLocalize::get(descriptionText(i));
}

void EmblemsCollection::writeToGlobal() {
    std::string s;
    for (const emblemData& e : emblems) s += e.purchased ? '1' : '0';
    GameGlobals::emblemStatus = s;
}

void EmblemsCollection::readFromGlobal() {
    const std::string& s = GameGlobals::emblemStatus;
    // Positions past the end of a short string keep their current flag.
    for (int i = 0; i < emblemCount && i < static_cast<int>(s.size()); ++i)
        emblems[i].purchased = s[i] == '1';
}

int EmblemsCollection::getUnlockedEmblemsCount() {
    int n = 0;
    for (const emblemData& e : emblems) n += e.purchased ? 1 : 0;
    return n;
}

emblemData* EmblemsCollection::get(int index) {
    return index >= 0 && index < emblemCount ? &emblems[index] : nullptr;
}

void EmblemsCollection::resetForTests() {
    emblems = {};
    initialized = false;
}
