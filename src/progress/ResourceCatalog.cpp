/*
 * Builds the fixed list of resource paths, makes the names of numbered resources, and turns a name
 * into a file on disk. The list is filled through the same name functions that callers use, so a
 * numbered name and its entry cannot drift apart. The list, the path set and the material looks
 * are function-local statics: each is built on first use, stays unchanged afterwards, and can be
 * handed out by reference for the rest of the run. Out-of-range numbers never fail; they give a
 * placeholder or the nearest valid item.
 */
#include "progress/ResourceCatalog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

// Pads to at least two digits, so 7 gives "07" and 10 stays "10". The names on disk use the same
// padding, so changing the width would break every lookup built on it.
std::string twoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Emblem numbers run to 119 and need three digits: 7 gives "007". The 16-byte buffer holds any
// 32-bit int with its sign and terminator.
std::string threeDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// The marble looks, by catalogue index. Textures are painted so that the base
// colour times the texture gives the intended surface.
const std::vector<MaterialLook>& marbleLooks() {
    // The lambda runs once, on the first call, and the vector is never changed afterwards, so
    // references into it stay valid.
    static const std::vector<MaterialLook> looks = [] {
        // A row leaves out the texture name, because its position in the table already determines
        // it.
        struct Row {
            Color base;
            float scale, gloss;
            Color glow;
        };
        const Color none = Color::black();
        // The array size is fixed by marbleCount: an extra row fails to compile, but a missing one
        // compiles and leaves a look with scale and gloss 0. Row order is the marble index, so
        // rows must not be reordered on their own.
        const Row rows[ResourceCatalog::marbleCount] = {
            {{0.86f, 0.93f, 1.00f}, 1, 0.80f, none},                   // Deneb: pale glass swirl
            {{0.82f, 0.72f, 1.00f}, 1, 0.70f, {0.05f, 0.02f, 0.10f}},  // Andromeda: galaxy spiral
            {{0.80f, 0.90f, 1.00f}, 2, 1.00f, {0.08f, 0.12f, 0.22f}},  // Sirius: blue-white crystal
            {{1.00f, 1.00f, 1.00f}, 1, 0.60f, none},                   // Rotanev: bold bands
            {{1.00f, 0.86f, 0.45f}, 1, 0.95f, none},                   // Alfa Aurigae: gold metal
            {{1.00f, 0.55f, 0.40f}, 1, 0.30f, {0.30f, 0.07f, 0.00f}},  // Betelgeuse: lava
            {{0.72f, 0.82f, 0.96f}, 2, 0.85f, none},                   // Bellatrix: armour plates
            {{1.00f, 0.82f, 0.66f}, 1, 0.15f, none},                   // Arrakis: rust-red dunes
            {{0.62f, 0.95f, 1.00f}, 2, 0.90f, {0.00f, 0.04f, 0.06f}},  // Nihal: water ripples
            {{0.86f, 0.78f, 0.68f}, 2, 0.20f, none},                   // Arneb: speckled stone
            {{1.00f, 1.00f, 1.00f}, 1, 0.75f, none},                   // Mizar: double star halves
            {{0.66f, 1.00f, 0.72f}, 1, 0.60f, none},                   // Alula: jade veins
            {{0.72f, 1.00f, 1.00f}, 1, 0.80f, {0.03f, 0.10f, 0.12f}},  // Vega: rings
            {{1.00f, 0.80f, 0.60f}, 1, 0.35f, none},                   // Sualocin: wood grain
            {{0.72f, 0.96f, 0.56f}, 3, 0.60f, none},                   // Grumium: dragon scales
            {{1.00f, 0.66f, 0.82f}, 2, 0.95f, {0.06f, 0.00f, 0.03f}},  // Cor Hydrae: ruby-pink facets
            {{1.00f, 0.96f, 0.98f}, 2, 0.90f, {0.04f, 0.04f, 0.05f}},  // Praecipula: opal
            {{0.90f, 0.82f, 1.00f}, 2, 0.55f, none},                   // Nodus Secundus: weave
            {{1.00f, 0.72f, 0.50f}, 1, 0.70f, {0.16f, 0.05f, 0.00f}},  // Cor Leonis: flames
            {{0.86f, 0.76f, 1.00f}, 1, 0.80f, {0.22f, 0.10f, 0.38f}},  // Tau Electra: lightning
        };
        std::vector<MaterialLook> v;
        for (int i = 0; i < ResourceCatalog::marbleCount; ++i) {
            const Row& r = rows[i];
            // The values follow the field order of MaterialLook. Row 4, for example, gets the
            // texture "Marbles/Marble04".
            v.push_back({r.base, ResourceCatalog::marbleTexture(i), r.scale, r.gloss, r.glow});
        }
        return v;
    }();
    return looks;
}

// What the bought emblems 60 to 119 show, in order; their names in the language texts say the same.
const char* const kShopMotifs[60] = {"golden comet",
                                     "supernova",
                                     "black hole",
                                     "crescent moon",
                                     "red planet",
                                     "ringed planet",
                                     "blue star",
                                     "twin stars",
                                     "meteor",
                                     "satellite",
                                     "rocket",
                                     "astronaut",
                                     "spiral galaxy",
                                     "nebula",
                                     "sun",
                                     "eclipse",
                                     "asteroid",
                                     "space station",
                                     "telescope",
                                     "diamond marble",
                                     "shooting star",
                                     "aurora",
                                     "pulsar",
                                     "quasar",
                                     "wormhole",
                                     "moon base",
                                     "flying saucer",
                                     "star map",
                                     "crown of stars",
                                     "compass",
                                     "lightning bolt",
                                     "flame",
                                     "snowflake",
                                     "crystal",
                                     "golden trophy",
                                     "silver medal",
                                     "bronze medal",
                                     "hourglass",
                                     "stopwatch",
                                     "platinum star",
                                     "target",
                                     "infinity",
                                     "phoenix",
                                     "dragon",
                                     "owl",
                                     "wolf",
                                     "lion",
                                     "eagle",
                                     "shark",
                                     "cat",
                                     "fox",
                                     "dice",
                                     "anchor",
                                     "skull",
                                     "heart",
                                     "shield",
                                     "key",
                                     "gear",
                                     "music note",
                                     "spiral marble"};

// Collects 190 textures, then 33 sounds, then 10 music tracks, 233 entries in all. A new name
// constant has to be added to one of the lists here as well, or all() and contains() will not know
// it.
std::vector<ResourceEntry> buildCatalogue() {
    std::vector<ResourceEntry> v;
    auto tex = [&](std::string p) { v.push_back({std::move(p), ResourceKind::Texture}); };
    auto snd = [&](std::string p) { v.push_back({std::move(p), ResourceKind::Sound}); };

    for (const char* t : {TextureNames::movesGold, TextureNames::movesSilver, TextureNames::movesBronze,
                          TextureNames::trophyGold, TextureNames::trophySilver, TextureNames::trophyBronze})
        tex(t);
    for (int i = 0; i < ResourceCatalog::emblemCount; ++i) tex(ResourceCatalog::emblem(i));
    // The loop above only produces the numbered pictures 0 to 119, so the placeholder that
    // emblem() falls back to needs its own entry. The empty ability slot is added below for the
    // same reason.
    tex(TextureNames::emblemNone);
    for (int i = 0; i < ResourceCatalog::abilityCount; ++i) tex(ResourceCatalog::ability(i));
    tex(TextureNames::abilityEmpty);
    for (int i = 0; i < ResourceCatalog::marbleCount; ++i) tex(ResourceCatalog::marbleTexture(i));
    for (int i = 0; i < ResourceCatalog::marbleCount; ++i) tex(ResourceCatalog::marbleScreenshot(i));
    for (const char* t :
         {TextureNames::onOffLit, TextureNames::panel, TextureNames::button, TextureNames::buttonHighlight,
          TextureNames::arrowLeft, TextureNames::arrowRight, TextureNames::starOn, TextureNames::starOff,
          TextureNames::shard, TextureNames::artifact, TextureNames::splashStudio, TextureNames::splashTitle,
          TextureNames::spaceBackdrop})
        tex(t);

    namespace N = SoundNames;
    for (const char* s : {N::hover,
                          N::goldAnnouncement,
                          N::silverAnnouncement,
                          N::bronzeAnnouncement,
                          N::launcherUp,
                          N::launcherDown,
                          N::boost,
                          N::stop,
                          N::pickup,
                          N::shardBreak,
                          N::levelComplete,
                          N::tick,
                          N::tileOn,
                          N::tileOff,
                          N::teleportHum,
                          N::jumpingTileHum,
                          N::artifactHum,
                          N::teleport,
                          N::teleportArrive,
                          N::pistonSlide,
                          N::pistonSlam,
                          N::forceField,
                          N::explosion,
                          N::purchase,
                          N::error,
                          N::install,
                          N::uninstall,
                          N::whoosh})
        snd(s);
    // Jump sounds and music tracks count from 1, unlike the emblems, abilities and marbles.
    // Starting at 0 would add the first name twice, because the name functions clamp 0 to 1.
    for (int n = 1; n <= ResourceCatalog::jumpSoundCount; ++n) snd(ResourceCatalog::jumpSound(n));
    for (int n = 1; n <= ResourceCatalog::musicTrackCount; ++n)
        v.push_back({ResourceCatalog::musicTrack(n), ResourceKind::Music});
    return v;
}

}  // namespace

const std::vector<ResourceEntry>& ResourceCatalog::all() {
    static const std::vector<ResourceEntry> entries = buildCatalogue();
    return entries;
}

// Matches the exact path, including case and without an extension: "Music/Tavo03" is found,
// "Music/Tavo03.ogg" is not. The kind is not considered, so a true result does not say whether the
// path is a texture or a sound.
bool ResourceCatalog::contains(std::string_view path) {
    // The transparent comparator std::less<> lets find() take the string_view directly, without
    // building a temporary string for each lookup.
    static const std::set<std::string, std::less<>> paths = [] {
        std::set<std::string, std::less<>> s;
        for (const auto& e : all()) s.insert(e.path);
        return s;
    }();
    return paths.find(path) != paths.end();
}

// Falls back to a placeholder instead of clamping, so index 120 does not pass for emblem 119.
std::string ResourceCatalog::emblem(int index) {
    if (index < 0 || index >= emblemCount) return TextureNames::emblemNone;
    return "Emblems/Emblem-" + threeDigits(index);
}

// The range test comes before the formatting, so an empty slot's -1 is never turned into a file
// name.
std::string ResourceCatalog::ability(int index) {
    if (index < 0 || index >= abilityCount) return TextureNames::abilityEmpty;
    return "Abilities/Ability" + twoDigits(index);
}

// There is no placeholder for marbles, so the index is clamped: -1 shows marble 0 and 25 shows
// marble 19.
std::string ResourceCatalog::marbleScreenshot(int index) {
    return "MarbleScreenshots/Marble" + twoDigits(std::clamp(index, 0, marbleCount - 1));
}

std::string ResourceCatalog::marbleTexture(int index) {
    return "Marbles/Marble" + twoDigits(std::clamp(index, 0, marbleCount - 1));
}

// Clamps to the 1-based range, so 0 gives "Music/Tavo01" and 12 gives "Music/Tavo10".
std::string ResourceCatalog::musicTrack(int n) {
    return "Music/Tavo" + twoDigits(std::clamp(n, 1, musicTrackCount));
}

// Jump sound names carry no zero padding: 3 gives "Sounds/Jump3".
std::string ResourceCatalog::jumpSound(int n) {
    return "Sounds/Jump" + std::to_string(std::clamp(n, 1, jumpSoundCount));
}

// The clamp must come before the cast: a negative int turned into size_t would become a huge
// index. The returned reference points into the shared table and stays valid.
const MaterialLook& ResourceCatalog::marbleLook(int t) {
    return marbleLooks()[static_cast<size_t>(std::clamp(t, 0, marbleCount - 1))];
}

// Kept apart from the marble table because it has no marble index. Its emission is not black, so
// the surface gives off a warm light of its own.
const MaterialLook& ResourceCatalog::onOffLitLook() {
    static const MaterialLook look{
        {1.0f, 0.95f, 0.85f}, TextureNames::onOffLit, 1, 0.6f, {0.55f, 0.42f, 0.12f}};
    return look;
}

// Emblem c rewards achievement c, so the ranges and step numbers here repeat the codes and
// thresholds of kRules in Notifications.cpp. A threshold changed there must be changed here too,
// or the text will name the wrong number.
std::string ResourceCatalog::emblemMotif(int index) {
    if (index < 0 || index >= emblemCount) return "none";
    static const int levelSteps[12] = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    static const int artifactSteps[6] = {10, 50, 100, 200, 500, 1000};
    static const int marbleSteps[5] = {2, 5, 10, 15, 20};
    static const int abilitySteps[4] = {1, 2, 5, 9};
    static const int emblemSteps[4] = {5, 10, 50, 119};
    auto n = [](int x) { return std::to_string(x); };
    // The tests run in ascending order and each relies on the earlier ones having returned. Index
    // 14 passes this one, is below 24, and reads levelSteps[14 - 12] = 10, giving "gold cup 10".
    if (index < 12) return "track flag " + n(levelSteps[index]);
    if (index < 24) return "gold cup " + n(levelSteps[index - 12]);
    if (index < 30) return "artifact " + n(artifactSteps[index - 24]);
    if (index < 35) return "marbles " + n(marbleSteps[index - 30]);
    // Places run against the index: 35 gives place 5 and 39 gives place 1.
    if (index < 40) return "podium place " + n(40 - index);
    if (index < 44) return "abilities " + n(abilitySteps[index - 40]);
    // From here on a lower bound is needed too, because 44 and 45 get past the tests above and
    // belong to the switch. Without it, 44 would read emblemSteps[-2].
    if (index >= 46 && index < 50) return "emblems " + n(emblemSteps[index - 46]);
    if (index >= 54 && index < 57) return "shards " + n(index == 54 ? 10000 : index == 55 ? 50000 : 100000);
    switch (index) {
        case 44:
            return "falling marble 1";
        case 45:
            return "throws 100";
        case 50:
            return "falling marble 1000";
        case 51:
            return "throws 1000";
        case 52:
            return "asteroid";
        case 53:
            return "crown";
        case 57:
            return "throws 20 in a level";
        case 58:
            return "clock 10 minutes";
        case 59:
            return "stopwatch 2 seconds";
        default:
            break;
    }
    // Every index below 60 has returned by now, so only 60 to 119 arrive here: 60 reads entry 0,
    // "golden comet", and 119 reads entry 59, "spiral marble". A larger emblemCount needs more
    // entries in kShopMotifs.
    return kShopMotifs[index - 60];
}

// The order decides which file wins when both exist: a sound prefers .wav, music prefers .ogg.
const std::vector<std::string>& ResourceCatalog::extensions(ResourceKind kind) {
    static const std::vector<std::string> texture{".png"}, sound{".wav", ".ogg"}, music{".ogg", ".wav"};
    switch (kind) {
        case ResourceKind::Texture:
            return texture;
        case ResourceKind::Sound:
            return sound;
        case ResourceKind::Music:
            return music;
    }
    return texture;
}

// An empty result stands for both a rejected path and a file that was not found, so callers cannot
// tell the two apart.
std::string ResourceCatalog::resolve(const std::string& assetsDir, std::string_view path, ResourceKind kind) {
    // The test refuses ".." anywhere in the text, so a name that merely contains two dots in a
    // row, such as "a..b", is rejected as well.
    if (path.empty() || path.find("..") != std::string_view::npos) return {};
    std::error_code ec;
    for (const auto& ext : extensions(kind)) {
        // For "Sounds/Boost" as a sound this tries Sounds/Boost.wav below assetsDir first, then
        // Sounds/Boost.ogg.
        std::string file = assetsDir + "/" + std::string(path) + ext;
        // The overload with an error code returns false on a file system error instead of
        // throwing, so the loop goes on to the next extension. A directory of that name does not
        // count as a match.
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}
