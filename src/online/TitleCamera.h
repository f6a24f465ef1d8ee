// TitleCamera: the title scene "Title", where every run starts after the boot
// and the player returns between activities. It sets up the run's state,
// signs the player in (a temporary account on the very first run), fetches
// the account record, greets the player with the balance, shows the marble and
// the two abilities, rotates hints, shows the server's message and downloads
// the daily challenge.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class AlertDialog;
class GUIButton;
class KeyFocus;
class Image;
class Material;
class MarbleDisplay;
class MeshRenderer;
class Scene;
class StartupAlert;
class Text;
class TextScrollBox;

class TitleCamera : public MenuCamera {
public:
    ObjectRef<Text> versionText, nickNameText, playerCashText, hintsText, HQText;
    ObjectRef<TextScrollBox> HQBox;  // the scrolling box HQText shows in
    ObjectRef<GameObject> HQPanel;   // hidden while there is no message
    bool hintsShown = false;
    float hintsTime = 0;
    std::string HQMessage;
    // The raw challenge reply of this run's last download ("Err1" when the
    // server had none); empty until then. The challenge scene reads it.
    static inline std::string ChallengeData;
    int state = 0;  // 0 idle, 1 fetch due, 2 fetch running, 3 models due, 4 models shown
    std::array<std::shared_ptr<Material>, 10> abilityMaterials;  // 0..8 abilities, 9 empty slot
    ObjectRef<MeshRenderer> abilityAModel, abilityBModel;
    ObjectRef<MarbleDisplay> marbleModel;  // the marble shown on `target`
    bool challengeOpen = false;
    ObjectRef<GameObject> challengeOpenButton;
    ObjectRef<Text> challengeOpenButtonText;
    ObjectRef<Text> AccountText;
    ObjectRef<Image> AccountImage;
    ObjectRef<StartupAlert> startupAlert;
    ObjectRef<AlertDialog> quitDialog;
    ObjectRef<KeyFocus> keyMenu;  // the menu column walked with the keys
    std::string defaultUsername;

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void doTracks();
    void doBase();
    void doScores();
    void doAccount();
    void doChallenge();
    void doPlay();
    void doQuit();

    void createDefaultUser();
    void getAccountDataExtended(const std::string& nick);
    void getHQMessage();
    void getChallenge();
    void checkChallengeOpen();
    void handleHints();
    static void setAsCurrency(Text* txt, long long val);

private:
    void greet();
    void showBalance();
    void refreshModels();
    void startChallengeRequests();
    bool networkDown() const;
    void openAccountNeeded(const char* scene);
    float nextProbe_ = 0;
};

void buildTitleScene(Scene& scene);
