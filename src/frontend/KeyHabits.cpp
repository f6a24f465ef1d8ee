/*
 * Remembers which keys were taken in the current frame; the set empties on the first call in a new
 * one.
 */
#include "frontend/KeyHabits.h"

#include <set>

#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace {
// Differs from the early frame counts, so the first call rolls.
unsigned long long gFrame = ~0ull;
std::set<int> gTaken;

void roll() {
    if (Time::frameCount() != gFrame) {
        gFrame = Time::frameCount();
        gTaken.clear();
    }
}
}  // namespace

namespace KeyHabits {

bool take(int key) {
    roll();
    if (!Input::getKeyDown(key) || gTaken.count(key)) return false;
    gTaken.insert(key);
    return true;
}

bool taken(int key) {
    roll();
    return gTaken.count(key) > 0;
}

}  // namespace KeyHabits
