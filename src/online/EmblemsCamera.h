// EmblemsCamera: the "Emblems" screen: the 120 emblems in ten pages of twelve.
// Emblems 0..59 are earned by play (a bar shows how far the player is; one
// whose bar is full can be chosen); 60..119 are bought with shards (after a
// confirmation) and then chosen. The chosen emblem is the player's sign on the
// boards, so every visit and every choice sends the record.
//
// UpdateFlagEmblem shows the chosen emblem on a flag wherever a scene puts one.
#pragma once

#include <array>
#include <memory>

#include "frontend/SceneFlow.h"
#include "frontend/SwipeHandler.h"
#include "platform/core/ObjectRef.h"

class AlertDialog;
class AudioSource;
class GUIButton;
class Image;
class MarbleDisplay;
class Material;
class KeyFocus;
class Scene;
class Text;

class UpdateFlagEmblem : public Component {
public:
    std::shared_ptr<Material> flagMaterial;
    int oldEmblemIx = -2;
    double startTime = 0;

    void start() override;
    void fixedUpdate() override;
    void updateEmblem();

protected:
};

class EmblemsCamera : public MenuCamera {
public:
    static constexpr int kCells = 12, kPages = 10;
    ObjectRef<MarbleDisplay> marble;
    ObjectRef<GameObject> emblemsGroup, EmblemsIn, EmblemsOut;
    int state = 1;  // 0 resting, 1 sliding in, 2 sliding out
    int groupNumber = 1;
    // How much of the way left the page slides each physics step.
    float slideFraction = 0.2f;
    ObjectRef<Text> pageInfoText, playerCash, emblemNameOrGoal, infoText;
    std::array<ObjectRef<GUIButton>, kCells> emblemImage;
    std::array<ObjectRef<Image>, kCells> emblemPicture, emblemProgress, emblemProgressBackground;
    std::array<ObjectRef<Text>, kCells> emblemPrice;
    ObjectRef<Image> selectedEmblemImage;
    ObjectRef<GUIButton> prevButton, nextButton;
    ObjectRef<AudioSource> errorSound, installSound, purchaseSound;
    ObjectRef<AlertDialog> alertDialog;
    ObjectRef<Image> alertDialogImage;
    ObjectRef<KeyFocus> focus;
    int buyEmblemIx = -1;
    SwipeTracker swipe;

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void calcAchievements();
    static int countOnes(const std::string& data);
    void updateEmblemPage();
    void updateSelectedEmblem();
    void buttonCallBackEnter(int param);
    void buttonCallBackExit(int param);
    void buttonCallBackSelect(int param);
    void alertCallBack(int selection);
    void nextGroup();
    void prevGroup();
    void doBack();
    void startPreviousTrack();
    static void setAsCurrency(Text* txt, long long val);
    bool dialogShown() const;
    // The emblem in cell p (1..12) of page g (1..10).
    static int emblemAt(int p, int g) { return p - 1 + (g - 1) * kCells; }
    // The goal line of emblem k: its description, or the secret-goal text for
    // emblems 50..59 not yet reached.
    static std::string goalText(int k);

protected:
private:
    void updateArrows();
};

void buildEmblemsScene(Scene& scene);
