// Notification: the achievement panel of a level scene.
//
// Shows one record at a time: it waits 2 s, slides in from the side, stays
// 8 s, slides out, and only then grants the achievement, so leaving the level
// early grants nothing. The level controller pops the next record when
// isComplete(). Positions are along the panel's local x, relative to the right
// edge of the screen's safe area.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "progress/NotificationSlide.h"

class Notification : public Component {
public:
    ObjectRef<Image> me;          // the panel; the image on this object when unset
    ObjectRef<Text> title;        // found at start as "Title" under the panel
    ObjectRef<Text> description;  // found at start as "Description"
    ObjectRef<Image> icon;        // the emblem picture, or none
    int achievementCode = -1;
    int state = NotificationSlide::Idle;
    double startTime = 0;    // s of game time
    float offPositionX = 0;  // hidden and shown x, relative to the safe area's right edge (editor)
    float onPositionX = 0;
    float offRealPositionX = 0;  // the same in the panel's local space
    float onRealPositionX = 0;
    ObjectRef<GameObject> safeArea;  // the screen's safe-area element (editor)

    void start() override;
    void fixedUpdate() override;

    void showNotification(const std::string& tit, const std::string& desc, int code);
    void hideNotification();
    bool isComplete() const { return slide_.isComplete(); }
    void restart();

private:
    GameObject& panel() const;
    float safeAreaRightEdge() const;
    void syncFields();

    NotificationSlide slide_;
};

// The panel as a level screen builds it: a panel "NotificationPanel" with the
// texts "Title" and "Description" and the emblem "Icon". Its anchor is the
// middle of the safe area in x, the frame the slide positions are in.
struct NotificationPanelDef {
    ui::PanelDef panel;
    ui::TextDef title;
    ui::TextDef description;
    ui::ImageDef icon;
    float offPositionX = 230;  // hidden, relative to the safe area's right edge
    float onPositionX = -200;  // shown
};
NotificationPanelDef defaultNotificationPanelDef();
// Builds the panel and its Notification under the screen's safe area.
Notification* createNotificationPanel(GameObject* safeArea, const NotificationPanelDef& def);
