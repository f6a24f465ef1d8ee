// HintScript: the hint panel ("Hint") that slides in about 7 s after a level
// starts, stays 10 s once in place and slides back out. Positions are along
// the panel's local x, relative to the left edge of the safe area.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class AudioSource;
class Image;
class ParticleSystem;
class Text;
class Texture;

class HintScript : public Component {
public:
    Image* me = nullptr;  // the panel; this object's image when unset
    Text* title = nullptr;
    Text* description = nullptr;
    int state = 0;         // 0 hidden, 1 waiting, 2 sliding in, 3 shown, 4 sliding out
    double startTime = 0;  // game time, s
    float offPositionX = -700, onPositionX = 20;
    float offRealPositionX = 0, onRealPositionX = 0;
    GameObject* safeArea = nullptr;

    void start() override;
    void fixedUpdate() override;
    void showHint(const std::string& tit, const std::string& desc);
    void hideNotification() { state = 3; }
    // Out of the way of the end-of-level panel: a hint waiting, coming or shown
    // slides back out from where it is.
    void slideOut() {
        if (state >= 1 && state <= 3) state = 4;
    }
    bool isComplete() const { return state == 0; }
    void restart();

private:
    GameObject& panel() const;
    void setX(float x);
};

// StartParticles: a burst that follows an object (the marble's launch shock wave).
class StartParticles : public Component {
public:
    GameObject* parent = nullptr;
    AudioSource* parSound = nullptr;
    std::vector<ParticleSystem*> parSystems;

    void fixedUpdate() override;
    void startParticles();
};

// LevelTrophyIconScript: the end-of-level medal picture.
class LevelTrophyIconScript : public Component {
public:
    std::shared_ptr<Texture> goldTrophy, silverTrophy, bronzeTrophy;
    void setTrophy(int t);
};
