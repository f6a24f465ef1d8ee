// ScoresCamera: the leaderboard scene "Scores": the ten best runs of one level
// and the player's own entry, over the level's preview turning behind the
// board. The player pages with the arrows (held: faster and faster), swipes,
// the quick selection of all 100 levels or the arrow keys, and switches
// between the time board and the artifact board. Tab walks the buttons (a
// KeyFocus); Left and Right page while the quick selection is closed, and
// open, Tab and the arrows walk its grid of levels (Enter shows one).
//
// The screen asks only for what it shows: the first ten runs, the player's
// own entry (a position the server looks up) and one emblem per name, each
// name asked once per visit. A reply for a level or board the player has
// already left is dropped, so the board always matches its title.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frontend/SceneFlow.h"
#include "frontend/SwipeHandler.h"
#include "online/ServerRequests.h"
#include "platform/core/ObjectRef.h"

class GUIButton;
class KeyFocus;
class Image;
class Scene;
class Text;

class ScoresCamera : public MenuCamera {
public:
    struct playerScore {
        std::string name = "-";
        double timeVal = 0;
        int moves = 0;
        bool artifact = false;
        int abilityA = -1, abilityB = -1;
        int marble = 0;
    };
    static constexpr int kRows = 10;
    static constexpr int kLevels = 100;

    int levelSelected = 1;
    std::string levelName = "001";
    ObjectRef<Text> infoText;
    std::array<playerScore, kRows> hiScores;
    std::array<ObjectRef<Text>, kRows> hsPlayerPositions, hsPlayerNickname, hsPlayerTime, hsPlayerMoves;
    std::array<ObjectRef<Image>, kRows> hsPlayerMarble, hsPlayerAbilityA, hsPlayerAbilityB, hsPlayerEmblem;
    ObjectRef<Text> hsPersonalPosition, hsPersonalNickname, hsPersonalTime, hsPersonalMoves;
    ObjectRef<Image> hsPersonalMarbleImage, hsPersonalAbilityAImage, hsPersonalAbilityBImage,
        hsPersonalEmblemImage;
    int hsPersonalAbilityA = -1, hsPersonalAbilityB = -1, hsPersonalMarble = -1;
    std::string playerName;
    std::string playerHighScoresPosition = "-";
    double playerHighScoresTime = 0;
    ObjectRef<Text> netError;
    ObjectRef<Text> boardTitle;  // "Best times" or "Artifact runs"
    ObjectRef<Text> emptyNote;   // over an empty board
    bool artifactScores = false;
    ObjectRef<Image> artifactToggle;
    ObjectRef<GameObject> quickSelection;
    bool quickSelectionOn = false;
    ObjectRef<KeyFocus> keys, quickKeys;  // the screen's and, while open, the quick selection's
    ObjectRef<GameObject> prevButton, nextButton;
    float buttonDelay = 0.7f;
    Color col0{0, 0, 0, 0}, col1{1, 1, 1, 1};
    Vec2 fp{0}, lp{0};
    int dragDistance = 0;
    // Where the quick-selection panel sits, open and closed (local height).
    float quickOpenY = -130, quickClosedY = -1300;

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void prevLevel();
    void nextLevel();
    void doOnOffList();
    void doToggleArtifact();
    void doBack();
    void doRichest();
    bool canStep(int dir) const;  // dir +1: the next level, -1: the one before
    // key: the arrow key that paged, held to repeat; 0: the pointer.
    void step(int dir, int key = 0);
    void stepRepeat(int dir, int key);

    void getScores(const std::string& lvlName);
    void getBestPlayerScore(const std::string& lvlName, const std::string& player);
    void getPlayerEmblem(int playerIx);
    void getBestPlayerEmblem();

    void updateLevelName();
    void updateScoreIcons();
    void updateBestPlayerScoreIcons();
    static void updateTimeString2(double timeVal, Text* timerStr);
    void readLevel2();

    // The level shown changes: title, both requests and the preview.
    void showLevel();
    void selectLevel(int level);  // from the quick selection

    // The nickname's emblem as last received this visit (nothing: not asked yet).
    std::optional<int> knownEmblem(const std::string& nick) const;

private:
    int mode() const { return artifactScores ? 2 : 0; }
    int boardKey() const { return levelSelected * 4 + mode(); }  // the level and board shown
    void fillRows(const ServerRequests::Rows& rows);
    void showRows();
    void showOwnEntryMissing();
    void showOwnPosition();
    void updateButtons();
    void setEmblem(Image* img, int emblem);
    void handlePointer();
    void placeQuickSelection();
    // Replies of an older request than the newest of its kind are dropped.
    int listGeneration_ = 0, ownGeneration_ = 0, repeatGeneration_ = 0;
    std::optional<Protocol::BestRun> own_;
    int listBoard_ = -1, ownBoard_ = -2;  // what the list and the own entry shown belong to
    std::map<std::string, int> emblems_;  // nickname -> emblem (negative: none)
    SwipeTracker swipes_;
};

void buildScoresScene(Scene& scene);
