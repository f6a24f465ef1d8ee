#include "progress/Notification.h"

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"

GameObject& Notification::panel() const { return me ? *me : gameObject(); }

float Notification::safeAreaRightEdge() const { return safeArea ? safeArea->localPosition().x : 0.0f; }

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

void Notification::start() { restart(); }

void Notification::restart() {
    slide_.restart(offPositionX, onPositionX, safeAreaRightEdge());
    syncFields();
}

void Notification::showNotification(const std::string& tit, const std::string& desc, int code) {
    title = tit;
    description = desc;
    slide_.show(code, Time::time());
    if (code >= 0 && code < 60 && hasIcon) icon = EmblemsCollection::picturePath(code);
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
