// AbilitiesCamera: the ability shop and loadout "Abilities": the nine
// abilities in a grid, the two slots taken into levels, the balance, and the
// name and description of the ability under the pointer. Pressing an ability
// not owned offers to buy it; an owned one goes into the first free slot; a
// slot pressed is emptied. Each slot's model drops into view when it changes.
#pragma once

#include <array>
#include <memory>

#include "frontend/SceneFlow.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class AlertDialog;
class AudioSource;
class GUIButton;
class Image;
class MarbleDisplay;
class Material;
class KeyFocus;
class MeshRenderer;
class Scene;
class Text;
class Texture;

// SlotDrop: the slot model falls into its place, tumbling, when restarted.
class SlotDrop : public Component {
public:
    Vec3 rest{0};
    float height = 3, duration = 0.6f;
    void restart();
    void update() override;
    bool falling() const { return falling_; }

protected:
private:
    double started_ = -1;
    bool falling_ = false;
};

class AbilitiesCamera : public MenuCamera {
public:
    ObjectRef<MarbleDisplay> marble;
    ObjectRef<Text> playerCash, abilityName, abilityDesc, infoText;
    std::array<std::shared_ptr<Texture>, 10> abilitiesTextures;  // 0..8, the empty slot at 9
    std::array<ObjectRef<GUIButton>, 9> abilityImages;
    ObjectRef<Image> abilityA, abilityB;
    ObjectRef<MeshRenderer> abilityAModel, abilityBModel;
    std::array<std::shared_ptr<Material>, 10> modelMaterials;
    ObjectRef<AudioSource> errSound, installSound, removeSound, purchaseSound;
    ObjectRef<AlertDialog> alertDialog;
    ObjectRef<Image> alertDialogImage;
    ObjectRef<KeyFocus> focus;
    int abilitySelectedIx = -1;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void buttonCallBackEnter(int param);
    void buttonCallBackExit(int param);
    void buttonCallBackSelect(int param);
    void buyOrEquipAbilityNum(int k);
    void alertCallBack(int selection);
    void emptySlot(int slot);  // 0 slot A, 1 slot B
    void updateAbilities();
    void updateStatus(int ix);
    void letAbilityAFall();
    void letAbilityBFall();
    void doBack();
    void startPreviousTrack();
    static void setAsCurrency(Text* txt, long long val);
    bool dialogShown() const;
    // "Ability11".."Ability33": row i / 3 + 1, column i % 3 + 1.
    static std::string gridName(int index);

protected:
};

void buildAbilitiesScene(Scene& scene);
