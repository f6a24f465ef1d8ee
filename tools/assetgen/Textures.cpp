/*
 * Picks the painter for a catalogue path, runs it and saves the result as PNG. Numbered families
 * are recognised by prefix and index, single pictures by their exact name, and what is left goes
 * to the interface painter, whose refusal means the path is unknown.
 */
#include "Textures.h"

#include <cstdio>

#include "Badges.h"
#include "Icons.h"
#include "Interface.h"
#include "MarbleArt.h"
#include "progress/ResourceCatalog.h"

namespace {

// Matches prefix plus decimal index below count: with a count of 20, "Marbles/Marble19" gives n =
// 19 and 20 is refused.
bool numbered(const std::string& path, const std::string& prefix, int count, int& n) {
    if (path.rfind(prefix, 0) != 0) return false;
    const std::string digits = path.substr(prefix.size());
    // Digits alone pass, so stoi sees neither a sign nor trailing text; an empty rest would make
    // it throw.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    n = std::stoi(digits);
    return n >= 0 && n < count;
}

}  // namespace

bool writeTexture(const std::string& path, const std::string& file) {
    using namespace TextureNames;
    // A placeholder that the matching branch replaces.
    Image img(1, 1);
    int n = 0;
    if (numbered(path, "Emblems/Emblem-", ResourceCatalog::emblemCount, n))
        img = makeEmblem(n);
    else if (path == emblemNone)
        img = makeEmblemNone();
    else if (numbered(path, "Abilities/Ability", ResourceCatalog::abilityCount, n))
        img = makeAbilityIcon(n);
    else if (path == abilityEmpty)
        img = makeAbilityEmpty();
    else if (numbered(path, "Marbles/Marble", ResourceCatalog::marbleCount, n))
        img = makeMarbleTexture(n);
    else if (numbered(path, "MarbleScreenshots/Marble", ResourceCatalog::marbleCount, n))
        img = renderMarblePicture(n, makeMarbleTexture(n));
    else if (path == movesGold)
        img = makeMovesMedal(Metal::Gold);
    else if (path == movesSilver)
        img = makeMovesMedal(Metal::Silver);
    else if (path == movesBronze)
        img = makeMovesMedal(Metal::Bronze);
    else if (path == trophyGold)
        img = makeTrophy(Metal::Gold);
    else if (path == trophySilver)
        img = makeTrophy(Metal::Silver);
    else if (path == trophyBronze)
        img = makeTrophy(Metal::Bronze);
    else if (!makeInterfaceImage(path, img)) {
        std::fprintf(stderr, "assetgen: no picture is made for %s\n", path.c_str());
        return false;
    }
    // A failed write gives false too, but without the message above.
    return img.writePng(file);
}
