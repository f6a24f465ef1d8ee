/*
 * Moves the hint panel through a timed cycle and holds two small helpers, for a particle burst and
 * the medal picture. Starting up parks the panel outside the safe area; showHint then fills in the
 * texts and arms the cycle, and fixedUpdate carries it through waiting, sliding in, showing and
 * sliding out. The waiting and showing phases share startTime, so it is set anew when each begins.
 */
#include "play/HintScript.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/Text.h"
#include "play/PlayTime.h"
#include "progress/GameSettings.h"

GameObject& HintScript::panel() const { return me ? me->gameObject() : gameObject(); }

void HintScript::setX(float x) {
    Vec3 p = panel().localPosition();
    p.x = x;
    panel().setLocalPosition(p);
}

void HintScript::start() {
    Log::info("******** HintScript Start ********");
    if (!me) me = getComponent<Image>();
    restart();
    if (GameObject* t = panel().findInHierarchy("Title"); t && !title) title = t->getComponent<Text>();
    if (GameObject* d = panel().findInHierarchy("Description"); d && !description)
        description = d->getComponent<Text>();
}

void HintScript::restart() {
    float left = 0;
    if (safeArea) {
        if (auto* area = safeArea->getComponent<SafeArea>())
            left = area->localCorners()[0].x;
        else if (auto* rect = safeArea->getComponent<RectTransform>())
            left = rect->getLocalCorners()[0].x;
    }
    // With the safe area's left edge at -640 and offsets of -480 and 20, the panel hides at -1120
    // and rests at -620.
    offRealPositionX = offPositionX + left;
    onRealPositionX = onPositionX + left;
    Log::info("Hint off " + std::to_string(offRealPositionX) + " on " + std::to_string(onRealPositionX));
    setX(offRealPositionX);
    state = 0;
}

void HintScript::showHint(const std::string& tit, const std::string& desc) {
    if (title) title->setText(tit);
    if (description) description->setText(desc);
    state = 1;
    startTime = Time::time();
    Log::info("SHOWHINT");
}

void HintScript::fixedUpdate() {
    const double now = Time::time();
    const float x = panel().localPosition().x;
    switch (state) {
        case 1:
            if (PlayTime::after(startTime, 6.0)) state = 2;
            break;
        case 2:
            if (x < onRealPositionX - 0.1f) {
                // Covers a hundredth of the remaining way per step: 500 units away it moves 5,
                // then 4.95. Such steps never quite arrive, so the last 0.1 is closed by a jump.
                setX(x + (onRealPositionX - x) / 100.0f);
            } else {
                setX(onRealPositionX);
                state = 3;
                startTime = now;
            }
            break;
        case 3:
            if (PlayTime::after(startTime, 10.0)) state = 4;
            break;
        case 4:
            // Starts from wherever the panel is, so a slide in can be turned back halfway.
            if (x > offRealPositionX + 0.1f) {
                setX(x - (x - offRealPositionX) / 100.0f);
            } else {
                setX(offRealPositionX);
                state = 0;
                startTime = now;
            }
            break;
        default:
            break;
    }
}

void StartParticles::fixedUpdate() {
    // Copies the position only, so the burst does not turn with the object it follows.
    if (parent) gameObject().setPosition(parent->position());
}

void StartParticles::startParticles() {
    for (ParticleSystem* p : parSystems)
        if (p) p->play();
    if (GameSettings::efxEnabled && parSound) parSound->play();
}

void LevelTrophyIconScript::setTrophy(int t) {
    auto* image = getComponent<Image>();
    // Needs an Image on the same object; values outside 1 to 3 keep the current picture.
    if (!image) return;
    if (t == 1)
        image->setTexture(goldTrophy);
    else if (t == 2)
        image->setTexture(silverTrophy);
    else if (t == 3)
        image->setTexture(bronzeTrophy);
}
