/*
 * Lets the player step through the levels while the camera circles a preview of the selected one.
 * A change of level, by arrow, swipe, key or list, runs selectionSteps(), which renames the level,
 * asks the server for the player's best run and rebuilds the preview. Replies arrive later as
 * tasks and fill the panel in a chain: best run, then cup, then icons, then the emblem from a
 * second request. levelSelected and levelName must agree before a request starts, because the name
 * decides whether a reply still counts. The list of levels has its own key focus, which takes
 * turns with the main one.
 */
#include "online/LevelSelectionCamera.h"

#include <algorithm>
#include <cmath>

#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "level/LevelBuilder.h"
#include "online/BoardRows.h"
#include "online/MenuCommon.h"
#include "online/Protocol.h"
#include "online/ServerRequests.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/FlareLayer.h"
#include "platform/render/Light.h"
#include "platform/render/PostProcess.h"
#include "platform/system/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/LevelData.h"
#include "progress/ResourceCatalog.h"
#include "progress/TextCodes.h"

namespace {
constexpr const char* kNoNetwork = "Internet connection unavailable!";
void put(const ObjectRef<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}
}  // namespace

std::string LevelSelectionCamera::levelCode(int n) {
    const std::string d = std::to_string(n);
    // Pads to three digits: 7 becomes "007", 42 becomes "042" and 100 stays as it is.
    return n < 10 ? "00" + d : n < 100 ? "0" + d : d;
}

std::string LevelSelectionCamera::updateTimeString2(double timeVal) { return BoardRows::timeText(timeVal); }

float LevelSelectionCamera::floatParse(const std::string& str) {
    const auto v = Protocol::parseNumber(str);
    // Text that does not parse as a number counts as 0.
    return v ? float(*v) : 0.0f;
}

void LevelSelectionCamera::updateLevelName() {
    levelName = levelCode(levelSelected);
    put(infoText, "Track " + levelName);
}

void LevelSelectionCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    // canStep() tests only the end it moves towards, so the value has to start inside the range.
    levelSelected = std::clamp(levelSelected, 1, GameGlobals::kLevelCount);
    // A drag counts in relation to the screen: 15 percent of the height, which is 162 for a height
    // of 1080.
    swipe.dragDistance = Screen::height() * 15 / 100;
    currentPosition = gameObject().position();
    if (GameObject* q = quickSelection.get()) {
        Vec3 p = q->localPosition();
        p.y = -1200;
        q->setLocalPosition(p);
    }
    quickSelectionOn = false;
    col1 = Color(1, 1, 1, 1);
    col0 = Color(0, 0, 0, 0);
    oscillationTime = 0;
    if (hsPersonalCupImage) hsPersonalCupImage->setEnabled(false);
    // Has to be set, like levelName on the next line, before getBestPlayerScore(), which shows the
    // name and uses the level's name to match the reply.
    playerName = GameGlobals::playerName;
    updateLevelName();
    getBestPlayerScore(levelName, playerName);
    readLevel2();
    currentZoom = 1;
    updateArrows();
    if (focus) {
        // Left and right do not move between the buttons here. They arrive in onEdge and change
        // the level, with the key passed along so that step() can repeat while it is held.
        focus->arrowsMove = false;
        focus->onEdge = [this](int dx, int) {
            if (dx != 0) step(dx, dx < 0 ? Key::Left : Key::Right);
        };
    }
    // Only one of the two focus components may be on at a time, otherwise one key press would act
    // on the list and the main buttons together.
    if (listFocus) listFocus->setEnabled(false);
}

void LevelSelectionCamera::updateArrows() {
    // With the list open, doListOnOff() has switched the arrows off, and they are left alone until
    // it closes.
    if (quickSelectionOn) return;
    if (prevButton) prevButton->makeActive(levelSelected > 1, true);
    if (nextButton) nextButton->makeActive(levelSelected < GameGlobals::kLevelCount, true);
}

void LevelSelectionCamera::selectionSteps() {
    // The name goes first: the request below is sent for it, and its reply is dropped if the name
    // no longer matches.
    updateLevelName();
    getBestPlayerScore(levelName, playerName);
    readLevel2();
}

bool LevelSelectionCamera::held(int key) const {
    // Key 0 stands for the main pointer button, so arrows pressed by mouse or touch repeat through
    // the same code as keys.
    return key == 0 ? Input::getMouseButton(0) : Input::getKey(key);
}

void LevelSelectionCamera::nextLevel() { step(+1); }
void LevelSelectionCamera::prevLevel() { step(-1); }

bool LevelSelectionCamera::canStep(int dir) const {
    return dir > 0 ? levelSelected < GameGlobals::kLevelCount : levelSelected > 1;
}

// One level on, then, while the key or pointer that did it stays down, more
// and more quickly.
void LevelSelectionCamera::step(int dir, int key) {
    if (!canStep(dir)) return;
    levelSelected += dir;
    updateArrows();
    selectionSteps();
    currentZoom = 1;
    // The first wait is the longest, so that a short press moves by one level only.
    buttonDelay = 0.7f;
    invoke(buttonDelay, [this, key, dir] { stepRepeat(dir, key); });
}

void LevelSelectionCamera::stepRepeat(int dir, int key) {
    // Ends the repeat when the key or pointer is released or the last level in that direction is
    // reached, since no further call is queued.
    if (!held(key) || !canStep(dir)) return;
    levelSelected += dir;
    updateArrows();
    // Each repeat shortens the wait before the next one: 0.7, then 0.65, then 0.6, down to about
    // 0.1, where it stays.
    if (buttonDelay > 0.1f) buttonDelay -= 0.05f;
    selectionSteps();
    invoke(buttonDelay, [this, key, dir] { stepRepeat(dir, key); });
}

void LevelSelectionCamera::selectLevel(int n) {
    // Numbers outside the range are ignored rather than clamped, so the current level stays
    // selected.
    if (n < 1 || n > GameGlobals::kLevelCount) return;
    levelSelected = n;
    selectionSteps();
}

void LevelSelectionCamera::doPlay() {
    GameGlobals::calledFromLevelSelection = true;
    // The scene name is built from the padded code, so level 7 loads "Track 007".
    loadScene("Track " + levelName);
}

void LevelSelectionCamera::doBack() { loadScene("Title"); }

void LevelSelectionCamera::doListOnOff() {
    quickSelectionOn = !quickSelectionOn;
    if (GameObject* q = quickSelection.get()) {
        Vec3 p = q->localPosition();
        // The list is shown and hidden by moving it; at -1300 it lies far below the canvas. Its
        // buttons stay active, which is why its key focus is switched separately below.
        p.y = quickSelectionOn ? -130.0f : -1300.0f;
        q->setLocalPosition(p);
    }
    if (prevButton) prevButton->gameObject().setActive(!quickSelectionOn);
    if (nextButton) nextButton->gameObject().setActive(!quickSelectionOn);
    if (focus) focus->setEnabled(!quickSelectionOn);
    if (listFocus) listFocus->setEnabled(quickSelectionOn);
}

void LevelSelectionCamera::getBestPlayerScore(const std::string& lvlName, const std::string& player) {
    // Clears the texts and stored values at once, so the last level's run is not read as this
    // one's while the request is on its way. The cup and icons follow only when a reply for this
    // level arrives; after a failed one the values of -1 set here hide them.
    put(netError, "");
    put(hsPersonalPosition, "-");
    put(hsPersonalTime, "-");
    put(hsPersonalMoves, "-");
    put(hsPersonalNickname, playerName);
    playerHighScoresPosition = "-";
    playerHighScoresTime = 0;
    hsPersonalAbilityA = hsPersonalAbilityB = hsPersonalMarble = -1;
    movesForThisLevel = -1;
    // Leading zeros do no harm, as atoi reads decimal: "042" gives 42.
    const int level = std::atoi(lvlName.c_str());
    startTask(ServerRequests::getBestPlayerScore(level, player, 0, ServerRequests::Base::Secondary,
                                                 [this, lvlName](const Reply<Protocol::BestRun>& r) {
                                                     // A reply for a level the player has already left is
                                                     // dropped.
                                                     if (lvlName != levelName) return;
                                                     // A reply can also be neither failed nor ok. Then no
                                                     // message appears and the dashes set above remain.
                                                     if (r.failed()) {
                                                         put(netError, kNoNetwork);
                                                     } else if (r.ok()) {
                                                         // Positions in the reply count from 0, so 0 is shown
                                                         // as "1.".
                                                         playerHighScoresPosition =
                                                             std::to_string(r.value.position + 1) + ".";
                                                         put(hsPersonalPosition, playerHighScoresPosition);
                                                         playerHighScoresTime = float(r.value.time);
                                                         put(hsPersonalTime, updateTimeString2(r.value.time));
                                                         movesForThisLevel = r.value.moves;
                                                         put(hsPersonalMoves, std::to_string(r.value.moves));
                                                         hsPersonalAbilityA = r.value.abilityA;
                                                         hsPersonalAbilityB = r.value.abilityB;
                                                         hsPersonalMarble = r.value.marble;
                                                     }
                                                     // Runs for each kind of reply, not just a good one,
                                                     // because a level without a result also has to clear
                                                     // the cup and icons of the level before.
                                                     updateTrohpy();
                                                     updateBestPlayerScoreIcons();
                                                 }));
}

void LevelSelectionCamera::updateTrohpy() {
    Image* cup = hsPersonalCupImage.get();
    if (!cup) return;
    // A count of 0 or less, including the -1 set before each request, means there is no run to
    // reward.
    if (movesForThisLevel > 0) {
        // LevelData counts levels from 0, while levelSelected starts at 1.
        const int lev = levelSelected - 1;
        // The limits are exclusive. If they were 10 for silver and 20 for bronze, 9 moves would
        // earn gold, 10 to 19 silver, and 20 or more bronze.
        const char* t = movesForThisLevel < LevelData::getMovesSilver(lev)   ? TextureNames::trophyGold
                        : movesForThisLevel < LevelData::getMovesBronze(lev) ? TextureNames::trophySilver
                                                                             : TextureNames::trophyBronze;
        cup->setTexture(Resources::loadTexture(t));
        cup->setEnabled(true);
    } else {
        cup->setEnabled(false);
    }
}

void LevelSelectionCamera::updateBestPlayerScoreIcons() {
    const auto ability = [&](const ObjectRef<Image>& img, int ix) {
        Image* i = img.get();
        if (!i) return;
        if (ix == -1) {
            // An empty slot is hidden by making the image transparent, so its old texture can
            // stay. When an icon returns, its colour has to be set back to col1 as well.
            i->setColor(col0);
        } else {
            i->setTexture(Resources::loadTexture(ResourceCatalog::ability(ix)));
            i->setColor(col1);
        }
    };
    ability(hsPersonalAbilityAImage, hsPersonalAbilityA);
    ability(hsPersonalAbilityBImage, hsPersonalAbilityB);
    if (Image* m = hsPersonalMarbleImage.get()) {
        if (hsPersonalMarble < 0) {
            m->setColor(col0);
        } else {
            m->setTexture(Resources::loadTexture(ResourceCatalog::marbleScreenshot(hsPersonalMarble)));
            m->setColor(col1);
        }
    }
    // The emblem request hangs on the end of this chain, so it goes out only after a best-run
    // reply for the level still selected.
    getBestPlayerEmblem();
}

void LevelSelectionCamera::getBestPlayerEmblem() {
    put(netError, "");
    // Names of one or two bytes, such as the placeholder "-", are not asked about, and the emblem
    // image stays as it is.
    if (GameGlobals::playerName.size() <= 2) return;
    startTask(ServerRequests::getPlayerEmblem(
        GameGlobals::playerName, ServerRequests::Base::Secondary, [this](const Reply<int>& r) {
            // Unlike the best-run reply, this one has no level test: the emblem belongs to the
            // player and is the same on each level.
            if (r.failed()) {
                put(netError, kNoNetwork);
                return;
            }
            if (!r.ok()) return;
            Image* e = hsPersonalEmblemImage.get();
            if (!e) return;
            if (r.value < 0) {
                e->setColor(col0);
            } else {
                e->setTexture(Resources::loadTexture(ResourceCatalog::emblem(r.value)));
                e->setColor(col1);
            }
        }));
}

void LevelSelectionCamera::cleanLevel() {
    // The preview build removes the last one itself (every root not tagged
    // "Static" and not the camera); nothing else to do here.
}

void LevelSelectionCamera::readLevel2() {
    cleanLevel();
    const PreviewFrame f = LevelBuilder::buildPreview(scene(), levelSelected, PreviewKind::LevelSelection);
    previewPieces = f.pieces;
    // A preview without pieces has no useful framing, so the camera keeps the distance and height
    // of the previous one.
    if (f.pieces > 0) {
        distanceFromTarget = f.distanceFromTarget;
        heightAboveGround = f.heightAboveGround;
    }
}

void LevelSelectionCamera::fixedUpdate() {
    const float wheel = Input::mouseScrollDelta().y;
    // Each physics step with the wheel turned changes the zoom by 0.005, whatever the size of the
    // scroll, so going from 1 to 2 takes about 200 such steps. step() puts it back to 1.
    if (wheel > 0 && currentZoom < 2) currentZoom += 0.005f;
    if (wheel < 0 && currentZoom > 0.2f) currentZoom -= 0.005f;
    // The backdrop step, with the distance and height scaled by the zoom.
    const float d = distanceFromTarget, h = heightAboveGround;
    distanceFromTarget = d * currentZoom;
    heightAboveGround = h * currentZoom;
    orbitStep();
    // orbitStep() reads the members themselves, so they hold scaled values only during that call.
    // Left scaled, they would be multiplied again on the next step: at zoom 1.1, 10 would become
    // 11, then 12.1.
    distanceFromTarget = d;
    heightAboveGround = h;
}

void LevelSelectionCamera::update() {
    if (auto s = swipe.update()) {
        if (*s == Swipe::Right) prevLevel();
        if (*s == Swipe::Left) nextLevel();
    }
    if (backPressed()) {
        // Back closes an open list first, and only the next press leaves the screen. Enter starts
        // the level only with the list closed, so it cannot start one while the player is choosing
        // from the list.
        if (quickSelectionOn)
            doListOnOff();
        else
            doBack();
    } else if (!quickSelectionOn && enterPressed()) {
        doPlay();
    }
}

// ---- the scene -----------------------------------------------------------------

void buildLevelSelectionScene(Scene& s) {
    using namespace UiKit;
    // The preview is a picture: nothing rolls and no physics world is made.
    PhysicsWorld::setSimulated(s, false);
    // The name matters: the loop at the end of this function tags the other root objects "Static"
    // and recognises the camera by it.
    GameObject* camObj = s.createObject("Main Camera");
    camObj->setTag("MainCamera");
    Camera* cam = camObj->addComponent<Camera>();
    cam->setFieldOfView(62);
    cam->setFarClipPlane(3000);
    camObj->addComponent<Backdrop>(Backdrop::Look{});
    camObj->addComponent<PostProcess>();
    camObj->addComponent<FlareLayer>();
    camObj->setPosition(Vec3(0, 40, -60));
    auto* ls = camObj->addComponent<LevelSelectionCamera>();
    // An empty object for the camera to circle. As a root it gets the "Static" tag below, so the
    // target survives when the preview is replaced.
    GameObject* center = s.createObject("Center");
    ls->target = center;
    ls->camMotionSpeed = 12;
    ls->orbitingAngleDelta = 0.003f;
    ls->oscillationAmplitude = 0.8f;
    addMenuSun(s, Color(0.3f, 0.32f, 0.4f, 1));

    Root ui = makeRoot(s);
    auto* focus = ui.canvas->addComponent<KeyFocus>();
    ls->focus = focus;
    const float row = rowHeight();
    const float a = row * 1.1f;
    // The level's name between the two arrows, at the top.
    ls->infoText = label(ui.safe, "infoText", Place{{0.5f, 1}, {0.5f, 1}, {0, -24}, {360, 64}}, "", 46,
                         TextAnchor::MiddleCenter, Palette::text);
    GUIButton* prev =
        arrowButton(ui.safe, "prevButton", {0.5f, 1}, {-240, -56}, a, false, [ls](int) { ls->prevLevel(); });
    GUIButton* next =
        arrowButton(ui.safe, "nextButton", {0.5f, 1}, {240, -56}, a, true, [ls](int) { ls->nextLevel(); });
    ls->prevButton = prev;
    ls->nextButton = next;

    // The player's best on this level.
    Image* best = panel(ui.safe, "BestPanel", Place{{1, 0.5f}, {1, 0.5f}, {-24, 10}, {340, 330}});
    GameObject* bg = &best->gameObject();
    localLabel(bg, "BestTitle", Place{{0.5f, 1}, {0.5f, 1}, {0, -10}, {300, 34}}, TextCode::BestTime, 22,
               TextAnchor::MiddleCenter, Palette::gold);
    ls->hsPersonalPosition = label(bg, "hsPersonalPosition", Place{{0, 1}, {0, 1}, {20, -50}, {60, 36}}, "-",
                                   24, TextAnchor::MiddleLeft, Palette::accent);
    ls->hsPersonalNickname = label(bg, "hsPersonalNickname", Place{{0, 1}, {0, 1}, {82, -50}, {240, 36}}, "",
                                   22, TextAnchor::MiddleLeft);
    ls->hsPersonalEmblemImage =
        icon(bg, "hsPersonalEmblemImage", Place{{1, 1}, {1, 1}, {-16, -92}, {64, 64}}, nullptr);
    localLabel(bg, "TimeLabel", Place{{0, 1}, {0, 1}, {20, -96}, {110, 32}}, TextCode::TimeLabel, 20,
               TextAnchor::MiddleLeft, Palette::dim);
    ls->hsPersonalTime = label(bg, "hsPersonalTime", Place{{0, 1}, {0, 1}, {130, -96}, {130, 32}}, "-", 22,
                               TextAnchor::MiddleLeft);
    localLabel(bg, "MovesLabel", Place{{0, 1}, {0, 1}, {20, -134}, {110, 32}}, TextCode::Moves, 20,
               TextAnchor::MiddleLeft, Palette::dim);
    ls->hsPersonalMoves = label(bg, "hsPersonalMoves", Place{{0, 1}, {0, 1}, {130, -134}, {80, 32}}, "-", 22,
                                TextAnchor::MiddleLeft);
    ls->hsPersonalCupImage =
        icon(bg, "hsPersonalCupImage", Place{{0, 1}, {0, 1}, {210, -168}, {60, 60}}, nullptr);
    ls->hsPersonalMarbleImage =
        icon(bg, "hsPersonalMarbleImage", Place{{0, 0}, {0, 0}, {20, 60}, {80, 80}}, nullptr);
    ls->hsPersonalAbilityAImage =
        icon(bg, "hsPersonalAbilityAImage", Place{{0, 0}, {0, 0}, {120, 66}, {68, 68}}, nullptr);
    ls->hsPersonalAbilityBImage =
        icon(bg, "hsPersonalAbilityBImage", Place{{0, 0}, {0, 0}, {200, 66}, {68, 68}}, nullptr);
    // These images have no texture until a reply brings one, so they start transparent. The cup is
    // missing from the list because start() disables it instead.
    for (Image* img : {ls->hsPersonalMarbleImage.get(), ls->hsPersonalAbilityAImage.get(),
                       ls->hsPersonalAbilityBImage.get(), ls->hsPersonalEmblemImage.get()})
        img->setColor(Color(0, 0, 0, 0));
    ls->netError = label(bg, "netError", Place{{0.5f, 0}, {0.5f, 0}, {0, 16}, {310, 32}}, "", 18,
                         TextAnchor::MiddleCenter, Palette::warning);

    GUIButton* play = button(ui.safe, "PlayButton", Place{{1, 0}, {1, 0}, {-24, 30}, {240, row}},
                             TextCode::Play, Style::Primary, [ls](int) { ls->doPlay(); });
    GUIButton* list = button(ui.safe, "ListButton", Place{{0.5f, 0}, {0.5f, 0}, {0, 30}, {240, row}},
                             TextCode::Tracks, Style::Normal, [ls](int) { ls->doListOnOff(); });
    GUIButton* back = button(ui.safe, "BackButton", Place{{0, 0}, {0, 0}, {24, 30}, {220, row}},
                             TextCode::Back, Style::Quiet, [ls](int) { ls->doBack(); });
    focus->add(back, 0, 0);
    focus->add(list, 0, 1);
    focus->add(play, 0, 2);

    // The list of every level, coloured by status; hidden far below at first.
    // Ten rows fit under the title on any screen (the canvas is 720 units high).
    const float cell = 50, gap = 6;
    // Ten cells and eleven gaps come to 10 * 50 + 11 * 6 = 566. Opened at -130, the panel ends at
    // 696, just inside the canvas height of 720.
    const float side = 10 * cell + 11 * gap;
    Image* q = panel(ui.safe, "quickSelection", Place{{0.5f, 1}, {0.5f, 1}, {0, -1300}, {side, side}});
    auto* listFocus = q->gameObject().addComponent<KeyFocus>();
    ls->listFocus = listFocus;
    for (int n = 1; n <= GameGlobals::kLevelCount; ++n) {
        // Zero-based for the grid: level 42 has i = 41, so it sits in column 1 of row 4, at x = 6
        // + 56 = 62 and y = -6 - 224 = -230.
        const int i = n - 1;
        // The name has the form that BoardRows::quickSelectionLevel() reads, but the callback does
        // not depend on it: it holds its own copy of n.
        GUIButton* b = button(&q->gameObject(), "S" + std::to_string(n),
                              Place{{0, 1},
                                    {0, 1},
                                    {gap + float(i % 10) * (cell + gap), -gap - float(i / 10) * (cell + gap)},
                                    {cell, cell}},
                              TextCode::Level, Style::Normal, [ls, n](int) { ls->selectLevel(n); });
        if (Text* caption = b->textObject.get()) {
            // The number is written straight into the caption, in place of the shared
            // TextCode::Level text. This must happen before textObject is cleared below.
            caption->setText(std::to_string(n));
            caption->setColor(Color::white());
        }
        b->textObject = nullptr;
        b->buttonType = 3;
        b->normalCol = Color(1, 1, 1, 0.85f);
        b->hilightCol = Color(1, 1, 1, 1);
        // Uses the same row and column as the position on screen, so the arrow keys move through
        // the list as the player sees it.
        listFocus->add(b, i / 10, i % 10);
    }
    ls->quickSelection = &q->gameObject();
    // Everything so far survives a preview rebuild.
    for (GameObject* root : s.rootObjects())
        if (root->name() != "Main Camera") root->setTag("Static");
}
