// Level scenes with element pieces, built by the real level builder from a
// level text (so the pieces' extra fields and the teleport links come as in
// the game), played headless with the real physics.
#pragma once

#include <string>

#include "elements/ElementPieces.h"
#include "level/LevelBuilder.h"
#include "level/PieceTemplates.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "play/PlayFixture.h"

namespace elementtest {

using namespace playtest;

// A start at the origin and flush plain tiles along +z; `more` lines follow.
inline std::string track(int tiles, const std::string& more) {
    std::string t = "Start,0,0,0,0,0,0,1,1,1\n";
    for (int i = 1; i <= tiles; ++i)
        t += "Tile0W," + std::to_string(0) + ",0," + std::to_string(4 * i) + ",0,0,0,1,1,1\n";
    return t + more;
}

class ElementTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        Resources::setRoot(MARBLE_BINARY_DIR "/assets");  // the generated sounds
        PieceTemplates::registerAll();
        LevelScene::registerScenes();
        GameGlobals::abilityA = GameGlobals::abilityB = -1;
    }
    // Opens "Track 011" on the pieces of `text` and waits for the marble to rest on the start.
    void openText(const std::string& text, bool waitForControl = true) {
        openLevel("Track 011", [text](Scene& s) { ASSERT_TRUE(LevelScene::buildPieces(s, text, "test")); });
        if (waitForControl) {
            ASSERT_TRUE(waitReady());
        }
    }
    template <class T>
    T* first() {
        return scene().findObjectOfType<T>();
    }
    // Puts the marble at rest at `p`.
    void placeMarble(Vec3 p) {
        marble()->setParent(nullptr, false);
        marble()->setPosition(p);
        body()->setVelocity(Vec3(0));
        body()->setAngularVelocity(Vec3(0));
        body()->wakeUp();
    }
    int stepsUntil(const std::function<bool()>& done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            steps(1);
            if (done()) return i;
        }
        return -1;
    }
};

}  // namespace elementtest
