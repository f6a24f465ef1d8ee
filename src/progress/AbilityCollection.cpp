/*
 * Keeps the ability table in static storage and moves its purchase flags to and from the status
 * string in GameGlobals. The first initialisation must come before reading that string back, since
 * it resets every entry to not owned. A language change rewrites the texts and leaves prices and
 * ownership alone.
 */
#include "progress/AbilityCollection.h"

#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"

namespace {

// Indexed by the Ability values, so the order must match that enum: entry 7, Stop, costs 75000.
constexpr int kPrices[AbilityCollection::abilityCount] = {8000,  16000, 30000, 10000, 20000,
                                                          30000, 20000, 75000, 100000};

}  // namespace

void AbilityCollection::initCollection() {
    if (initialized) return;
    for (int i = 0; i < abilityCount; ++i) abilities[i] = abilityData{"", false, kPrices[i], ""};
    onLanguageChange();
    initialized = true;
}

void AbilityCollection::onLanguageChange() {
    for (int i = 0; i < abilityCount; ++i) {
        abilities[i].name = TavoLocalize::get(nameText(i));
        abilities[i].description = TavoLocalize::get(descriptionText(i));
    }
}

void AbilityCollection::writeToGlobal() {
    std::string s;
    for (const abilityData& a : abilities) s += a.purchased ? '1' : '0';
    GameGlobals::abilityStatus = s;
}

void AbilityCollection::readFromGlobal() {
    const std::string& s = GameGlobals::abilityStatus;
    // A string shorter than nine characters leaves the remaining flags as they were; extra
    // characters are ignored.
    for (int i = 0; i < abilityCount && i < static_cast<int>(s.size()); ++i)
        abilities[i].purchased = s[i] == '1';
}

int AbilityCollection::getUnlockedAbilityCount() {
    int n = 0;
    for (const abilityData& a : abilities) n += a.purchased ? 1 : 0;
    return n;
}

abilityData* AbilityCollection::get(int index) {
    return index >= 0 && index < abilityCount ? &abilities[index] : nullptr;
}

void AbilityCollection::resetForTests() {
    abilities = {};
    initialized = false;
}
