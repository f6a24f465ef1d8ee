// KeyHabits: one key press goes to one taker. A dialog that answers Escape
// takes it, so the screen under it does not also go back in the same frame.
#pragma once

namespace KeyHabits {

// True when `key` went down this frame and nothing took it yet; it is then taken.
bool take(int key);
// True when `key` went down this frame and was taken by someone.
bool taken(int key);

}  // namespace KeyHabits
