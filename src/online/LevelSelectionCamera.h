// LevelSelectionCamera: "LevelSelection": browse the 100 levels with a live 3D
// preview of the selected one, rebuilt from its text at every step; the
// player's own best on it from the server (rank, time, moves, the marble and
// abilities used, the medal, the player's emblem); a list of all levels
// coloured by status; Play. The camera circles the preview with a zoom the
// wheel changes.
#pragma once

#include <string>

#include "frontend/SceneFlow.h"
#include "frontend/SwipeHandler.h"
#include "platform/core/ObjectRef.h"

class GUIButton;
class Image;
class KeyFocus;
class Scene;
class Text;

class LevelSelectionCamera : public MenuCamera {
public:
    static inline int levelSelected = 1;  // 1..100, kept for the run

    float currentZoom = 1;  // 0.2..2
    ObjectRef<Text> infoText;
    std::string levelName, playerName;
    ObjectRef<Text> hsPersonalPosition, hsPersonalNickname, hsPersonalTime, hsPersonalMoves;
    ObjectRef<Image> hsPersonalMarbleImage, hsPersonalAbilityAImage, hsPersonalAbilityBImage,
        hsPersonalEmblemImage, hsPersonalCupImage;
    int hsPersonalAbilityA = -1, hsPersonalAbilityB = -1, hsPersonalMarble = -1;
    int movesForThisLevel = -1;
    std::string playerHighScoresPosition = "-";
    float playerHighScoresTime = 0;
    ObjectRef<Text> netError;
    ObjectRef<GameObject> quickSelection;
    bool quickSelectionOn = false;
    ObjectRef<GUIButton> prevButton, nextButton;
    float buttonDelay = 0.7f;
    Color col1{1, 1, 1, 1}, col0{0, 0, 0, 0};
    ObjectRef<KeyFocus> focus, listFocus;
    SwipeTracker swipe;
    int previewPieces = 0;  // pieces of the preview shown

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void updateLevelName();
    void nextLevel();
    void prevLevel();
    void selectLevel(int n);  // a list button
    void doPlay();
    void doBack();
    void doListOnOff();
    void getBestPlayerScore(const std::string& lvlName, const std::string& player);
    void getBestPlayerEmblem();
    void updateTrohpy();
    void updateBestPlayerScoreIcons();
    static std::string updateTimeString2(double timeVal);
    void cleanLevel();
    void readLevel2();
    static float floatParse(const std::string& str);
    // "001".."100".
    static std::string levelCode(int n);

protected:
private:
    void selectionSteps();  // name, request, preview
    void updateArrows();
    bool held(int key) const;
    bool canStep(int dir) const;  // dir +1: the next level, -1: the one before
    // key: the arrow key that paged, held to repeat; 0: the pointer.
    void step(int dir, int key = 0);
    void stepRepeat(int dir, int key);
};

void buildLevelSelectionScene(Scene& scene);
