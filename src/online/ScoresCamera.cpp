/*
 * Runs the leaderboard screen: one level at a time, its ten best rows, the player's own entry and
 * a preview of the track under an orbiting camera. Arrows, swipes, keys and the grid of levels
 * change levelSelected and then go through showLevel, which names the level, sends the list and
 * own-entry requests and rebuilds the preview. Replies may come in either order, so these two
 * requests take numbers from generation counters, and a reply whose number is out of date is
 * dropped. Both replies lead to showOwnPosition, which reconciles them. Emblems are fetched by
 * nickname and kept in emblems_.
 */
#include "online/ScoresCamera.h"

#include <algorithm>

#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MenuStage.h"
#include "frontend/UiKit.h"
#include "level/LevelBuilder.h"
#include "online/BoardRows.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/services/PreferenceStore.h"
#include "platform/system/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/ResourceCatalog.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {

const char* const kNoConnection = "Internet connection unavailable!";

void setText(const ObjectRef<Text>& t, const std::string& s) {
    if (t) t->setText(s);
}

// An icon showing a picture of the catalogue, or nothing (transparent).
void showIcon(Image* img, const std::string& picture, bool shown, Color on, Color off) {
    if (!img) return;
    // The texture is loaded only when the icon is shown, so a picture name made from an index of
    // -1 is never loaded. When hidden, the old texture stays in place under the transparent
    // colour.
    if (shown) {
        img->setTexture(Resources::loadTexture(picture));
        img->setColor(on);
    } else {
        img->setColor(off);
    }
}

}  // namespace

void ScoresCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    // The drag distance is 15 percent of the screen height, 162 at 1080, worked out from the size
    // at the start of the scene. The tracker is replaced before it is set, since a fresh one would
    // discard it.
    dragDistance = Screen::height() * 15 / 100;
    swipes_ = SwipeTracker();
    swipes_.dragDistance = dragDistance;
    quickSelectionOn = false;
    placeQuickSelection();
    col1 = Color(1, 1, 1, 1);
    col0 = Color(0, 0, 0, 0);
    levelSelected = 1;
    if (prevButton) prevButton->setActive(false);
    if (nextButton) nextButton->setActive(true);
    playerName = GameGlobals::playerName;
    updateLevelName();
    hiScores.fill(playerScore{});
    if (artifactToggle) artifactToggle->setAlpha(0.2f);
    if (boardTitle) boardTitle->setText(TavoLocalize::get(TextCode::BestTimes));
    // Comes after playerName is set, since it sends the first requests with it; it also settles
    // which arrows are shown.
    showLevel();
    Screen::setCursorVisible(true);
}

void ScoresCamera::fixedUpdate() { orbitStep(); }

void ScoresCamera::update() {
    if (backPressed()) {
        // Escape closes the quick selection first, then leaves.
        if (quickSelectionOn)
            doOnOffList();
        else
            doBack();
        // Leaves the frame here, so that the press that closed the list or left the screen does
        // not also page.
        return;
    }
    handlePointer();
    if (const auto s = swipes_.update()) {
        fp = swipes_.fp, lp = swipes_.lp;
        if (*s == Swipe::Right)
            prevLevel();
        else if (*s == Swipe::Left)
            nextLevel();
    }
}

void ScoresCamera::handlePointer() {
    // Acts at the press of the pointer, not at its release, and selects only while the grid is
    // open. All hits under the pointer are examined, because objects other than the level button
    // can lie under the same point.
    if (!Input::getMouseButtonDown(0)) return;
    EventSystem* es = EventSystem::current();
    if (!es) return;
    for (const RaycastResult& hit : es->raycastAll(Input::mousePosition())) {
        if (!hit.gameObject) continue;
        const std::string& name = hit.gameObject->name();
        // buildScoresScene names the buttons "S1" to "S100"; for "S57" the level is 57, and a
        // result of 0 skips the object.
        if (quickSelectionOn && name.size() > 1 && name[0] == 'S') {
            // Only the level buttons: other names beginning with "S" are not levels.
            if (const int n = BoardRows::quickSelectionLevel(name)) selectLevel(n);
        }
    }
}

// Numbers outside 1 to kLevels are ignored. The grid stays open, so the player can try one level
// after another.
void ScoresCamera::selectLevel(int level) {
    if (level < 1 || level > kLevels) return;
    levelSelected = level;
    showLevel();
}

// The order matters: updateLevelName writes the levelName that both requests read. The requests go
// out before the preview is built, and the old rows stay on the screen until the replies come.
void ScoresCamera::showLevel() {
    updateLevelName();
    getScores(levelName);
    getBestPlayerScore(levelName, playerName);
    readLevel2();
    updateButtons();
}

void ScoresCamera::updateLevelName() {
    // Level 7 gives "007"; getScores and getBestPlayerScore turn the text back into a number with
    // std::stoi, which reads it as decimal, leading zeros and all.
    levelName = Protocol::levelCode(levelSelected);
    setText(infoText, "Track " + levelName);
}

void ScoresCamera::readLevel2() {
    const PreviewFrame frame =
        LevelBuilder::buildPreview(gameObject().scene(), levelSelected, PreviewKind::Leaderboard);
    // With no pieces the camera keeps the distance and height it had. Otherwise they have floors
    // of 6 and 2, so a very small track is not viewed from too close: a frame at distance 4 is
    // seen from 6.
    if (frame.pieces == 0) return;
    distanceFromTarget = std::max(frame.distanceFromTarget, 6.0f);
    heightAboveGround = std::max(frame.heightAboveGround, 2.0f);
}

void ScoresCamera::updateButtons() {
    // Both arrows vanish while the grid is open; otherwise each is shown only where a level lies
    // that way: at level 1 just the next one, at kLevels just the previous one.
    if (prevButton) prevButton->setActive(!quickSelectionOn && levelSelected > 1);
    if (nextButton) nextButton->setActive(!quickSelectionOn && levelSelected < kLevels);
}

// Paging.

void ScoresCamera::nextLevel() { step(+1); }
void ScoresCamera::prevLevel() { step(-1); }

bool ScoresCamera::canStep(int dir) const { return dir > 0 ? levelSelected < kLevels : levelSelected > 1; }

namespace {
bool held(int key) {
    // Key 0 stands for the pointer: the hold then lasts while the mouse button or a touch is down.
    return key != 0 ? Input::getKey(key) : Input::getMouseButton(0) || Input::touchCount() > 0;
}
}  // namespace

// One level on, then, while the key or pointer that did it stays down, more
// and more quickly; a new step ends the repeat of the one before.
void ScoresCamera::step(int dir, int key) {
    if (!canStep(dir)) return;
    levelSelected += dir;
    showLevel();
    // The first repeat waits 0.7, longer than the ones after it, so a short tap moves one level
    // only.
    buttonDelay = 0.7f;
    // The callback keeps the number given here; a later step raises repeatGeneration_, so a repeat
    // still waiting finds a different number and does nothing. Without this, two chains could page
    // at once.
    const int gen = ++repeatGeneration_;
    invoke(0.7f, [this, gen, dir, key] {
        if (gen == repeatGeneration_) stepRepeat(dir, key);
    });
}

void ScoresCamera::stepRepeat(int dir, int key) {
    // Checked when the delay is over, not during it: a released key, or the first or last level
    // reached, ends the chain because no further call is planned.
    if (!held(key) || !canStep(dir)) return;
    levelSelected += dir;
    showLevel();
    // The waits shrink by 0.05 a step, 0.7, 0.65, 0.6 and so on, until the delay is no longer
    // above 0.1.
    if (buttonDelay > 0.1f) buttonDelay -= 0.05f;
    const int gen = repeatGeneration_;
    invoke(buttonDelay, [this, gen, dir, key] {
        if (gen == repeatGeneration_) stepRepeat(dir, key);
    });
}

// The quick selection and the board switch.

void ScoresCamera::placeQuickSelection() {
    if (!quickSelection) return;
    if (RectTransform* rt = quickSelection->getComponent<RectTransform>()) {
        // The panel is moved in y, not switched off, so its buttons still exist while it is
        // closed; quickSelectionOn and the focus switch in doOnOffList keep them out of use.
        const Vec2 p = rt->anchoredPosition();
        rt->setAnchoredPosition(Vec2(p.x, quickSelectionOn ? quickOpenY : quickClosedY));
    }
}

void ScoresCamera::doOnOffList() {
    quickSelectionOn = !quickSelectionOn;
    placeQuickSelection();
    updateButtons();
    // Closed, the grid takes its focus with it: Enter cannot press a level
    // button no longer shown.
    if (KeyFocus* k = keys.get()) k->setEnabled(!quickSelectionOn);
    if (KeyFocus* q = quickKeys.get()) q->setEnabled(quickSelectionOn);
}

void ScoresCamera::doToggleArtifact() {
    artifactScores = !artifactScores;
    if (artifactToggle) artifactToggle->setAlpha(artifactScores ? 1.0f : 0.2f);
    if (boardTitle)
        boardTitle->setText(artifactScores ? TavoLocalize::get(TextCode::ArtifactRuns)
                                           : TavoLocalize::get(TextCode::BestTimes));
    // The level is the same, so the preview is left and only the two requests are sent again;
    // their new numbers put replies still under way for the other board out of date.
    getScores(levelName);
    getBestPlayerScore(levelName, playerName);
}

void ScoresCamera::doBack() { loadScene("Title"); }
void ScoresCamera::doRichest() { loadScene("Richest"); }

// The list.

void ScoresCamera::getScores(const std::string& lvlName) {
    setText(netError, "");
    // Raised before sending, so replies to earlier list requests, and emblem replies for their
    // rows, no longer match.
    const int gen = ++listGeneration_;
    const int level = std::stoi(lvlName);
    // The board is noted at sending and stored with the rows only on success, so after a failure
    // listBoard_ still names the board whose rows are shown.
    const int board = boardKey();
    startTask(
        ServerRequests::getScores(level, mode(), [this, gen, board](const Reply<ServerRequests::Rows>& r) {
            if (gen != listGeneration_) return;  // the player has moved on
            if (!r.ok()) {
                if (r.failed()) Log::warning("getScores failed: " + r.error);
                setText(netError, kNoConnection);
                return;
            }
            listBoard_ = board;
            fillRows(r.value);
        }));
}

void ScoresCamera::fillRows(const ServerRequests::Rows& rows) {
    // Clears the old list first: places beyond the end of the reply, or whose row did not parse,
    // then show "-".
    hiScores.fill(playerScore{});
    for (size_t i = 0; i < rows.size() && i < hiScores.size(); ++i) {
        if (!rows[i]) continue;  // a record of the wrong shape keeps its placeholder
        const Protocol::ScoreRow& row = *rows[i];
        playerScore& p = hiScores[i];
        p.name = row.nickname;
        p.timeVal = row.time;
        p.moves = row.moves;
        p.artifact = row.artifact;
        p.abilityA = row.abilityA;
        p.abilityB = row.abilityB;
        p.marble = row.marble;
    }
    // showRows writes the position labels that showOwnPosition reads at the end, so it must run
    // first.
    showRows();
    updateScoreIcons();
    if (emptyNote) {
        const bool empty =
            std::all_of(hiScores.begin(), hiScores.end(), [](const playerScore& p) { return p.name == "-"; });
        emptyNote->setText(empty ? TavoLocalize::get(TextCode::NoScoresYet) : "");
    }
    showOwnPosition();
}

void ScoresCamera::showRows() {
    std::vector<double> times;
    for (const playerScore& p : hiScores) times.push_back(p.timeVal);
    // Ranks come from the times of all ten slots, placeholders included; a placeholder's rank is
    // worked out but not shown, as its row gets "-".
    const std::vector<int> ranks = BoardRows::denseRanks(times);
    for (int i = 0; i < kRows; ++i) {
        const playerScore& p = hiScores[i];
        setText(hsPlayerNickname[i], p.name);
        if (p.name != "-") {
            updateTimeString2(p.timeVal, hsPlayerTime[i].get());
            setText(hsPlayerMoves[i], std::to_string(p.moves));
            setText(hsPlayerPositions[i], std::to_string(ranks[i]) + ".");
        } else {
            setText(hsPlayerTime[i], "-");
            setText(hsPlayerMoves[i], "-");
            setText(hsPlayerPositions[i], "-");
        }
    }
}

void ScoresCamera::updateScoreIcons() {
    for (int i = 0; i < kRows; ++i) {
        const playerScore& p = hiScores[i];
        const bool icons = BoardRows::hasIcons(p.name);
        showIcon(hsPlayerMarble[i].get(), ResourceCatalog::marbleScreenshot(p.marble), icons && p.marble >= 0,
                 col1, col0);
        showIcon(hsPlayerAbilityA[i].get(), ResourceCatalog::ability(p.abilityA), icons && p.abilityA >= 0,
                 col1, col0);
        showIcon(hsPlayerAbilityB[i].get(), ResourceCatalog::ability(p.abilityB), icons && p.abilityB >= 0,
                 col1, col0);
    }
    for (int i = 0; i < kRows; ++i) getPlayerEmblem(i);
}

void ScoresCamera::setEmblem(Image* img, int emblem) {
    if (!img) return;
    if (emblem >= 0) {
        img->setTexture(Resources::loadTexture(ResourceCatalog::emblem(emblem)));
        img->setColor(col1);
        img->setEnabled(true);
    } else {
        img->setEnabled(false);
        img->setColor(col0);
    }
}

// Nothing means no answer is stored for the name; a stored -1 means it was asked and has no
// emblem. Callers must keep the two apart, or names without an emblem would be requested again.
std::optional<int> ScoresCamera::knownEmblem(const std::string& nick) const {
    const auto it = emblems_.find(nick);
    if (it == emblems_.end()) return std::nullopt;
    return it->second;
}

void ScoresCamera::getPlayerEmblem(int playerIx) {
    if (playerIx < 0 || playerIx >= kRows) return;
    Image* img = hsPlayerEmblem[playerIx].get();
    const std::string nick = hiScores[playerIx].name;
    if (!BoardRows::hasIcons(nick)) {
        setEmblem(img, -1);
        return;
    }
    // Each name is asked once a visit: paging back and forth asks nothing new.
    if (const auto known = knownEmblem(nick)) {
        setEmblem(img, *known);
        return;
    }
    setEmblem(img, -1);  // until the reply comes
    // Takes the current list number without raising it: the emblems belong to the list just shown,
    // and the requests for its rows share its number.
    const int gen = listGeneration_;
    startTask(ServerRequests::getPlayerEmblem(
        nick, ServerRequests::Base::Primary, [this, gen, playerIx, nick](const Reply<int>& r) {
            // The result is stored before the number is checked, so a reply for a list the player
            // has left still saves a later request. A reply that is neither ok nor "not found"
            // stores nothing, and the name is asked again next time.
            if (r.ok()) emblems_[nick] = r.value;
            if (r.status == ReplyStatus::NotFound) emblems_[nick] = -1;
            if (gen != listGeneration_) return;
            if (r.failed()) {
                Log::warning("getPlayerEmblem failed: " + r.error);
                setText(netError, kNoConnection);
            }
            // The image is fetched again through its reference, not kept as a pointer while the
            // request runs.
            setEmblem(hsPlayerEmblem[playerIx].get(), r.ok() ? r.value : -1);
        }));
}

// The player's own entry.

void ScoresCamera::showOwnEntryMissing() {
    setText(hsPersonalPosition, "-");
    setText(hsPersonalTime, "-");
    setText(hsPersonalMoves, "-");
    setText(hsPersonalNickname, playerName);
    playerHighScoresPosition = "-";
    playerHighScoresTime = 0;
    // Sets just the indices; updateBestPlayerScoreIcons must follow to hide the pictures.
    hsPersonalAbilityA = hsPersonalAbilityB = hsPersonalMarble = -1;
}

// The own position as the server counts it, unless the player's run is in the
// list shown: then the list's position, so one run never shows two numbers.
void ScoresCamera::showOwnPosition() {
    // own_ is empty until an entry has arrived, and again after a reply without one; the label is
    // then left as showOwnEntryMissing wrote it.
    if (!own_) return;
    // Counted from 0 and shown from 1: a position of 4 becomes "5.".
    std::string text = std::to_string(own_->position + 1) + ".";
    // A list kept from another level or board (its request failed) says nothing here.
    if (listBoard_ == ownBoard_)
        for (int i = 0; i < kRows; ++i)
            if (hiScores[i].name != "-" && hiScores[i].name == playerName && hsPlayerPositions[i])
                text = hsPlayerPositions[i]->text();
    playerHighScoresPosition = text;
    setText(hsPersonalPosition, text);
}

void ScoresCamera::getBestPlayerScore(const std::string& lvlName, const std::string& player) {
    setText(netError, "");
    // Separate from the list's counter, as the two requests finish independently and one must not
    // cancel the other.
    const int gen = ++ownGeneration_;
    const int level = std::stoi(lvlName);
    const int board = boardKey();
    startTask(ServerRequests::getBestPlayerScore(level, player, mode(), ServerRequests::Base::Primary,
                                                 [this, gen, board](const Reply<Protocol::BestRun>& r) {
                                                     if (gen != ownGeneration_) return;
                                                     // Clears the old entry before the outcome is looked
                                                     // at, so showOwnPosition cannot bring back a
                                                     // position from another board when the list arrives
                                                     // later.
                                                     own_.reset();
                                                     ownBoard_ = board;
                                                     if (!r.ok()) {
                                                         if (r.failed()) {
                                                             Log::warning("getBestPlayerScore failed: " +
                                                                          r.error);
                                                             setText(netError, kNoConnection);
                                                         }
                                                         showOwnEntryMissing();
                                                         updateBestPlayerScoreIcons();
                                                         return;
                                                     }
                                                     own_ = r.value;
                                                     setText(hsPersonalNickname, playerName);
                                                     // Needs own_ and ownBoard_ set above: it compares
                                                     // the board with the list's to choose the number.
                                                     showOwnPosition();
                                                     playerHighScoresTime = r.value.time;
                                                     updateTimeString2(r.value.time, hsPersonalTime.get());
                                                     setText(hsPersonalMoves, std::to_string(r.value.moves));
                                                     hsPersonalAbilityA = r.value.abilityA;
                                                     hsPersonalAbilityB = r.value.abilityB;
                                                     hsPersonalMarble = r.value.marble;
                                                     updateBestPlayerScoreIcons();
                                                 }));
}

void ScoresCamera::updateBestPlayerScoreIcons() {
    showIcon(hsPersonalAbilityAImage.get(), ResourceCatalog::ability(hsPersonalAbilityA),
             hsPersonalAbilityA != -1, col1, col0);
    showIcon(hsPersonalAbilityBImage.get(), ResourceCatalog::ability(hsPersonalAbilityB),
             hsPersonalAbilityB != -1, col1, col0);
    showIcon(hsPersonalMarbleImage.get(), ResourceCatalog::marbleScreenshot(hsPersonalMarble),
             hsPersonalMarble >= 0, col1, col0);
    getBestPlayerEmblem();
}

// Runs in up to two passes. With the emblem unknown it sends a request; the reply stores the
// emblem and calls the method again, which now finds it and draws it. A failure or "not found"
// stores nothing and returns, so the second pass happens only with an answer in emblems_.
void ScoresCamera::getBestPlayerEmblem() {
    PreferenceStore& prefs = PreferenceStore::shared();
    // The nickname is read from the "PlayerName" preference here, not from playerName.
    const std::string nick = prefs.hasKey("PlayerName") ? prefs.getString("PlayerName") : std::string();
    if (!BoardRows::hasIcons(nick)) return;
    if (const auto known = knownEmblem(nick)) {
        if (Image* img = hsPersonalEmblemImage.get()) {
            if (*known >= 0) {
                img->setTexture(Resources::loadTexture(ResourceCatalog::emblem(*known)));
                img->setColor(col1);
            } else {
                img->setColor(col0);
            }
        }
        return;
    }
    startTask(ServerRequests::getPlayerEmblem(nick, ServerRequests::Base::Primary,
                                              [this, nick](const Reply<int>& r) {
                                                  if (r.failed()) {
                                                      Log::warning("getBestPlayerEmblem failed: " + r.error);
                                                      setText(netError, kNoConnection);
                                                      return;
                                                  }
                                                  if (!r.ok()) return;  // "not found": as it was
                                                  emblems_[nick] = r.value;
                                                  getBestPlayerEmblem();
                                              }));
}

void ScoresCamera::updateTimeString2(double timeVal, Text* timerStr) {
    if (timerStr) timerStr->setText(BoardRows::timeText(timeVal));
}

// The scene.

namespace {
// A caption that is not a localised text: the button leaves it alone.
void literalCaption(GUIButton* b, const std::string& text) {
    // The text is taken before the button's reference is cleared; the button then no longer holds
    // the label, and the caption stays as set.
    Text* t = b->textObject.get();
    b->textObject = ObjectRef<Text>();
    if (t) t->setText(text);
}
}  // namespace

void buildScoresScene(Scene& s) {
    using namespace UiKit;
    const bool touch = Input::touchDevice();
    GameObject* cam = s.createObject("Main Camera");
    cam->setTag("MainCamera");
    Camera* camera = cam->addComponent<Camera>();
    camera->setFieldOfView(50);
    camera->setFarClipPlane(4000);
    cam->addComponent<Backdrop>(Backdrop::Look{});
    cam->setPosition(Vec3(0, 12, -30));
    auto* c = cam->addComponent<ScoresCamera>();
    c->headingAngle = 0.8f;
    c->orbitingAngleDelta = 0.0015f;
    c->camMotionSpeed = 12;

    // What stays while the preview is rebuilt is tagged "Static".
    addMenuSun(s, Color(0.3f, 0.32f, 0.4f, 1));
    GameObject* center = s.createObject("Center");
    c->target = center;

    Root ui = makeRoot(s);
    const float row = rowHeight();
    const float listRow = touch ? 40.0f : 38.0f;
    const float iconSize = listRow - 8;

    // The level's title between the paging arrows, the board switch beside it.
    c->infoText = label(ui.safe, "infoText", Place{{0.5f, 1}, {0.5f, 1}, {0, -18}, {250, 54}}, "Track 001",
                        38, TextAnchor::MiddleCenter, Palette::text);
    GUIButton* prev = button(ui.safe, "prevButton", Place{{0.5f, 1}, {1, 1}, {-130, -18}, {row * 1.3f, row}},
                             TextCode::Previous, Style::Normal, [c](int) { c->prevLevel(); });
    literalCaption(prev, "<");
    GUIButton* next = button(ui.safe, "nextButton", Place{{0.5f, 1}, {0, 1}, {130, -18}, {row * 1.3f, row}},
                             TextCode::Next, Style::Normal, [c](int) { c->nextLevel(); });
    literalCaption(next, ">");
    c->prevButton = &prev->gameObject();
    c->nextButton = &next->gameObject();

    GUIButton* levels = button(ui.safe, "QuickSelectionButton", Place{{0, 1}, {0, 1}, {30, -18}, {220, row}},
                               TextCode::Tracks, Style::Normal, [c](int) { c->doOnOffList(); });
    // The switch: the artifact's picture, faint while the time board is shown.
    const float toggleWidth = 210;
    GUIButton* toggleButton =
        button(ui.safe, "ArtifactToggle", Place{{1, 1}, {1, 1}, {-30, -18}, {toggleWidth, row}},
               TextCode::ArtifactRuns, Style::Quiet, [c](int) { c->doToggleArtifact(); });
    if (Text* t = toggleButton->textObject.get()) {
        RectTransform* rt = t->gameObject().getComponent<RectTransform>();
        rt->place(Vec2(0, 0.5f), Vec2(0, 0.5f), Vec2(row, 0), Vec2(toggleWidth - row - 8, row - 8));
        t->setAlignment(TextAnchor::MiddleLeft);
    }
    Image* toggle = icon(&toggleButton->gameObject(), "ArtifactPicture",
                         Place{{0, 0.5f}, {0, 0.5f}, {8, 0}, {row - 14, row - 14}},
                         Resources::loadTexture(TextureNames::artifact));
    toggle->setRaycastTarget(false);
    c->artifactToggle = toggle;

    // The board: columns, ten rows and the player's own row.
    const float width = 900;
    // Header, ten rows and the own row: 36 + 380 + 64 = 480 with a row of 38, and the board is 20
    // taller, 500.
    const float top = 36 + 10 * listRow + 64;
    Image* board =
        panel(ui.safe, "Board", Place{{0.5f, 1}, {0.5f, 1}, {0, -18 - row - 14}, {width, top + 20}},
              Color(0.03f, 0.05f, 0.11f, 0.62f));
    GameObject* b = &board->gameObject();
    struct Col {
        float x, w;
    };
    // Offsets and widths within the board. The last three columns step by an icon and a gap of 8:
    // with a row of 38 the icons are 30 wide and start at 704, 742 and 780.
    const Col rank{18, 70}, emb{92, iconSize}, nick{134, 300}, time{444, 150}, moves{604, 90},
        mar{704, iconSize}, abA{704 + iconSize + 8, iconSize}, abB{704 + 2 * (iconSize + 8), iconSize};
    const auto cell = [&](const std::string& name, Col col, float y, const std::string& text, int size,
                          TextAnchor align, Color colour) {
        return label(b, name, Place{{0, 1}, {0, 1}, {col.x, y}, {col.w, listRow}}, text, size, align, colour);
    };
    const auto headerCell = [&](const std::string& name, Col col, int code, TextAnchor align) {
        localLabel(b, name, Place{{0, 1}, {0, 1}, {col.x, -8}, {col.w, 30}}, code, 17, align, Palette::dim);
    };
    headerCell("RankHeader", rank, TextCode::Position, TextAnchor::MiddleLeft);
    headerCell("PlayerHeader", nick, TextCode::Player, TextAnchor::MiddleLeft);
    headerCell("TimeHeader", time, TextCode::TimeLabel, TextAnchor::MiddleRight);
    headerCell("MovesHeader", moves, TextCode::Moves, TextAnchor::MiddleRight);
    c->boardTitle = label(b, "boardTitle", Place{{1, 1}, {1, 1}, {-18, -8}, {200, 30}}, "", 17,
                          TextAnchor::MiddleRight, Palette::gold);
    const auto iconCell = [&](const std::string& name, Col col, float y) {
        // The icon is 8 smaller than the row, so 4 down centres it. It starts transparent, since
        // it has no texture until showIcon or setEmblem gives it one.
        Image* im =
            UiKit::icon(b, name, Place{{0, 1}, {0, 1}, {col.x, y - 4}, {iconSize, iconSize}}, nullptr);
        im->setColor(Color(0, 0, 0, 0));
        im->setRaycastTarget(false);
        return im;
    };
    for (int i = 0; i < ScoresCamera::kRows; ++i) {
        const float y = -40 - i * listRow;
        if (i % 2 == 0)
            panel(b, "RowBand" + std::to_string(i + 1),
                  Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {width - 20, listRow}}, Color(1, 1, 1, 0.04f))
                ->setRaycastTarget(false);
        const std::string n = std::to_string(i + 1);
        c->hsPlayerPositions[i] =
            cell("hsPlayerPositions" + n, rank, y, "-", 22, TextAnchor::MiddleLeft, Palette::accent);
        c->hsPlayerEmblem[i] = iconCell("hsPlayerEmblem" + n, emb, y);
        c->hsPlayerNickname[i] =
            cell("hsPlayerNickname" + n, nick, y, "-", 22, TextAnchor::MiddleLeft, Palette::text);
        c->hsPlayerTime[i] =
            cell("hsPlayerTime" + n, time, y, "-", 22, TextAnchor::MiddleRight, Palette::text);
        c->hsPlayerMoves[i] =
            cell("hsPlayerMoves" + n, moves, y, "-", 22, TextAnchor::MiddleRight, Palette::text);
        c->hsPlayerMarble[i] = iconCell("hsPlayerMarble" + n, mar, y);
        c->hsPlayerAbilityA[i] = iconCell("hsPlayerAbilityA" + n, abA, y);
        c->hsPlayerAbilityB[i] = iconCell("hsPlayerAbilityB" + n, abB, y);
    }
    c->emptyNote = label(b, "emptyNote", Place{{0.5f, 1}, {0.5f, 1}, {0, -40 - 4.5f * listRow}, {600, 40}},
                         "", 24, TextAnchor::MiddleCenter, Palette::gold);
    // The player's own row, set apart under the list.
    const float ownY = -40 - 10 * listRow - 14;
    // The band starts 4 above the row and is 8 taller: with a row of 38, ownY is -434 and the band
    // runs from -430 to -476, inside the 500 of the board.
    panel(b, "OwnRow", Place{{0.5f, 1}, {0.5f, 1}, {0, ownY + 4}, {width - 20, listRow + 8}},
          Color(0.35f, 0.85f, 1.0f, 0.16f))
        ->setRaycastTarget(false);
    c->hsPersonalPosition =
        cell("hsPersonalPosition", rank, ownY, "-", 22, TextAnchor::MiddleLeft, Palette::gold);
    c->hsPersonalEmblemImage = iconCell("hsPersonalEmblemImage", emb, ownY);
    c->hsPersonalNickname =
        cell("hsPersonalNickname", nick, ownY, "", 22, TextAnchor::MiddleLeft, Palette::gold);
    c->hsPersonalTime = cell("hsPersonalTime", time, ownY, "-", 22, TextAnchor::MiddleRight, Palette::gold);
    c->hsPersonalMoves =
        cell("hsPersonalMoves", moves, ownY, "-", 22, TextAnchor::MiddleRight, Palette::gold);
    c->hsPersonalMarbleImage = iconCell("hsPersonalMarbleImage", mar, ownY);
    c->hsPersonalAbilityAImage = iconCell("hsPersonalAbilityAImage", abA, ownY);
    c->hsPersonalAbilityBImage = iconCell("hsPersonalAbilityBImage", abB, ownY);

    // Under the board: the network line, Back and the richest players.
    c->netError = label(ui.safe, "netError", Place{{0.5f, 0}, {0.5f, 0}, {0, 22}, {360, 40}}, "", 20,
                        TextAnchor::MiddleCenter, Palette::warning);
    GUIButton* back = button(ui.safe, "BackButton", Place{{0, 0}, {0, 0}, {30, 16}, {220, row}},
                             TextCode::Back, Style::Normal, [c](int) { c->doBack(); });
    GUIButton* richest = button(ui.safe, "RichestButton", Place{{1, 0}, {1, 0}, {-30, 16}, {260, row}},
                                TextCode::RichestPlayers, Style::Primary, [c](int) { c->doRichest(); });

    // The quick selection: all 100 levels, over everything while open.
    Root over = makeRoot(s, 5);
    over.canvas->setName("QuickSelectionCanvas");
    const float cellW = touch ? 84 : 76, cellH = touch ? 54 : 46, gap = 6;
    // Ten by ten cells with nine gaps and a margin of 18 on each side: 760 + 54 + 36 = 850 wide
    // and 550 high, or 930 by 630 on a touch device.
    const Vec2 gridSize(10 * cellW + 9 * gap + 36, 10 * cellH + 9 * gap + 36);
    Image* quick = panel(over.safe, "quickSelection", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -1300}, gridSize},
                         Palette::glassLight);
    auto* quickKeys = quick->gameObject().addComponent<KeyFocus>();
    quickKeys->setEnabled(false);
    c->quickKeys = quickKeys;
    for (int n = 1; n <= ScoresCamera::kLevels; ++n) {
        // Row and column count from 0: level 57 gives row 5 and column 6, placed at x 18 + 6 * 82
        // = 510 and y -18 - 5 * 52 = -278 with the smaller cells.
        const int r = (n - 1) / 10, k = (n - 1) % 10;
        GUIButton* lb =
            button(&quick->gameObject(), "S" + std::to_string(n),
                   Place{{0, 1}, {0, 1}, {18 + k * (cellW + gap), -18 - r * (cellH + gap)}, {cellW, cellH}},
                   -1, Style::Normal, [c, n](int) {
                       // A pointer selects at its press; this is the keys' Enter.
                       if (c->levelSelected != n) c->selectLevel(n);
                   });
        literalCaption(lb, Protocol::levelCode(n));
        lb->buttonType = 3;
        lb->normalCol = Color(1, 1, 1, 0.85f);
        quickKeys->add(lb, r, k);
    }
    c->quickSelection = &quick->gameObject();
    // The panel starts lower than the screen; open, it sits over the board.
    c->quickOpenY = 0;

    // Tab: the paging arrows and the level list first, then the switch, the
    // richest players and Back. The arrow keys page, the list closed.
    auto* keys = ui.safe->addComponent<KeyFocus>();
    c->keys = keys;
    for (GUIButton* k : {prev, next, levels, toggleButton, richest, back}) keys->add(k);
    keys->arrowsMove = false;
    // The key is passed on so that the repeat watches that arrow and not the pointer; dx below 0
    // pages back. While the grid is open the arrows do not page.
    keys->onEdge = [c](int dx, int) {
        if (c->quickSelectionOn) return;
        if (dx != 0) c->step(dx, dx < 0 ? Key::Left : Key::Right);
    };

    // Runs last so that the roots made above are all covered; the camera is left out and keeps its
    // "MainCamera" tag. The preview is built later, by readLevel2, so its pieces are not tagged
    // here.
    for (GameObject* root : s.rootObjects())
        if (root != cam) root->setTag("Static");
}
