// MarbleSelectionCameraScript: the marble shop "MarbleSelection". The twenty
// marbles stand in a row; the camera glides from one to the next as the player
// browses, a panel shows the marble's name, price and its three ratings as
// stars, and one button buys the marble (after a confirmation) or equips it.
// A spotlight stands over the equipped marble.
#pragma once

#include "frontend/SceneFlow.h"
#include "frontend/SwipeHandler.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class AlertDialog;
class AudioSource;
class GUIButton;
class Image;
class Light;
class KeyFocus;
class Scene;
class Text;

// StarRow: a row of five stars, the first `val` lit.
class StarRow : public Component {
public:
    ObjectRef<Image> stars[5];
    int value = 0;
    void setValue(int val);

protected:
};

class MarbleSelectionCameraScript : public MenuCamera {
public:
    int currentTarget = 0;
    float camMotionSpeed = 0.08f;
    Vec3 camOffsetVector{-2.4f, -1.3f, 7.5f};
    Vec3 cameraTargetPosition{0}, selectedMarblePosition{0};
    ObjectRef<Light> spotLight;
    ObjectRef<Text> BallName, MarbleDesc, PriceInfo, CashInfo, infoText;
    ObjectRef<StarRow> SpeedInfo, BrakeInfo, BounceInfo;
    ObjectRef<GUIButton> selectButton;
    ObjectRef<Text> BSLabel;
    ObjectRef<GUIButton> prevButton, nextButton;
    ObjectRef<AudioSource> purchaseSound, errorSound, installSound;
    ObjectRef<AlertDialog> alertDialog;
    ObjectRef<Image> alertDialogImage;
    ObjectRef<KeyFocus> focus;
    SwipeTracker swipe;

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void nextMarble();
    void prevMarble();
    void doBuyOrEquip();
    void alertCallBack(int selection);
    void doBack();
    void startPreviousTrack();
    void adjustTarget();
    void adjustSelected();
    void updateInfo();
    static void setAsCurrency(Text* txt, long long val);
    bool dialogShown() const;

protected:
private:
    void updateButtons();
    int offered_ = -1;  // the marble the open question is about
};

void buildMarbleSelectionScene(Scene& scene);
