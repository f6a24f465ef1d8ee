/*
 * Connects the achievement panel's widgets to a NotificationSlide, which holds the timing and the
 * position. showNotification() fills the texts and picture and starts the slide; fixedUpdate()
 * then advances it, grants the achievement it reports and moves the panel. The public state fields
 * are copies refreshed by syncFields(), so writing to them steers nothing. start() resets the
 * slide to idle, so show a record only after it has run.
 */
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
    // Without a safe area the edge counts as 0, and the offsets are then used directly as local x.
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
    // Only x belongs to the slide; y and z keep their values, and an unmoved panel is not written
    // to.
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
    // The edge is read only here, so a later change of the safe area takes effect at the next
    // restart().
    slide_.restart(offPositionX, onPositionX, safeAreaRightEdge());
    syncFields();
}

void Notification::showNotification(const std::string& tit, const std::string& desc, int code) {
    if (title) title->setText(tit);
    if (description) description->setText(desc);
    // This replaces a record still in progress, whose achievement is then not granted; wait for
    // isComplete() first.
    slide_.show(code, Time::time());
    // A code outside the range leaves the previous picture in place.
    if (code >= 0 && code < GameGlobals::kAchievementCount && icon)
        icon->setTexture(Resources::loadTexture(EmblemsCollection::picturePath(code)));
    syncFields();
}

void Notification::hideNotification() {
    slide_.hide();
    syncFields();
}

void Notification::fixedUpdate() {
    // Takes up the panel's actual x first, so a move made elsewhere is continued from, not undone.
    slide_.x = panel().localPosition().x;
    const int granted = slide_.step(Time::time());
    if (granted >= 0) GameGlobals::setAchievement(granted);
    syncFields();
}

NotificationPanelDef defaultNotificationPanelDef() {
    NotificationPanelDef d;
    d.panel = ui::defaultPanelDef();
    d.panel.name = "NotificationPanel";
    d.panel.anchorMin = d.panel.anchorMax = ui::kTop;
    d.panel.pivot = ui::kTop;
    d.panel.position = Vec2(d.offPositionX, -110);
    // The offsets depend on this width. Half of 380 is 190, so 230 puts the left side 40 beyond
    // the safe edge, and -200 puts the right side 10 inside it.
    d.panel.size = Vec2(380, 100);

    d.icon = ui::defaultImageDef();
    d.icon.name = "Icon";
    d.icon.pin(ui::kLeft);
    d.icon.position = Vec2(12, 0);
    d.icon.size = Vec2(76, 76);
    d.icon.preserveAspect = true;
    d.icon.raycastTarget = false;

    d.title = ui::defaultTextDef();
    d.title.name = "Title";
    d.title.pin(ui::kTopLeft);
    d.title.position = Vec2(100, -10);
    d.title.size = Vec2(268, 30);
    d.title.fontSize = 22;
    d.title.color = Color(1.0f, 0.85f, 0.35f, 1);
    d.title.shadowOffset = 1;

    d.description = ui::defaultTextDef();
    d.description.name = "Description";
    d.description.pin(ui::kBottomLeft);
    d.description.position = Vec2(100, 10);
    d.description.size = Vec2(268, 50);
    d.description.fontSize = 17;
    return d;
}

Notification* createNotificationPanel(GameObject* safeArea, const NotificationPanelDef& def) {
    Image* me = ui::createPanel(safeArea, def.panel);
    if (!me) return nullptr;
    ui::createText(me, def.title);
    ui::createText(me, def.description);
    Image* icon = ui::createImage(me, def.icon);
    // Title and description are not handed over: start() finds them by name, so renaming them in
    // the definition leaves them unset.
    auto* n = me->gameObject().addComponent<Notification>();
    n->me = me;
    n->icon = icon;
    n->safeArea = safeArea;
    n->offPositionX = def.offPositionX;
    n->onPositionX = def.onPositionX;
    return n;
}
