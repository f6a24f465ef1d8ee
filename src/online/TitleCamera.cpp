/*
 * Runs the title menu: it loads the stored progress and settings, finds out who plays, and asks
 * the server for the account record, the news and the daily challenge. The replies arrive later
 * through callbacks, which update the labels and set `state`; fixedUpdate acts on it. State 1
 * means a record is to be fetched, 2 that it is awaited, 3 that the marble and ability models are
 * to be refreshed, 4 that this is done, and 0 that nothing is due. Most menu actions do nothing
 * while networkDown() holds. buildTitleScene creates the objects and links them to the component
 * before any of this can show.
 */
#include "online/TitleCamera.h"

#include <random>

#include "frontend/AlertDialog.h"
#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/KeyHabits.h"
#include "frontend/MarbleLook.h"
#include "frontend/MenuStage.h"
#include "frontend/TextScrollBox.h"
#include "frontend/UiKit.h"
#include "online/AccountSync.h"
#include "online/ServerRequests.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/PreferenceStore.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/LevelData.h"
#include "progress/MarbleCollection.h"
#include "progress/Notifications.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {
// A short name for the one shared store, which holds the DefaultName and PlayerName keys used
// below.
PreferenceStore& prefs() { return PreferenceStore::shared(); }
}  // namespace

// The leading :: picks the free function of the same name; without it this member would call
// itself without end.
void TitleCamera::setAsCurrency(Text* txt, long long val) { ::setAsCurrency(txt, val); }

// The game server is the network the title needs: a server that does not
// answer at all (even on this machine) counts as no network.
bool TitleCamera::networkDown() const {
    // Either sign is enough: the device reports no network, or the last failed request failed at
    // the network level. The second lets a request change the answer, which is why update sends
    // one as a probe.
    return !Reachability::networkReachable() || HttpClient::lastFailureWasNetwork();
}

// Reads GameGlobals::playerName, so the name has to be set before this is called.
void TitleCamera::greet() {
    if (nickNameText)
        nickNameText->setText(TavoLocalize::get(TextCode::Greeting) + " " + GameGlobals::playerName + "!");
}

void TitleCamera::showBalance() { setAsCurrency(playerCashText.get(), GameGlobals::playerCash); }

// Loads the collections, globals and settings before it uses any of them, then takes one of
// several paths by the names stored on the device. When startMenu returns false, none of it runs.
void TitleCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    if (versionText) versionText->setText(std::string(Device::version()));
    Screen::setSleepAllowed(false);

    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    GameGlobals::init();
    Notifications::init();
    LevelData::init();
    GameSettings::loadSettings();
    GameSettings::adjustSettings(getComponent<Camera>());

    // The challenge button starts hidden and is turned on only by checkChallengeOpen's reply, so a
    // slow or failed request leaves it hidden.
    if (challengeOpenButton) challengeOpenButton->setActive(false);
    if (challengeOpenButtonText) challengeOpenButtonText->setEnabled(false);
    if (playerCashText) playerCashText->setText("");
    state = 0;
    // The news is fetched for every player, with or without an account. Its panel is hidden below
    // until a message that is not empty arrives.
    getHQMessage();
    if (HQPanel) HQPanel->setActive(false);
    if (AccountText) AccountText->setEnabled(true);
    if (AccountImage) AccountImage->setEnabled(true);

    // DefaultName is written when the server has given this device a nickname, so its absence
    // means a first start and leads to createDefaultUser.
    if (prefs().hasKey("DefaultName")) {
        if (prefs().hasKey("PlayerName"))
            GameGlobals::playerName = prefs().getString("PlayerName");
        else
            GameGlobals::loggedIn = false;
        // A player already logged in is greeted at once with the name and balance in memory, while
        // the fresh record is on its way. State 3 shows the present marble and abilities now; the
        // reply sets it again to show the new ones.
        if (GameGlobals::loggedIn) {
            getAccountDataExtended(GameGlobals::playerName);
            greet();
            showBalance();
            state = 3;
        } else if (prefs().hasKey("PlayerName")) {
            GameGlobals::playerName = prefs().getString("PlayerName");
            if (!GameGlobals::playerName.empty()) {
                greet();
                // The name is known but the player is not logged in: state 1 leaves the fetch to
                // the next fixedUpdate.
                state = 1;
            } else {
                if (nickNameText) nickNameText->setText(TavoLocalize::get(339));
                state = 3;
            }
        } else {
            if (nickNameText) nickNameText->setText(TavoLocalize::get(339));
            state = 3;
        }
        // With a stored DefaultName the hints and challenge requests start here. On a first start
        // they wait for createDefaultUser's reply, because checkChallengeOpen sends the player's
        // name and there is none yet.
        handleHints();
        startChallengeRequests();
    } else {
        createDefaultUser();
        state = 3;
    }
    // Comes after all the branches so that the network notice replaces whatever greeting they
    // wrote.
    if (networkDown() && nickNameText) nickNameText->setText(TavoLocalize::get(349));
    Screen::setCursorVisible(true);
}

// Toggles the hint when more than ten seconds have passed since the last toggle, so a hint is
// shown for about ten seconds and then gone for as long. handleHints resets the clock itself.
void TitleCamera::fixedUpdate() {
    if (Time::time() - hintsTime > 10) handleHints();
    orbitStep();
    // Each state is left as soon as it is handled, so the models are set once and one fetch is
    // sent, not one per fixed step. From state 2 the reply leads to 3 or 0.
    if (state == 3) {
        refreshModels();
        state = 4;
    } else if (state == 1) {
        getAccountDataExtended(GameGlobals::playerName);
        state = 2;
    }
}

void TitleCamera::update() {
    // Without a network the title says so, and asks again now and then, so
    // the buttons come back with the network.
    if (networkDown()) {
        // The text is compared first, so the label is written once and not on each frame.
        if (nickNameText && nickNameText->text() != TavoLocalize::get(349))
            nickNameText->setText(TavoLocalize::get(349));
        // The news request doubles as the probe, sent at most once in five seconds. Setting
        // nextProbe_ before the call keeps the following frames from sending more.
        if (Time::time() >= nextProbe_) {
            nextProbe_ = Time::time() + 5;
            getHQMessage();
        }
    }
    // While a dialog is up, its keys are its own.
    if ((startupAlert && startupAlert->alertOn) || (quitDialog && quitDialog->alertOn)) return;
    // Back is tested before Enter, so when both are pressed in one frame the quit question wins.
    // Without a dialog object the game quits straight away.
    if (backPressed()) {
        // Escape on the title asks first; Escape again (or Cancel) stays.
        if (AlertDialog* d = quitDialog.get())
            d->showAlert(TavoLocalize::get(TextCode::QuitQuestion), TavoLocalize::get(TextCode::QuitNote),
                         nullptr);
        else
            doQuit();
    } else if (enterPressed()) {
        doPlay();  // no button reached with the keys: Enter is Play
    }
}

// Shows the selected marble and the two chosen abilities on the models. It reads GameGlobals, so
// it runs after a record has been applied, by way of state 3.
void TitleCamera::refreshModels() {
    if (marbleModel) marbleModel->setMarbleType(GameGlobals::marbleSelected);
    // Slots 0 to 8 have a material each, and any other value takes entry 9, the one for an empty
    // slot: 3 gives material 3, while -1 and 12 both give 9. The test also keeps the index inside
    // the array.
    const auto pick = [&](int slot) { return abilityMaterials[slot >= 0 && slot < 9 ? slot : 9]; };
    if (abilityAModel) abilityAModel->setSharedMaterial(pick(GameGlobals::abilityA));
    if (abilityBModel) abilityBModel->setSharedMaterial(pick(GameGlobals::abilityB));
}

// Switches between no hint and a random one. The time is noted in both cases, as fixedUpdate
// measures from the last switch.
void TitleCamera::handleHints() {
    if (hintsShown) {
        if (hintsText) hintsText->setText("");
        hintsShown = false;
    } else {
        // Static, so the generator is seeded once and goes on from there in later calls. r runs
        // from 0 to 19 with both ends included, which picks texts 72 to 91. The same hint can come
        // up twice in a row.
        static std::mt19937 rng(std::random_device{}());
        const int r = std::uniform_int_distribution<int>(0, 19)(rng);
        if (hintsText) {
            hintsText->setText(TavoLocalize::get(72 + r));
            hintsText->setColor(Color::white());
        }
        hintsShown = true;
    }
    hintsTime = Time::time();
}

// The two requests run side by side and neither waits for the other, so their replies may come in
// either order. GameGlobals::playerName must be set by now.
void TitleCamera::startChallengeRequests() {
    getChallenge();
    checkChallengeOpen();
}

// Asks the server for a temporary nickname and does the rest of the start-up in the reply, since
// it all needs that name. doPlay calls it too, for a player who is not logged in.
void TitleCamera::createDefaultUser() {
    startTask(ServerRequests::createDefaultUser([this](const Reply<std::string>& r) {
        if (!r.ok()) {
            Log::warning("createDefaultUser failed: " +
                         (r.failed() ? r.error : std::string("unexpected reply")));
            // Three cases: the network notice when the network is down, the transfer's own error
            // text for another failed transfer, and text 366 when an answer came but could not be
            // used.
            if (nickNameText)
                nickNameText->setText(networkDown() ? TavoLocalize::get(349)
                                      : r.failed()  ? r.error
                                                    : TavoLocalize::get(366));
            return;
        }
        defaultUsername = GameGlobals::playerName = r.value;
        // Both keys are written: DefaultName sends the next start down the path for a known
        // device, and PlayerName is the name that path reads. The flush follows at once, before
        // anything else is done with the new name.
        prefs().setString("DefaultName", r.value);
        prefs().setString("PlayerName", r.value);
        prefs().flush();
        getAccountDataExtended(GameGlobals::playerName);
        greet();
        showBalance();
        // Shows the models with the values in memory; the record requested above sets the state
        // again when it arrives.
        state = 3;
        handleHints();
        startChallengeRequests();
        if (startupAlert) startupAlert->showAlert(r.value);
    }));
}

// Fetches the player's record through AccountSync and sorts the outcome three ways: a record, no
// answer from the server, or an answer without a usable record.
void TitleCamera::getAccountDataExtended(const std::string& nick) {
    AccountSync::fetchRecordWhenSettled(*this, nick, [this](const Reply<Protocol::AccountRecord>& r) {
        if (r.ok()) {
            // The record is applied before the balance is drawn, because showBalance reads the
            // global value. State 3 then has the next fixedUpdate refresh the models.
            AccountSync::applyRecord(r.value);
            showBalance();
            state = 3;
        } else if (r.failed()) {
            Log::warning("getAccountDataExtended failed: " + r.error);
            state = 0;
        } else {
            // Reached for NotFound, Refused and Malformed: the server did answer, so the player is
            // asked to log in instead of seeing a network message.
            if (nickNameText) nickNameText->setText("No Tavo account, please login!");
            state = 0;
        }
    });
}

// Sends the selected language with the request, so it belongs after the settings are loaded in
// start. update also calls it to find out whether the network is back.
void TitleCamera::getHQMessage() {
    startTask(
        ServerRequests::getHQMessage(TavoLocalize::languageSelected, [this](const Reply<std::string>& r) {
            if (!r.ok()) {
                Log::warning("getHQMessage failed: " + r.error);
                state = 0;
                return;
            }
            HQMessage = r.value;
            // No message, no empty box.
            if (HQPanel) HQPanel->setActive(!HQMessage.empty());
            // The scrolling box takes the whole message. The plain label is used when there is no
            // box, and then gets the text through TextScrollBox::capped.
            if (TextScrollBox* box = HQBox.get())
                box->setText(HQMessage);
            else if (HQText)
                HQText->setText(TextScrollBox::capped(HQMessage));
        }));
}

// Keeps the reply in ChallengeData, which belongs to no single TitleCamera: the callback captures
// nothing. A failed or malformed reply returns early and leaves the earlier data in place;
// NotFound overwrites it.
void TitleCamera::getChallenge() {
    startTask(ServerRequests::getChallenge([](const Reply<std::string>& r) {
        if (r.ok()) {
            ChallengeData = r.value;
        } else if (r.status == ReplyStatus::NotFound) {
            // The server closed the challenge: an earlier download must not be played.
            ChallengeData = std::string(Protocol::kNoChallenge);
        } else {
            Log::warning("getChallenge failed: " + r.error);
            return;
        }
        Log::info("*****************");
        Log::info(ChallengeData);
        Log::info("*****************");
    }));
}

// Asks whether the challenge is open for this player. The reply can turn the button on but not
// off: a false answer leaves it as start set it, hidden.
void TitleCamera::checkChallengeOpen() {
    startTask(ServerRequests::checkChallengeOpen(GameGlobals::playerName, [this](const Reply<bool>& r) {
        if (!r.ok()) {
            Log::warning("checkChallengeOpen failed: " + r.error);
            return;
        }
        challengeOpen = r.value;
        if (challengeOpen) {
            if (challengeOpenButton) challengeOpenButton->setActive(true);
            if (challengeOpenButtonText) challengeOpenButtonText->setEnabled(true);
        }
    }));
}

// The way into the screens that need an account. SceneFlow::accountNeeded turns the wanted scene
// into the one to load, and without a network the press has no effect.
void TitleCamera::openAccountNeeded(const char* scene) {
    if (networkDown()) return;
    loadScene(SceneFlow::accountNeeded(scene));
}

void TitleCamera::doTracks() { openAccountNeeded("LevelSelection"); }
void TitleCamera::doBase() { openAccountNeeded("Base"); }
void TitleCamera::doScores() { openAccountNeeded("Scores"); }
void TitleCamera::doAccount() { openAccountNeeded("AccountEditing"); }
void TitleCamera::doChallenge() { openAccountNeeded("Challenge"); }

// Opens the first unfinished level according to levelStatus. Without a login the press asks for a
// new account and returns, so no level is opened by that press.
void TitleCamera::doPlay() {
    if (networkDown()) return;
    GameGlobals::calledFromLevelSelection = false;
    if (!GameGlobals::loggedIn) {
        createDefaultUser();
        return;
    }
    loadScene(SceneFlow::firstUnfinishedLevelScene(GameGlobals::levelStatus));
}

void TitleCamera::doQuit() { Device::quit(); }

// ---- the scene ------------------------------------------------------------------

namespace {

// Makes one material for each of the nine ability slots, plus entry 9 for an empty slot.
// refreshModels relies on this order.
std::array<std::shared_ptr<Material>, 10> makeAbilityMaterials() {
    const Color colours[10] = {{1.0f, 0.35f, 0.3f, 1},  {1.0f, 0.65f, 0.2f, 1},  {1.0f, 0.9f, 0.3f, 1},
                               {0.4f, 1.0f, 0.45f, 1},  {0.3f, 0.9f, 1.0f, 1},   {0.35f, 0.5f, 1.0f, 1},
                               {0.7f, 0.4f, 1.0f, 1},   {1.0f, 0.45f, 0.85f, 1}, {0.9f, 0.95f, 1.0f, 1},
                               {0.25f, 0.27f, 0.32f, 1}};
    std::array<std::shared_ptr<Material>, 10> out;
    for (int i = 0; i < 10; ++i) {
        out[i] = Material::create("Ability" + std::to_string(i), colours[i]);
        out[i]->setGlossiness(0.9f);
        // Each face of the model carries the ability's picture, as the shop shows it.
        const std::string picture =
            i < 9 ? "Abilities/Ability0" + std::to_string(i) : "Abilities/AbilityEmpty";
        // The colour is what shows when the picture is missing, so the file is looked up before it
        // is loaded. With a picture the colour becomes white, because a tint would change the
        // picture's own colours.
        if (!Resources::resolve(picture, {".png"}).empty()) {
            out[i]->setMainTexture(Resources::loadTexture(picture));
            out[i]->setColor(Color::white());
        }
        // The glow is 35% of the slot's colour and stays even when a picture is used: slot 0 gets
        // (0.35, 0.1225, 0.105). The empty slot has no glow.
        if (i < 9)
            out[i]->setEmission(Color(colours[i].r * 0.35f, colours[i].g * 0.35f, colours[i].b * 0.35f, 1));
    }
    return out;
}

// The ability models turn slowly beside the marble.
class Turn : public Component {
public:
    float speed = 60;
    // The angle comes straight from the time and not from a sum over frames, so the speed does not
    // depend on the frame rate. At 50 degrees a second a full turn takes 360 / 50 = 7.2 seconds,
    // and a negative speed turns the other way.
    void update() override { gameObject().setLocalEulerAngles(Vec3(20, Time::time() * speed, 45)); }

protected:
};

}  // namespace

// Builds the title's objects from back to front: the stage with its models, the menu column, the
// player and news panels, and last the dialogs on a root of their own. Each object the component
// works with is linked to its field here.
void buildTitleScene(Scene& s) {
    using namespace UiKit;
    MenuStage stage = buildMenuStage(s);
    auto* title = stage.camera->addComponent<TitleCamera>();
    title->target = stage.target;
    title->marbleModel = stage.marble;
    title->distanceFromTarget = 6.5f;
    title->heightAboveGround = 1.6f;
    title->headingAngle = -1.2f;
    title->abilityMaterials = makeAbilityMaterials();
    for (int side = 0; side < 2; ++side) {
        GameObject* m = s.createObject(side == 0 ? "AbilityAModel" : "AbilityBModel", stage.target);
        m->setLocalPosition(Vec3(side == 0 ? -1.25f : 1.25f, 0.9f, 0.3f));
        m->setLocalScale(Vec3(0.42f));
        // Both models start with the material for an empty slot and keep it until refreshModels
        // puts the chosen abilities on them.
        auto* r = m->addComponent<MeshRenderer>(Primitives::box(), title->abilityMaterials[9]);
        m->addComponent<Turn>()->speed = side == 0 ? 50.0f : -50.0f;
        (side == 0 ? title->abilityAModel : title->abilityBModel) = r;
    }

    Root ui = makeRoot(s);
    const float row = rowHeight();
    const float gap = Input::touchDevice() ? 12.0f : 10.0f;

    // The game's name over the menu column.
    label(ui.safe, "GameTitle", Place{{0, 1}, {0, 1}, {44, -26}, {420, 90}}, "MARBLE", 72,
          TextAnchor::MiddleLeft, Palette::text);

    // The height fits the six buttons of the column. With a row of 56 and a gap of 10 it is 6 * 66
    // + 22 = 418; the last button ends at 16 + 6 * 66 - 10 = 402, leaving 16 below it as above the
    // first. A seventh button needs the 6 changed.
    Image* menu =
        panel(ui.safe, "MenuPanel", Place{{0, 0.5f}, {0, 0.5f}, {36, -30}, {320, 6 * (row + gap) + 22}});
    GameObject* col = &menu->gameObject();
    auto* keys = col->addComponent<KeyFocus>();
    keys->upDown = true;
    title->keyMenu = keys;
    float y = -16;
    // Places a button at y, moves y down for the next one and adds it to the key focus, so the
    // order of the calls sets both orders. The outer lambda refers to locals and is for use during
    // the build; the button's callback copies title and fn, as it runs long after.
    const auto menuButton = [&](const char* name, int code, Style style, void (TitleCamera::*fn)()) {
        GUIButton* b = button(col, name, Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {288, row}}, code, style,
                              [title, fn](int) { (title->*fn)(); });
        y -= row + gap;
        keys->add(b);
        return b;
    };
    menuButton("PlayButton", TextCode::Play, Style::Primary, &TitleCamera::doPlay);
    menuButton("TracksButton", TextCode::Tracks, Style::Normal, &TitleCamera::doTracks);
    menuButton("BaseButton", TextCode::Base, Style::Normal, &TitleCamera::doBase);
    menuButton("ScoresButton", TextCode::Scores, Style::Normal, &TitleCamera::doScores);
    GUIButton* account =
        menuButton("AccountButton", TextCode::Account, Style::Normal, &TitleCamera::doAccount);
    // The account button carries its own picture beside the caption.
    title->AccountImage =
        icon(&account->gameObject(), "AccountImage",
             Place{{0, 0.5f}, {0, 0.5f}, {16, 0}, {row * 0.55f, row * 0.55f}}, personIcon());
    title->AccountText = account->textObject.get();
    menuButton("QuitButton", TextCode::Quit, Style::Quiet, &TitleCamera::doQuit);
    // The daily challenge shows under the balance once the server says it is open.
    GUIButton* challenge =
        button(ui.safe, "challengeOpenButton", Place{{1, 1}, {1, 1}, {-30, -146}, {420, row}},
               TextCode::DailyChallenge, Style::Normal, [title](int) { title->doChallenge(); });
    challenge->normalCol = Color(0.55f, 0.3f, 0.85f, 0.95f);
    challenge->hilightCol = Color(0.7f, 0.45f, 1.0f, 1);
    title->challengeOpenButton = &challenge->gameObject();
    title->challengeOpenButtonText = challenge->textObject.get();
    // Added after the six menu buttons, so it comes last in the key focus although it stands on
    // the other side of the screen.
    keys->add(challenge);
    icon(&challenge->gameObject(), "ChallengeIcon",
         Place{{0, 0.5f}, {0, 0.5f}, {14, 0}, {row * 0.6f, row * 0.6f}}, starIcon());

    // Who plays, and the balance.
    Image* player = panel(ui.safe, "PlayerPanel", Place{{1, 1}, {1, 1}, {-30, -26}, {420, 104}});
    title->nickNameText = label(&player->gameObject(), "nickNameText",
                                Place{{0, 1}, {0, 1}, {22, -12}, {380, 40}}, "", 26, TextAnchor::MiddleLeft);
    icon(&player->gameObject(), "CashIcon", Place{{0, 0}, {0, 0}, {20, 12}, {36, 36}}, gemIcon());
    title->playerCashText =
        label(&player->gameObject(), "playerCashText", Place{{0, 0}, {0, 0}, {64, 10}, {330, 40}}, "", 28,
              TextAnchor::MiddleLeft, Palette::accent);

    // The server's message, whole, in a box that scrolls.
    Image* news = panel(ui.safe, "HQPanel", Place{{1, 0}, {1, 0}, {-30, 70}, {420, 300}});
    localLabel(&news->gameObject(), "HQTitle", Place{{0, 1}, {0, 1}, {22, -10}, {376, 36}}, TextCode::News,
               22, TextAnchor::MiddleLeft, Palette::gold);
    Text* hq = label(&news->gameObject(), "HQText", Place{{0, 1}, {0, 1}, {22, -50}, {366, 232}}, "", 18,
                     TextAnchor::UpperLeft, Palette::dim);
    hq->gameObject().getComponent<FitText>()->setEnabled(false);  // it scrolls instead of shrinking
    title->HQText = hq;
    // The box gets its text label here and its thumb further down. With HQBox set, getHQMessage
    // sends the message through it and not to HQText directly.
    auto* box = news->gameObject().addComponent<TextScrollBox>();
    box->view = hq;
    Image* track = panel(&news->gameObject(), "HQScrollTrack",
                         Place{{1, 0.5f}, {1, 0.5f}, {-8, -20}, {6, 232}}, Color(1, 1, 1, 0.08f));
    // The UiKit:: prefix is needed because the local variable `box` hides the helper of that name;
    // the same goes for the two shades below.
    GameObject* thumb =
        UiKit::box(&track->gameObject(), "HQScrollThumb", Place{{1, 1}, {1, 1}, {0, 0}, {6, 0}});
    auto* thumbImg = thumb->addComponent<Image>(roundedTexture());
    thumbImg->setColor(Color(0.35f, 0.85f, 1.0f, 0.7f));
    // Anchors at opposite corners with no extra size make the thumb fill its track to begin with.
    thumb->getComponent<RectTransform>()->setAnchors(Vec2(0, 0), Vec2(1, 1));
    thumb->getComponent<RectTransform>()->setSizeDelta(Vec2(0, 0));
    box->thumb = thumbImg;
    title->HQBox = box;
    title->HQPanel = &news->gameObject();

    // Hints under everything, the version in the corner.
    title->hintsText = label(ui.safe, "hintsText", Place{{0.5f, 0}, {0.5f, 0}, {0, 18}, {760, 44}}, "", 18,
                             TextAnchor::MiddleCenter, Color::white());
    title->versionText = label(ui.safe, "versionText", Place{{1, 0}, {1, 0}, {-30, 20}, {200, 30}}, "", 14,
                               TextAnchor::MiddleRight, Color(1, 1, 1, 0.45f));

    // Dialogs: the new nickname, and the question before quitting.
    Root top = makeRoot(s, 10);
    top.canvas->setName("DialogCanvas");
    {
        // A half-transparent black sheet far larger than the canvas, which dims everything behind
        // the dialog.
        GameObject* shade =
            UiKit::box(top.safe, "StartupShade", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4000, 4000}});
        shade->addComponent<Image>()->setColor(Color(0, 0, 0, 0.55f));
        Image* p = panel(top.safe, "startupAlert", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 300}},
                         Palette::glassLight);
        auto* alert = p->gameObject().addComponent<StartupAlert>();
        alert->AlertObject = shade;
        alert->TitleObject =
            &localLabel(&p->gameObject(), "StartupTitle", Place{{0.5f, 1}, {0.5f, 1}, {0, -18}, {590, 44}},
                        TextCode::TemporaryAccount, 28, TextAnchor::MiddleCenter, Palette::gold)
                 ->gameObject();
        Text* content =
            label(&p->gameObject(), "StartupText", Place{{0.5f, 1}, {0.5f, 1}, {0, -70}, {590, 130}}, "", 22,
                  TextAnchor::UpperCenter);
        alert->TextObject = &content->gameObject();
        alert->AlertContentText = content;
        GUIButton* ok =
            button(&p->gameObject(), "StartupOK", Place{{0.5f, 0}, {0.5f, 0}, {0, 22}, {220, row}},
                   TextCode::OK, Style::Primary, [alert](int) { alert->doAlertOK(); });
        // The OK slot is given the whole panel and not the button, so what the alert does to that
        // object reaches the title, the text and the button together. The quit dialog is linked
        // the same way.
        alert->OKObject = &p->gameObject();
        // The dialog has a key focus of its own, apart from the menu's, which is blocked while the
        // dialog is up.
        p->gameObject().addComponent<KeyFocus>()->add(ok);
        title->startupAlert = alert;
    }
    {
        GameObject* shade =
            UiKit::box(top.safe, "QuitShade", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4000, 4000}});
        shade->addComponent<Image>()->setColor(Color(0, 0, 0, 0.55f));
        Image* p = panel(top.safe, "quitDialog", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 250}},
                         Palette::glassLight);
        auto* dlg = p->gameObject().addComponent<AlertDialog>();
        dlg->AlertObject = shade;
        Text* t = label(&p->gameObject(), "QuitTitle", Place{{0.5f, 1}, {0.5f, 1}, {0, -20}, {510, 44}}, "",
                        30, TextAnchor::MiddleCenter, Palette::gold);
        Text* c = label(&p->gameObject(), "QuitText", Place{{0.5f, 1}, {0.5f, 1}, {0, -72}, {510, 70}}, "",
                        20, TextAnchor::UpperCenter);
        dlg->TitleObject = &t->gameObject();
        dlg->TextObject = &c->gameObject();
        dlg->AlertTitleText = t;
        dlg->AlertContentText = c;
        GUIButton* quit = button(&p->gameObject(), "QuitOK", Place{{0.5f, 0}, {1, 0}, {-10, 22}, {200, row}},
                                 TextCode::Quit, Style::Danger, [dlg](int) { dlg->doAlertOK(); });
        GUIButton* stay =
            button(&p->gameObject(), "QuitCancel", Place{{0.5f, 0}, {0, 0}, {10, 22}, {200, row}},
                   TextCode::Cancel, Style::Normal, [dlg](int) { dlg->doAlertCancel(); });
        auto* dialogKeys = p->gameObject().addComponent<KeyFocus>();
        dialogKeys->add(quit);
        dialogKeys->add(stay);
        dlg->OKObject = &p->gameObject();
        // Answer 1 quits the game; for any other answer this callback does nothing, and the player
        // stays on the title.
        dlg->alertCallback = [](int answer) {
            if (answer == 1) Device::quit();
        };
        title->quitDialog = dlg;
    }
    // Asked anew at each use, so the menu column ignores the keys exactly while a dialog is up. It
    // is the same test as in update; a further dialog has to be added in both places.
    keys->blocked = [title] {
        return (title->startupAlert && title->startupAlert->alertOn) ||
               (title->quitDialog && title->quitDialog->alertOn);
    };
}
