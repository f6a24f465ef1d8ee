/*
 * Shows the ten largest balances and the player's own place beside a gently bobbing view of the
 * marble. buildRichestScene lays out the labels and hands them to the camera component; start then
 * sends two independent requests, and their replies fill the labels whenever they arrive. The list
 * and the own row share no data apart from the network line, which both requests clear and either
 * may set. A name of "-" in hiScores marks a row without data.
 */
#include "online/RichiestCamera.h"

#include <cmath>

#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MarbleLook.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "online/ServerRequests.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/system/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TextCodes.h"

namespace {
const char* const kNoConnection = "Internet connection unavailable!";
}  // namespace

void RichiestCamera::setAsCurrency(Text* txt, long long val) { ::setAsCurrency(txt, val); }

// A false return from startMenu ends the set-up before any request is sent. playerName must be set
// before the requests, since the replies write it into the own row.
void RichiestCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Title")) return;
    oscillationTime = 0;
    playerName = GameGlobals::playerName;
    hiScores.fill(playerCash{});
    getRichiest();
    getPlayerPosition(playerName);
    // Places the camera now, so that it does not wait at its built position for the first fixed
    // step.
    placeCamera();
    Screen::setCursorVisible(true);
}

// This board places its camera at once, without the shared camera's glide.
void RichiestCamera::placeCamera() {
    // The bob is a sine added to the height. With the values the scene sets, 1.8 and 0.25, the
    // camera moves between 1.55 and 2.05, and a cycle takes about 419 fixed steps of 0.015. The
    // phase restarts close to a full turn, where the sine is near 0, so the restart makes no
    // visible jump.
    float offset = 0;
    if (oscillating) {
        offset = std::sin(oscillationTime) * oscillationAmplitude;
        oscillationTime += oscillationTimeDelta;
        if (oscillationTime > 6.28f) oscillationTime = 0;
    }
    distanceVector = Vec3(std::cos(headingAngle) * distanceFromTarget, heightAboveGround + offset,
                          std::sin(headingAngle) * distanceFromTarget);
    const Vec3 at = target ? target->position() : Vec3(0);
    gameObject().setPosition(at + distanceVector);
    gameObject().lookAt(at);
    // Moves the heading only after placing, so the new angle shows from the next step. This scene
    // turns orbiting off, and the heading stays at 0.
    if (orbiting) {
        headingAngle += orbitingAngleDelta;
        if (headingAngle >= 360) headingAngle = 0;
    }
}

void RichiestCamera::fixedUpdate() { placeCamera(); }

void RichiestCamera::update() {
    if (backPressed()) doBack();
}

void RichiestCamera::doBack() { loadScene("Scores"); }

void RichiestCamera::getRichiest() {
    if (netError) netError->setText("");
    startTask(ServerRequests::getRichiest([this](const Reply<ServerRequests::RichRows>& r) {
        // Rows already shown stay when the request does not succeed; just the network line
        // changes. Only a reply that counts as failed is logged.
        if (!r.ok()) {
            if (r.failed()) Log::warning("getRichiest failed: " + r.error);
            if (netError) netError->setText(kNoConnection);
            return;
        }
        // Filled with placeholders first, so that a reply with fewer than ten rows, or with a row
        // that did not parse, leaves "-" in those places rather than old values.
        hiScores.fill(playerCash{});
        for (size_t i = 0; i < r.value.size() && i < hiScores.size(); ++i)
            if (r.value[i]) hiScores[i] = playerCash{r.value[i]->nickname, r.value[i]->cash};
        for (int i = 0; i < kRows; ++i) {
            if (hsPlayerNickname[i]) hsPlayerNickname[i]->setText(hiScores[i].name);
            if (hiScores[i].name == "-") {
                if (hsPlayerCash[i]) hsPlayerCash[i]->setText("-");
            } else {
                setAsCurrency(hsPlayerCash[i].get(), hiScores[i].cash);
            }
        }
    }));
}

// Used both for a player without a listed position and for a failed request; the nickname is still
// written, so the row shows whose place is missing.
void RichiestCamera::showOwnMissing() {
    if (hsPersonalPosition) hsPersonalPosition->setText("-");
    if (hsPersonalCash) hsPersonalCash->setText("-");
    if (hsPersonalNickname) hsPersonalNickname->setText(playerName);
    playerHighScoresPosition.assign(1, '-');
    playerHighScoresCash = 0;
}

void RichiestCamera::getPlayerPosition(const std::string& player) {
    if (netError) netError->setText("");
    startTask(
        ServerRequests::getPlayerRichestPosition(player, [this](const Reply<Protocol::RichPosition>& r) {
            if (!r.ok()) {
                if (r.failed()) {
                    Log::warning("getPlayerPosition failed: " + r.error);
                    if (netError) netError->setText(kNoConnection);
                }
                showOwnMissing();
                return;
            }
            // The position counts from 0 and is shown from 1: 0 becomes "1.". It is widened before
            // the addition so that the largest int cannot overflow.
            playerHighScoresPosition = std::to_string(static_cast<long long>(r.value.position) + 1) + ".";
            if (hsPersonalPosition) hsPersonalPosition->setText(playerHighScoresPosition);
            if (hsPersonalNickname) hsPersonalNickname->setText(playerName);
            playerHighScoresCash = r.value.cash;
            setAsCurrency(hsPersonalCash.get(), r.value.cash);
        }));
}

void buildRichestScene(Scene& s) {
    using namespace UiKit;
    // The platform keeps the left of the screen, the board the right.
    MenuStage stage = buildMenuStage(s, {}, -2.2f, 0.0f);
    auto* c = stage.camera->addComponent<RichiestCamera>();
    c->target = stage.target;
    c->distanceFromTarget = 7;
    c->heightAboveGround = 1.8f;
    c->headingAngle = 0;
    c->orbiting = false;  // the board stays on its side of the platform
    c->oscillationAmplitude = 0.25f;
    c->oscillationTimeDelta = 0.015f;
    if (stage.marble) stage.marble->setMarbleType(GameGlobals::marbleSelected);

    Root ui = makeRoot(s);
    const float row = rowHeight();
    const float listRow = Input::touchDevice() ? 42.0f : 38.0f;
    const float width = 560;
    // Ten rows with 70 above and 80 below: 530 high with a row of 38, 570 with the 42 of a touch
    // device.
    const float height = 70 + 10 * listRow + 80;
    Image* board = panel(ui.safe, "Board", Place{{1, 0.5f}, {1, 0.5f}, {-40, 34}, {width, height}});
    GameObject* b = &board->gameObject();
    localLabel(b, "RichestTitle", Place{{0.5f, 1}, {0.5f, 1}, {0, -10}, {width - 40, 44}},
               TextCode::RichestPlayers, 30, TextAnchor::MiddleCenter, Palette::gold);
    localLabel(b, "PlayerHeader", Place{{0, 1}, {0, 1}, {80, -52}, {260, 26}}, TextCode::Player, 17,
               TextAnchor::MiddleLeft, Palette::dim);
    localLabel(b, "CashHeader", Place{{1, 1}, {1, 1}, {-24, -52}, {180, 26}}, TextCode::Shards, 17,
               TextAnchor::MiddleRight, Palette::dim);
    for (int i = 0; i < RichiestCamera::kRows; ++i) {
        const float y = -80 - i * listRow;
        const std::string n = std::to_string(i + 1);
        if (i % 2 == 0)
            panel(b, "RowBand" + n, Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {width - 20, listRow}},
                  Color(1, 1, 1, 0.04f))
                ->setRaycastTarget(false);
        std::string number = n;
        number += '.';
        label(b, "RowNumber" + n, Place{{0, 1}, {0, 1}, {22, y}, {54, listRow}}, number, 22,
              TextAnchor::MiddleLeft, Palette::accent);
        c->hsPlayerNickname[i] =
            label(b, "hsPlayerNickname" + n, Place{{0, 1}, {0, 1}, {80, y}, {270, listRow}}, "-", 22,
                  TextAnchor::MiddleLeft);
        c->hsPlayerCash[i] = label(b, "hsPlayerCash" + n, Place{{1, 1}, {1, 1}, {-24, y}, {180, listRow}},
                                   "-", 22, TextAnchor::MiddleRight);
    }
    // Continues below the ten rows with a gap of 16: -476 for a row of 38. The band behind it
    // starts 4 higher and is 8 taller, so it ends at -518, inside the 530 of the board.
    const float ownY = -80 - 10 * listRow - 16;
    panel(b, "OwnRow", Place{{0.5f, 1}, {0.5f, 1}, {0, ownY + 4}, {width - 20, listRow + 8}},
          Color(0.35f, 0.85f, 1.0f, 0.16f))
        ->setRaycastTarget(false);
    c->hsPersonalPosition = label(b, "hsPersonalPosition", Place{{0, 1}, {0, 1}, {22, ownY}, {70, listRow}},
                                  "-", 22, TextAnchor::MiddleLeft, Palette::gold);
    c->hsPersonalNickname = label(b, "hsPersonalNickname", Place{{0, 1}, {0, 1}, {80, ownY}, {270, listRow}},
                                  "", 22, TextAnchor::MiddleLeft, Palette::gold);
    c->hsPersonalCash = label(b, "hsPersonalCash", Place{{1, 1}, {1, 1}, {-24, ownY}, {180, listRow}}, "-",
                              22, TextAnchor::MiddleRight, Palette::gold);

    c->netError = label(ui.safe, "netError", Place{{0.5f, 0}, {0.5f, 0}, {0, 22}, {520, 40}}, "", 20,
                        TextAnchor::MiddleCenter, Palette::warning);
    // The handler keeps the bare pointer c, so the button must not be pressed after the component
    // is gone; both are built into this scene.
    GUIButton* back = button(ui.safe, "BackButton", Place{{0, 0}, {0, 0}, {30, 16}, {220, row}},
                             TextCode::Back, Style::Normal, [c](int) { c->doBack(); });
    c->backButton = back;
    ui.safe->addComponent<KeyFocus>()->add(back);
}
