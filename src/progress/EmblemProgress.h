// EmblemProgress: how far the player is towards each achievement emblem (0..1),
// computed when the emblems screen opens. An emblem whose progress is 1 can be
// worn; the goals of the feats (35..39, 54..59) show 0 or 1 only.
#pragma once

class EmblemProgress {
public:
    // Progress of achievement emblem `code` (0..59) from GameGlobals and the catalogues.
    static float compute(int code);
    // Writes compute(c) into the progress of emblems 0..59.
    static void updateAll();
};
