// ResourceCatalog: the one list of the pictures, sounds and music the game loads.
//
// A resource is named by its path below the assets folder, without extension
// ("Emblems/Emblem-007", "Music/Tavo03"). Textures are .png files; sounds are
// .wav (then .ogg); music is .ogg (then .wav). The asset generators write every
// entry of this list at build time, and the asset test checks that each one is
// there and of the right kind, so a name used by the game and missing from the
// build fails the test instead of showing an empty picture.
//
// The catalogue also carries the looks of the 20 marbles and of the lit tile
// as plain material values (colour, texture, scale, gloss, glow) for the
// renderer to build its materials from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/MathTypes.h"

enum class ResourceKind { Texture, Sound, Music };

struct ResourceEntry {
    std::string path;  // below the assets folder, no extension
    ResourceKind kind;
};

// What a renderer needs to build a material; texture is a Texture path or empty.
struct MaterialLook {
    Color baseColor;                  // multiplies the texture
    std::string texture;              // e.g. "Marbles/Marble05"
    float textureScale = 1;           // repeats of the texture across the mesh's UV range
    float glossiness = 0.5f;          // 0 matte .. 1 mirror-like highlight
    Color emission = Color::black();  // light the surface gives off itself
};

// Resource names of the sound effects, and who plays them. Each is a path without extension.
namespace SoundNames {
inline constexpr const char* hover = "hover_sound";                // a button under the pointer
inline constexpr const char* goldAnnouncement = "gold_medal_rev";  // spoken "Gold trophy!"
inline constexpr const char* silverAnnouncement = "silver_medal_rev";
inline constexpr const char* bronzeAnnouncement = "bronze_medal_rev";
inline constexpr const char* launcherUp = "Sounds/LauncherUp";      // aiming starts
inline constexpr const char* launcherDown = "Sounds/LauncherDown";  // an aim is cancelled
inline constexpr const char* boost = "Sounds/Boost";                // boost abilities
inline constexpr const char* stop = "Sounds/Stop";                  // stop ability
inline constexpr const char* pickup = "Sounds/Pickup";              // success sound: artifact taken
inline constexpr const char* shardBreak = "Sounds/ShardBreak";      // a shard gem breaks
inline constexpr const char* levelComplete = "Sounds/LevelComplete";
inline constexpr const char* tick = "Sounds/Tick";                      // switching tile's warning flash
inline constexpr const char* tileOn = "Sounds/TileOn";                  // switching tile turns solid
inline constexpr const char* tileOff = "Sounds/TileOff";                // switching tile vanishes
inline constexpr const char* teleportHum = "Sounds/TeleportHum";        // teleport tile, loops
inline constexpr const char* jumpingTileHum = "Sounds/JumpingTileHum";  // jumping tile, loops
inline constexpr const char* artifactHum = "Sounds/ArtifactHum";        // the artifact, loops
inline constexpr const char* teleport = "Sounds/Teleport";              // departure
inline constexpr const char* teleportArrive = "Sounds/TeleportArrive";  // exit-only teleport
inline constexpr const char* pistonSlide = "Sounds/PistonSlide";  // two seconds, the start piston's rise
inline constexpr const char* pistonSlam = "Sounds/PistonSlam";
inline constexpr const char* forceField = "Sounds/ForceField";
inline constexpr const char* explosion = "Sounds/Explosion";  // second chance
inline constexpr const char* purchase = "Sounds/Purchase";    // shop: bought
inline constexpr const char* error = "Sounds/Error";          // shop: refused
inline constexpr const char* install = "Sounds/Install";      // equipped, slot filled
inline constexpr const char* uninstall = "Sounds/Remove";     // an ability taken out of its slot
inline constexpr const char* whoosh = "Sounds/Whoosh";        // popping icons and panels
// Jump sounds of the jumping tiles: ResourceCatalog::jumpSound(1..5).
}  // namespace SoundNames

// Resource names of single pictures.
namespace TextureNames {
inline constexpr const char* movesGold = "moves_gold";
inline constexpr const char* movesSilver = "moves_silver";
inline constexpr const char* movesBronze = "moves_bronze";
inline constexpr const char* trophyGold = "trophy_gold";
inline constexpr const char* trophySilver = "trophy_silver";
inline constexpr const char* trophyBronze = "trophy_bronze";
inline constexpr const char* emblemNone = "Emblems/EmblemNone";
inline constexpr const char* abilityEmpty = "Abilities/AbilityEmpty";
inline constexpr const char* onOffLit = "OnOffLit";  // texture of the lit tile's material
inline constexpr const char* panel = "Interface/Panel";
inline constexpr const char* button = "Interface/Button";
inline constexpr const char* buttonHighlight = "Interface/ButtonHighlight";
inline constexpr const char* arrowLeft = "Interface/ArrowLeft";
inline constexpr const char* arrowRight = "Interface/ArrowRight";
inline constexpr const char* starOn = "Interface/StarOn";
inline constexpr const char* starOff = "Interface/StarOff";
inline constexpr const char* shard = "Interface/Shard";
inline constexpr const char* artifact = "Interface/Artifact";
inline constexpr const char* splashStudio = "Interface/Splash1";
inline constexpr const char* splashTitle = "Interface/Splash2";
inline constexpr const char* spaceBackdrop = "Backdrop/Space";  // 2:1 panorama, wraps around
}  // namespace TextureNames

class ResourceCatalog {
public:
    static constexpr int marbleCount = 20;
    static constexpr int abilityCount = 9;
    static constexpr int emblemCount = 120;
    static constexpr int musicTrackCount = 10;
    static constexpr int jumpSoundCount = 5;

    // Every resource the game loads, each path once, in a fixed order.
    static const std::vector<ResourceEntry>& all();
    static bool contains(std::string_view path);

    // "Emblems/Emblem-007"; a negative or too large index gives "Emblems/EmblemNone".
    static std::string emblem(int index);
    // "Abilities/Ability03"; -1 (an empty slot) or any index outside 0..8 gives
    // the empty-slot picture, as does 9, its place in the abilities' texture arrays.
    static std::string ability(int index);
    // "MarbleScreenshots/Marble07" (index clamped to 0..19).
    static std::string marbleScreenshot(int index);
    // "Marbles/Marble07": the texture of marble look 7 (index clamped).
    static std::string marbleTexture(int index);
    // "Music/Tavo01" .. "Music/Tavo10" for n = 1..10 (clamped).
    static std::string musicTrack(int n);
    // "Sounds/Jump1" .. "Sounds/Jump5" for n = 1..5 (clamped).
    static std::string jumpSound(int n);

    // The look of marble type t (clamped to 0..19).
    static const MaterialLook& marbleLook(int t);
    // The look of the lit switching tile ("OnOffLit").
    static const MaterialLook& onOffLitLook();

    // Short English words for the motif of an emblem, for the texts that name it.
    static std::string emblemMotif(int index);

    // File extensions tried, in order, for a kind: {".png"}, {".wav", ".ogg"}, {".ogg", ".wav"}.
    static const std::vector<std::string>& extensions(ResourceKind kind);
    // The file of a resource below assetsDir: the first existing path+extension,
    // or the empty text when there is none.
    static std::string resolve(const std::string& assetsDir, std::string_view path, ResourceKind kind);
};
