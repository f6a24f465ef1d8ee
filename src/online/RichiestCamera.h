// RichiestCamera: the richest-players scene "Richest": the ten largest shard
// balances and the player's own position and balance, over the player's
// marble on its platform. Back (or Escape) returns to the leaderboards; Tab
// reaches Back (a KeyFocus of one button) and Enter presses it.
#pragma once

#include <array>
#include <string>

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class GUIButton;
class Scene;
class Text;

class RichiestCamera : public MenuCamera {
public:
    struct playerCash {
        std::string name = "-";
        long long cash = 0;
    };
    static constexpr int kRows = 10;

    std::array<playerCash, kRows> hiScores;
    std::array<ObjectRef<Text>, kRows> hsPlayerNickname, hsPlayerCash;
    ObjectRef<Text> hsPersonalPosition, hsPersonalNickname, hsPersonalCash;
    std::string playerName;
    std::string playerHighScoresPosition = "-";
    long long playerHighScoresCash = 0;
    ObjectRef<Text> netError;
    Vec3 distanceVector{0};
    ObjectRef<GUIButton> backButton;

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void doBack();
    void getRichiest();
    void getPlayerPosition(const std::string& player);
    static void setAsCurrency(Text* txt, long long val);

private:
    void showOwnMissing();
    void placeCamera();
};

void buildRichestScene(Scene& scene);
