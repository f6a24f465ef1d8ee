#include "progress/Notification.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/assets/Resources.h"
#include "platform/ui/SafeArea.h"
#include "platform/ui/Text.h"
#include "platform/assets/Texture.h"
#include "platform/core/Time.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"

GameObject& Notification::panel() const { return me ? me->gameObject() : gameObject(); }

float Notification::safeAreaRightEdge() const {
    if (!safeArea) return 0;
    if (auto* area = safeArea->getComponent<SafeArea>()) return area->localCorners()[2].x;
    if (auto* rect = safeArea->getComponent<RectTransform>()) return rect->getLocalCorners()[2].x;
    return 0;
}

void Notification::syncFields() {
    state = slide_.state;
    startTime = slide_.startTime;
    achievementCode = slide_.achievementCode;
    offRealPositionX = slide_.offRealPositionX;
    onRealPositionX = slide_.onRealPositionX;
    Vec3 p = panel().localPosition();
    if (p.x != slide_.x) {
        p.x = slide_.x;
        panel().setLocalPosition(p);
    }
}

void Notification::start() {
    if (!me) me = getComponent<Image>();
    restart();
    if (GameObject* t = panel().findInHierarchy("Title"); t && !title) title = t->getComponent<Text>();
    if (GameObject* d = panel().findInHierarchy("Description"); d && !description)
        description = d->getComponent<Text>();
}

void Notification::restart() {
    slide_.restart(offPositionX, onPositionX, safeAreaRightEdge());
    syncFields();
}

void Notification::showNotification(const std::string& tit, const std::string& desc, int code) {
    if (title) title->setText(tit);
    if (description) description->setText(desc);
    slide_.show(code, Time::time());
    if (code >= 0 && code < GameGlobals::kAchievementCount && icon)
        icon->setTexture(Resources::loadTexture(EmblemsCollection::picturePath(code)));
    syncFields();
}

void Notification::hideNotification() {
    slide_.hide();
    syncFields();
}

void Notification::fixedUpdate() {
    slide_.x = panel().localPosition().x;
    const int granted = slide_.step(Time::time());
    if (granted >= 0) GameGlobals::setAchievement(granted);
    syncFields();
}
