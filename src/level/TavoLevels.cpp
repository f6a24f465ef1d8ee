/*
 * Fills and reads the shared table of level texts. Loading resets the table to its full size, then
 * stores each text it finds as separate lines; reading hands out those lines or joins them again.
 * Indexes count from 0, except in text(), which takes the level number.
 */
#include "level/TavoLevels.h"

#include <cstdio>

#include "level/LevelDescription.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

void TavoLevels::initialize() { SDF.assign(maxLevels, SDFData{}); }

void TavoLevels::setLevel(int k, std::string_view txt) {
    if (k < 0 || k >= int(SDF.size())) {
        Log::warning("TavoLevels::setLevel: no entry " + std::to_string(k));
        return;
    }
    SDF[k].lines = LevelText::splitLines(txt);
}

std::string TavoLevels::resourcePath(int k) {
    char code[16];
    // k = 6 gives "007", so the path ends in "SDF Track 007".
    std::snprintf(code, sizeof code, "%03d", k + 1);
    return std::string("levels/SDF Track ") + code;
}

int TavoLevels::loadAll() {
    initialize();
    int found = 0;
    for (int k = 0; k < maxLevels; ++k) {
        const std::string file = Resources::resolve(resourcePath(k), {".txt"});
        if (file.empty()) continue;
        // A file that resolves but does not load is not counted, and its entry stays without
        // lines.
        if (auto text = Resources::loadText(resourcePath(k))) {
            setLevel(k, *text);
            ++found;
        }
    }
    return found;
}

const std::vector<std::string>& TavoLevels::lines(int k) {
    // Static, so the reference returned for an index outside the table outlives the call.
    static const std::vector<std::string> none;
    return k >= 0 && k < int(SDF.size()) ? SDF[k].lines : none;
}

std::string TavoLevels::text(int levelNumber) {
    std::string out;
    const auto& l = lines(levelNumber - 1);
    for (size_t i = 0; i < l.size(); ++i) {
        out += l[i];
        if (i + 1 < l.size()) out += '\n';
    }
    return out;
}
