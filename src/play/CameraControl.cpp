// CameraControl: scene start, attempts, the order of each physics step, the
// menu and navigation, and the abilities.
#include "play/CameraControl.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "frontend/Effects.h"
#include "frontend/GUIButton.h"
#include "level/LevelBuilder.h"
#include "online/ServerRequests.h"
#include "online/TitleCamera.h"
#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "play/LevelScene.h"
#include "play/LevelTriggers.h"
#include "play/MarbleScript.h"
#include "play/Pickups.h"
#include "play/PlayTime.h"
#include "play/Restartable.h"
#include "progress/AbilityCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/LevelData.h"
#include "progress/MarbleCollection.h"
#include "progress/Notification.h"
#include "progress/Notifications.h"
#include "progress/TavoLocalize.h"

namespace {

// Gives null both when the object is missing and when it lacks the component, so optional scene
// parts need no separate test.
template <class T>
T* componentOf(Scene& scene, const char* name) {
    GameObject* o = scene.find(name);
    return o ? o->getComponent<T>() : nullptr;
}

// Fills empty fields only; a reference the scene has already set is kept and not looked up again.
template <class T>
void fill(T*& field, Scene& scene, const char* name) {
    if (!field) field = componentOf<T>(scene, name);
}

void fillObject(GameObject*& field, Scene& scene, const char* name) {
    if (!field) field = scene.find(name);
}

// The same rule for fields that hold an ObjectRef instead of a plain pointer.
void fillObject(ObjectRef<GameObject>& field, Scene& scene, const char* name) {
    if (!field) field = scene.find(name);
}

void show(GameObject* o, bool on) {
    if (o) o->setActive(on);
}

// Searching backwards from position 0 can only match at the very start, so the rest of the string
// is not scanned.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// These abilities are set off by the player with a button or key, so only they get an active
// button. Others, such as Freeze or ViewAngle, take effect through checks elsewhere in the class.
bool isHandAbility(int a) {
    return a == AbilityCollection::Boost1 || a == AbilityCollection::Boost2 ||
           a == AbilityCollection::Boost3 || a == AbilityCollection::Stop;
}

}  // namespace

// The search through the scene is used only when there is no main camera. A main camera without
// this component gives null, so callers must allow for that.
CameraControl* CameraControl::main() {
    Camera* cam = Camera::main();
    if (cam) return cam->getComponent<CameraControl>();
    return SceneManager::activeScene().findObjectOfType<CameraControl>();
}

// ---- scene start -------------------------------------------------------------

void CameraControl::findReferences() {
    // start() calls this after the challenge pieces are built, so the lookups by name can find
    // them too. Anything missing stays null, and the code using it has to test for that.
    Scene& s = scene();
    fill(brakeSound, s, "BrakeSound");
    fill(boomSound, s, "BoomSound");
    fillObject(target, s, "Marble");
    fillObject(launcherArrow, s, "LauncherArrow");
    fillObject(launcherBox, s, "LauncherBox");
    fill(m_EventSystem, s, "EventSystem");
    fill(marbleShockwave, s, "Shockwave (Marble)");
    fill(scExplosion, s, "TinyExplosion");
    fill(scShockwave, s, "Shockwave");
    fillObject(angleObject, s, "Angle");
    fill(ELGroup, s, "EL-Group");
    if (ELGroup) ELGroup->setColor(Color(0, 0, 0, 0.25f));
    fill(ELTrophyIcon, s, "EL-TrophyIcon");
    fill(ELMovesIcon, s, "EL-MovesIcon");
    fill(ELMovesText, s, "EL-MovesText");
    fill(ELMovesBest, s, "EL-MovesBest");
    fill(ELTimeIcon, s, "EL-TimeIcon");
    fill(ELTimeText, s, "EL-TimeText");
    fill(ELTimeBest, s, "EL-TimeBest");
    fill(ELShardsIcon, s, "EL-ShardsIcon");
    fill(ELShardsText, s, "EL-ShardsText");
    fill(ELLevelShardsText, s, "EL-LevelShardsText");
    fill(ELExtraShardsText, s, "EL-ExtraShardsText");
    fill(ELExtraShards, s, "EL-ExtraShards");
    fill(ELChallengeSuccess, s, "EL-ChallengeSuccess");
    fill(ELChallengeFail, s, "EL-ChallengeFail");
    fill(ELDouble, s, "EL-Double");
    fill(ELUploadText, s, "EL-UploadText");
    fillObject(gameHint, s, "Hint");
    fill(goldTrophySmall, s, "GoldIcon");
    fill(silverTrophySmall, s, "SilverIcon");
    fill(bronzeTrophySmall, s, "BronzeIcon");
    fill(goldMovesSmall, s, "GoldMovesIcon");
    fill(silverMovesSmall, s, "SilverMovesIcon");
    fill(bronzeMovesSmall, s, "BronzeMovesIcon");
    fill(abilityAText, s, "AText");
    fill(abilityBText, s, "BText");
    fillObject(notify, s, "Notification");
    fillObject(marbleHS, s, "MarbleHS");
    if (marbleHS) marbleHS->setActive(false);
}

// The order matters. Challenge pieces come before the lookups by name, and the marble's script
// before startLevel, which resets the marble through it. The ratings are read after the first
// attempt is set up, so the marble is reset a second time to take them on.
void CameraControl::start() {
    // A level needs the boot scene's texts.
    if (!TavoLocalize::initialized) {
        loadScene("Intro");
        return;
    }
    // The challenge builds its pieces first.
    if (challengeLevel) buildChallengeLevel();
    // Desktop or phone buttons; the menu starts closed.
    const bool mobile = Device::isTouchDevice();
    // show() ignores null, so a scene may leave out either set of buttons.
    show(menuButton, !mobile), show(restartButton, !mobile), show(exitButton, !mobile);
    show(menuMButton, mobile), show(restartMButton, mobile), show(exitMButton, mobile);
    hideMenu();
    // The ability keys from the settings.
    abilityAKeyCode = GameSettings::getActivationKeyCode(GameSettings::abilityAActivation);
    abilityBKeyCode = GameSettings::getActivationKeyCode(GameSettings::abilityBActivation);
    // The path-preview marble, kept inactive until used.
    if (!ghostMarble) {
        ghostMarble = scene().findRoot("MarbleGhost", true);
        // The trail is looked up once here so that each preview can clear it; otherwise the
        // ghost's jump to the marble would draw a line from its old place.
        if (ghostMarble)
            if (GameObject* trail = ghostMarble->findInHierarchy("Trail"))
                ghostTrail = trail->getComponent<TrailRenderer>();
    }
    // The canvas ray caster for phone hit tests.
    GameObject* safeArea = scene().find("SafeArea");
    GameObject* canvas = scene().find("Canvas");
    if (!safeArea) Log::error("***ERROR SafeArea GraphicRayCaster NOT FOUND!");
    if (canvas) ca_Raycaster = canvas->getComponent<GraphicRaycaster>();
    if (!canvas || !ca_Raycaster) Log::error("***ERROR Canvas GraphicRayCaster NOT FOUND!");
    // Every reference the scene left empty, by name.
    findReferences();
    // No control until the start piston hands it over.
    setControlEnabled(false, true);
    // The level music.
    musicTrack = gameObject().addComponent<AudioSource>();
    if (auto clip = GameGlobals::getMusicClip())
        musicTrack->setClip(clip);
    else
        Log::info("No MusicTrack");
    // Graphics settings.
    GameSettings::adjustSettings(getComponent<Camera>());
    // The aiming line and the marble's component.
    launcherLine = gameObject().addComponent<LineRenderer>();
    // resetMarble sets bounce, friction and type through mScript, so without this line startLevel
    // would reset the body but skip those.
    if (target) mScript = target->getComponent<MarbleScript>();
    // Sixty frames a second, not tied to the display.
    Screen::setTargetFrameRate(60);
    Screen::setVSyncCount(0);
    // No orbit or zoom-out yet.
    zoomingOut = false;
    orbitingAroundTarget = false;
    // Which level this is.
    if (challengeLevel) {
        // A challenge has no level number; -1 switches off the medal thresholds and the request
        // for personal bests further down.
        levelNum = -1;
        // The title is put together from the challenge's type: type 0 shows the value as a plain
        // number, type 1 formats it as a time.
        if (challengeType == 0) {
            std::ostringstream v;
            v << challengeValue;
            levelName = TavoLocalize::get(341) + " " + v.str() + " " + TavoLocalize::get(343) + "!";
        } else if (challengeType == 1) {
            levelName = TavoLocalize::get(342) + " " + updateTimeString2(challengeValue) + "!";
        }
        if (levelNameText) levelNameText->setText(levelName);
    } else {
        levelName = scene().name();
        if (levelNameText) levelNameText->setText(levelName);
        levelNum = -1;
        // The number is taken from the last three characters and must be made up of them entirely.
        // A name ending in 007 gives levelNum 6, as the field counts from 0; one ending in 101 or
        // in letters stays at -1.
        if (levelName != "Template" && levelName != "ChallengeEditor" && levelName.size() >= 3) {
            const std::string code = levelName.substr(levelName.size() - 3);
            char* end = nullptr;
            // Base 10 is given explicitly so that leading zeros are not read as octal.
            const long n = std::strtol(code.c_str(), &end, 10);
            if (end && *end == '\0' && n >= 1 && n <= 100) levelNum = int(n) - 1;
        }
    }
    // The first attempt.
    startLevel();
    // The gauge starts hidden.
    if (launcherBox && launcherArrow) {
        launcherBox->setEulerAngles(Vec3(0, throwingAngle, 0));
        launcherArrow->setEulerAngles(Vec3(0, throwingAngle, 0));
        hideGauge();
    }
    // The timer at zero; the artifact.
    currentTime = 0;
    timerRunning = false;
    // This lookup comes after the first startLevel, which therefore ran without it; later attempts
    // switch the object back on from there.
    pickableObject = scene().find("Artefatto");
    // The aiming line's look.
    if (!launcherMaterial) launcherMaterial = Material::create("Launcher", Color::green());
    // The line and the arrow have separate materials, and whileAiming gives both the same colour
    // on every step.
    if (!lineMaterial) lineMaterial = Material::create("LauncherLine", Color::green());
    launcherMaterial->setColor(Color::green());
    launcherLine->setSortingLayerName("OnTop");
    launcherLine->setSortingOrder(5);
    // whileAiming writes points 0 and 1, so the count has to be 2 before the first aim.
    launcherLine->setPositionCount(2);
    launcherLine->setWidth(0.05f, 0.05f);
    // The points are world positions taken from the gauge, while the line sits on the camera
    // object. In local space it would swing along with the camera.
    launcherLine->setUseWorldSpace(true);
    launcherLine->setMaterial(lineMaterial);
    launcherLine->setEnabled(false);
    // The medal thresholds on screen.
    const bool level = levelNum >= 0 && levelNum <= 99;
    // Outside the numbered levels the fields are blanked, so no threshold from another level is
    // left on screen.
    auto put = [&](Text* t, int v) {
        if (t) t->setText(level ? std::to_string(v) : "");
    };
    put(goldScoreText, LevelData::getScoreGold(levelNum));
    put(silverScoreText, LevelData::getScoreSilver(levelNum));
    put(bronzeScoreText, LevelData::getScoreBronze(levelNum));
    put(goldMovesText, LevelData::getMovesGold(levelNum));
    put(silverMovesText, LevelData::getMovesSilver(levelNum));
    put(bronzeMovesText, LevelData::getMovesBronze(levelNum));
    // The level name zooms in.
    if (levelNameText)
        if (auto* z = levelNameText->getComponent<ZoomingText>()) z->startZoom();
    // The equipped marble's ratings.
    if (const marbleData* m = MarbleCollection::get(GameGlobals::marbleSelected)) {
        // If the selected marble is not in the collection, this block is skipped and the factors
        // keep their values.
        marbleMaxSpeed = MarblePhysics::ratingFactor(m->maxSpeed);
        marbleMaxBrake = MarblePhysics::ratingFactor(m->brake);
        marbleMaxBounce = MarblePhysics::ratingFactor(m->bounce);
    }
    // The marble's physics follow the ratings just read.
    if (target) resetMarble();
    // The player's bests on this level, from the server.
    if (level) requestPersonalBests();
    // Authoring export.
    if (doWriteSDF) writeSDF();
    // Achievements due, and the cursor.
    Notifications::postNotifications();
    Screen::setCursorVisible(true);
}

void CameraControl::requestPersonalBests() {
    // The server counts levels from 1, levelNum from 0.
    const int number = levelNum + 1;
    const std::string nick = GameGlobals::playerName;
    // The argument after the name chooses the record: 0 for best time, 1 for fewest moves. The
    // replies come in later through the callbacks, and a failed request leaves 0, the same as
    // having no best.
    startTask(ServerRequests::getBestPlayerScore(
        number, nick, 0, ServerRequests::Base::Primary,
        [this](const Reply<Protocol::BestRun>& r) { playerBestTime = r.ok() ? float(r.value.time) : 0.0f; }));
    startTask(ServerRequests::getBestPlayerScore(
        number, nick, 1, ServerRequests::Base::Primary,
        [this](const Reply<Protocol::BestRun>& r) { playerBestMovesForLevel = r.ok() ? r.value.moves : 0; }));
    startTask(ServerRequests::getACH3539(nick, [](const Reply<std::string>& r) {
        // Unlike the two bests, a failed reply keeps the position already stored.
        if (r.ok()) GameGlobals::highScoresPosition = r.value;
    }));
}

void CameraControl::buildChallengeLevel() {
    // The title keeps the downloaded text until the challenge scene builds from it.
    const std::string& data = TitleCamera::ChallengeData;
    if (data.empty() || data == Protocol::kNoChallenge) return;  // nothing to build
    ChallengeBuild built = LevelBuilder::buildChallengeLevel(scene(), data);
    if (!built.built) {
        // A malformed challenge builds nothing; without a start piece the level goes back to the title.
        for (const LevelFault& f : built.faults) Log::error("Challenge: " + f.message());
        return;
    }
    // The type, value, prize and ID are copied only after a successful build, so a failed one
    // leaves the fields as they were. start() reads type and value afterwards to make the title.
    challengeType = built.data.challengeType;
    challengeValue = built.data.challengeValue;
    challengePrize = built.data.challengePrize;
    challengeID = built.data.challengeID;
    LevelScene::addFallVolume(scene());
}

void CameraControl::writeSDF() {
    const std::string path = LevelBuilder::saveSDF(scene(), Engine::config().dataDir + "/Resources");
    // An empty path means nothing was saved, so nothing is logged.
    if (!path.empty()) Log::info(path);
}

// ---- attempts ----------------------------------------------------------------

void CameraControl::startLevel() {
    // Both the first attempt and every restart come through here, so whatever has to be fresh for
    // an attempt must be reset in this method or in the ones it calls.
    StartObject = scene().findWithTag("Start");
    if (!StartObject) {
        loadScene("Title");
        return;
    }
    if (auto* tile = StartObject->getComponentInChildren<StartTileScript>()) tile->reset();
    setControlEnabled(false, true);
    // The marble starts 6 units below the start object; resetMarble reads this position, so it has
    // to be set first.
    marbleStartPosition = StartObject->position() - Vec3(0, 6, 0);
    resetMarble();
    if (pickableObject) pickableObject->setActive(true);
    if (movesIcon) movesIcon->setTexture(GameGlobals::goldIconTexture);
    artifact = false;
    if (artifactIcon) artifactIcon->setAlpha(0.4f);
    if (challengeLevel) hideSLElements();
    hideELElements();
    levelCash = 0;
    lastCashTime = Time::time();
    // Each ability can be used once per attempt. The flags are cleared here together with the
    // buttons that setupSlot makes active again.
    abilityAUsed = abilityBUsed = false;
    setupSlot(GameGlobals::abilityA, abilityAButton, abilityA, abilityAMButton, abilityAM);
    setupSlot(GameGlobals::abilityB, abilityBButton, abilityB, abilityBMButton, abilityBM);
    lastTimeSet = false;
    shardsCash = 0;
    // Until the marble has come to rest once, a second chance would lead back to the start
    // position.
    lastPosition = marbleStartPosition;
    lastTime = 0;
    performRestart();
    // The panel is put straight into its hidden place, replacing any slide that setControlEnabled
    // or hideMenu has just set going. cpState 0 is shown, 1 sliding down, 2 hidden and 3 sliding
    // up.
    if (controlPanel) {
        Vec3 p = controlPanel->gameObject().localPosition();
        p.y = -250;
        controlPanel->gameObject().setLocalPosition(p);
        controlPanel->gameObject().setActive(false);
        cpState = 2;
    }
    invoke(1.0f, [this] { showHint(); });
}

void CameraControl::setupSlot(int ability, GameObject* button, Image* image, GameObject* mButton,
                              Image* mImage) {
    // An empty slot is a negative ability. It gets picture 9, as does any ability above 9, so the
    // index stays within the pictures; its touch button is hidden, so that one's picture is left
    // alone.
    bool active = false;
    if (ability < 0) {
        if (image) image->setTexture(abilityTextures[9]);
    } else {
        const auto& tex = abilityTextures[size_t(std::min(ability, 9))];
        if (image) image->setTexture(tex);
        if (mImage) mImage->setTexture(tex);
        active = isHandAbility(ability);
    }
    if (button)
        if (auto* b = button->getComponent<GUIButton>()) b->makeActive(active, active);
    show(mButton, active);
}

void CameraControl::resetMarble() {
    // After a zoom-out the target is the level's centre, which must not be moved to the start as
    // if it were the marble.
    if (!target || target->name() != "Marble") return;
    GameObject* marble = target.get();
    // Without a parent, local and world position are the same, so the start position can be set
    // directly in the next line.
    marble->setParent(nullptr, false);
    marble->setLocalPosition(marbleStartPosition);
    rb = marble->getComponent<RigidBody>();
    if (rb) {
        // Both speeds have to go, or the marble would carry its roll and spin from the last
        // attempt into the new one.
        rb->setVelocity(Vec3(0));
        rb->setAngularVelocity(Vec3(0));
        // The hover after a second chance turns gravity off, so a restart in the middle of it
        // needs this line.
        rb->setUseGravity(true);
        rb->wakeUp();
    }
    // Half the collider's height is what the ground tests measure from; until it is set here,
    // isOnFlatGround and heldStill would test with the wrong reach.
    if (auto* c = marble->getComponent<Collider>()) distToGround = c->bounds().extents.y;
    movesCount = 0;
    if (movesCountText) movesCountText->setText("0");
    startDeltaTime = 0;
    currentTime = 0;
    if (mScript) {
        // The factors come from the marble's ratings: bounce sets the bounciness, while the brake
        // factor sets the friction here and also the slowing in stepMotionAndRest.
        mScript->setBounciness(MarblePhysics::bounciness(marbleMaxBounce));
        const float f = MarblePhysics::friction(marbleMaxBrake);
        mScript->setFriction(f, f);
        mScript->setMarbleType(GameGlobals::marbleSelected);
    }
    resetTimer();
}

void CameraControl::performRestart() {
    Log::info("Perform Platforms & Tiles Restart");
    // The list is a copy, so pieces that add or remove root objects while restarting do not
    // disturb the loops.
    const std::vector<GameObject*> roots = scene().rootObjects();
    for (GameObject* o : roots) {
        // Pieces that are switched off are left as they are, so a piece that hides itself at root
        // level is not brought back here.
        if (!o->activeSelf() || o->isDestroyed()) continue;
        const std::string& n = o->name();
        if (startsWith(n, "Platform") || startsWith(n, "TileOnOff") || startsWith(n, "Shard")) {
            // For these pieces only the first Restartable found in the object or its children is
            // restarted; the next group restarts all of them.
            if (auto* r = o->getComponentInChildren<Restartable>(true)) r->restart();
        } else if (startsWith(n, "TileInstable") || startsWith(n, "Door") || startsWith(n, "Generator")) {
            // Pieces that move on their own clock start it again, so every attempt plays alike.
            for (Restartable* r : o->getComponentsInChildren<Restartable>(true)) r->restart();
        } else if (startsWith(n, "Artefatto")) {
            if (auto* p = o->getComponentInChildren<PickableObject>(true)) p->restart();
        }
    }
    // The marble has left wherever it was; the end trigger must not finish it there.
    for (EndTriggerScript* e : scene().findObjectsOfType<EndTriggerScript>()) e->restart();
    // This loop has no test for active objects, so the effect is reset even when it is hidden. It
    // matches the full name, whereas the loop above goes by prefix.
    for (GameObject* o : roots)
        if (o->name() == "Artefatto-PlasmaExplosionEffect")
            if (auto* h = o->getComponent<HideArtifactParticle>()) h->restart();
}

// The flag and the marble's touch target change on every call; the panel and buttons follow only
// when hidePanel is set and there is a panel. The panel is merely asked to slide, and fixedUpdate
// moves it.
void CameraControl::setControlEnabled(bool enable, bool hidePanel) {
    controlEnabled = enable;
    const bool mobile = Device::isTouchDevice();
    if (enable && controlPanel && hidePanel) {
        // A slide can only start from a panel at rest, so one already on its way is not turned
        // round.
        if (cpState == 2) cpState = 3;
        if (mobile) {
            show(restartMButton, true), show(exitMButton, true), show(menuMButton, true);
        } else {
            show(restartMButton, false), show(exitMButton, false), show(menuMButton, false);
            // On desktop the touch copies stay hidden even with control, including the two ability
            // buttons that setupSlot may have shown.
            show(abilityAMButton, false), show(abilityBMButton, false);
        }
    }
    if (!enable && controlPanel && hidePanel) {
        if (cpState == 0) cpState = 1;
        hideMenu();
        show(restartMButton, false), show(exitMButton, false), show(menuMButton, false);
        show(abilityAMButton, false), show(abilityBMButton, false);
    }
    show(marbleHS, controlEnabled);
}

void CameraControl::hideControlPanel() {
    // Only asks for the slide; fixedUpdate moves the panel and switches it off at the bottom.
    // Nothing happens unless the panel is fully up.
    if (cpState == 0) cpState = 1;
}

void CameraControl::showControlPanel() {
    if (cpState == 2) cpState = 3;
}

// ---- every step and frame ----------------------------------------------------

void CameraControl::fixedUpdate() {
    // Nothing to do without a marble.
    GameObject* marble = this->marble();
    // The two are tested separately because target may be the level's centre while the marble is a
    // different object, or gone.
    if (!target || !marble) return;
    // The music fades at the end of a level.
    if (fadeOutMusic) doFadeOutMusic();
    showUploadState();
    // The control panel slides.
    if (controlPanel) {
        GameObject& panel = controlPanel->gameObject();
        Vec3 p = panel.localPosition();
        // The panel moves 1 unit per step between -250 and 0, so a full slide takes 250 steps. It
        // is switched on before it rises and off only once it is all the way down.
        if (cpState == 3) {
            panel.setActive(true);
            p.y += 1;
            if (p.y >= 0) p.y = 0, cpState = 0;
            panel.setLocalPosition(p);
        } else if (cpState == 1) {
            p.y -= 1;
            panel.setLocalPosition(p);
            if (p.y <= -250) panel.setActive(false), cpState = 2;
        }
    }
    // The marble's body.
    rb = marble->getComponent<RigidBody>();
    // The next achievement notification.
    if (Notifications::notCount() > 0 && notify) {
        auto* panel = notify->getComponent<Notification>();
        // A waiting notification is taken from the queue only when the one on screen has finished,
        // so none is overwritten or lost.
        if (panel && panel->isComplete()) {
            const int slot = Notifications::popNot();
            // popNot can give a negative slot, which must not be used as an index.
            if (slot >= 0) {
                const notData& n = Notifications::notArray[size_t(slot)];
                panel->showNotification(n.title, n.description, n.achievementNum);
            }
        }
    }
    // The second chance's hover ends.
    if (marbleFloating && PlayTime::after(startFloatingTime, 0.4)) {
        // Gravity stays off for 0.4 s after a second chance, giving the player a moment before the
        // marble drops.
        marbleFloating = false;
        if (rb) rb->setUseGravity(true);
    }
    // The pointer.
    const bool held = Input::getMouseButton(0);
    // A frame may hold no physics step or several. A press that falls in a frame without one is
    // kept by update() and counted here, so short taps are not lost.
    pointerWentDown_ = pointerWentDownNow() || pressLatched_;
    // The frame's scroll is taken only by its first step. With three steps in a frame and one
    // wheel step, wheel_ is 1, 0, 0; otherwise the camera would move three times as far.
    wheel_ = (stepsThisFrame_ == 0 ? Input::mouseScrollDelta().y : 0.0f) + wheelLatched_;
    // Latched input counts for one step only, so it is cleared as soon as it has been read.
    pressLatched_ = false;
    wheelLatched_ = 0;
    ++stepsThisFrame_;
    // The level's gravity attenuation.
    if (rb) rb->addForce(gravityAttenuationVector);
    // The camera; while orbiting or pinching the step ends here.
    stepCamera();
    if (orbitingAroundTarget) {
        // Takes effect in the next step's stepCamera. A full circle needs about 12,566 steps.
        // Returning here also stops the timer read-out, aiming and abilities during the final
        // view.
        headingAngle -= 0.0005f;
        return;
    }
    // With two fingers down, the first would otherwise go on to turn the camera or aim while the
    // pinch zooms.
    if (Input::touchCount() == 2) return;
    // Turning the camera by dragging.
    stepCameraDrag();
    // Read-outs that follow the marble.
    stepOverlays();
    // Motion, braking, the timer, aiming and throwing.
    stepMotionAndRest(held);
    // Ability keys: slot A first.
    if (Input::getKey(abilityAKeyCode))
        useAbilityA();
    else if (Input::getKey(abilityBKeyCode))
        useAbilityB();
}

// Any new finger counts, not just the first, and on desktop the left button.
bool CameraControl::pointerWentDownNow() {
    if (Input::getMouseButtonDown(0)) return true;
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

void CameraControl::update() {
    // No step has read this frame's input, so it is stored for the next one. Scroll from several
    // such frames adds up, while presses merge into one.
    if (stepsThisFrame_ == 0) {
        pressLatched_ = pressLatched_ || pointerWentDownNow();
        wheelLatched_ += Input::mouseScrollDelta().y;
    }
    // Resetting the count here relies on update() coming after the physics steps of the same
    // frame.
    stepsThisFrame_ = 0;
    if (controlEnabled && Input::getKeyDown(Key::Escape)) hideShowMenu();
}

// Runs after the frame's steps and update, so the touch target is placed using the final positions
// of marble and camera.
void CameraControl::lateUpdate() { placeTouchTarget(); }

// ---- menu and navigation -----------------------------------------------------

void CameraControl::hideShowMenu() {
    if (!menu) return;
    if (menuOn) {
        hideMenu();
        return;
    }
    // menuOn keeps stepAim and stepCameraDrag from starting anything new while the menu is open.
    // The physics and the clock go on running.
    menuOn = true;
    show(menu, true), show(menuBackground, true);
    if (cpState == 0) cpState = 1;
}

void CameraControl::hideMenu() {
    if (!menu) return;
    // Also called with the menu already closed, by start() and setControlEnabled, so it must do no
    // harm when there is nothing to hide.
    menuOn = false;
    show(menu, false), show(menuBackground, false);
    if (cpState == 2) cpState = 3;
}

void CameraControl::doRestart() {
    // Without control, for instance before the start piston hands it over, the button does
    // nothing.
    if (controlEnabled) startLevel();
}

void CameraControl::doExit() {
    // The player goes back to the screen the level was opened from.
    if (controlEnabled) loadScene(GameGlobals::calledFromLevelSelection ? "LevelSelection" : "Title");
}

// This and the three methods below note the level before leaving, so the screen they open can tell
// where the player came from. The number counts from 0 and is -1 in a challenge.
void CameraControl::goToAbilities() {
    GameGlobals::calledFromLevel = true;
    GameGlobals::calledFromLevelNumber = levelNum;
    loadScene("Abilities");
}
void CameraControl::goToMarbles() {
    GameGlobals::calledFromLevel = true;
    GameGlobals::calledFromLevelNumber = levelNum;
    loadScene("MarbleSelection");
}
void CameraControl::goToEmblems() {
    GameGlobals::calledFromLevel = true;
    GameGlobals::calledFromLevelNumber = levelNum;
    loadScene("Emblems");
}
void CameraControl::goToSettings() {
    GameGlobals::calledFromLevel = true;
    GameGlobals::calledFromLevelNumber = levelNum;
    loadScene("Settings");
}

void CameraControl::loadScene(const std::string& sceneName) { SceneManager::loadScene(sceneName); }

void CameraControl::nextLevel() {
    if (!target) return;
    // Only a scene with a nine-character name and a valid number has a successor. Anything else,
    // such as a challenge, loads its own scene again.
    if (levelName.size() == 9 && levelNum >= 0) {
        // One is added for counting from 1 and one for the next level: levelNum 6 is level 7 and
        // leads to 8.
        int n = levelNum + 2;
        // After level 100 a player who came through the level selection starts over at 1;
        // otherwise the credits follow.
        if (n > 100) {
            n = 1;
            if (!GameGlobals::calledFromLevelSelection) {
                loadScene("Credits");
                return;
            }
        }
        Log::info("NUOVO LIVELLO " + std::to_string(n));
        loadScene(GameGlobals::levelSceneName(n));
    } else {
        loadScene(scene().name());
    }
    resetTimer();
}

// ---- abilities ---------------------------------------------------------------

void CameraControl::spendSlot(GameObject* button, GameObject* mButton) {
    // The desktop button stays on screen but inactive, while the touch button disappears.
    // setupSlot brings both back for the next attempt.
    if (button)
        if (auto* b = button->getComponent<GUIButton>()) b->makeActive(false, true);
    show(mButton, false);
}

void CameraControl::useAbility(int ability, bool& used, GameObject* button, GameObject* mButton) {
    // The keys are read as held, so this runs on every step while one is down; the flag limits it
    // to a single use.
    if (used) return;
    if (ability >= AbilityCollection::Boost1 && ability <= AbilityCollection::Boost3) {
        // A press while the marble rests is ignored without spending the ability, so the player
        // can still use it after the throw.
        if (!isMoving()) return;
        used = true;
        static constexpr float kBoost[] = {30, 50, 80};
        // The index needs the three boosts to have consecutive numbers in this order: Boost3 minus
        // Boost1 is 2, which picks 80.
        applyBoost(kBoost[ability - AbilityCollection::Boost1]);
        if (boomSound && GameSettings::efxEnabled) boomSound->play();
    } else if (ability == AbilityCollection::Stop) {
        if (!isMoving()) return;
        used = true;
        applyStop();
    } else {
        // Abilities that are not set off by hand leave here without being marked used or spent.
        return;
    }
    spendSlot(button, mButton);
}

void CameraControl::useAbilityA() {
    useAbility(GameGlobals::abilityA, abilityAUsed, abilityAButton, abilityAMButton);
}
void CameraControl::useAbilityB() {
    useAbility(GameGlobals::abilityB, abilityBUsed, abilityBButton, abilityBMButton);
}

// The argument is added as plain speed along the present direction, not as a share of it: at speed
// 20, a boost of 30 gives 50.
void CameraControl::applyBoost(float percent) {
    if (!target || !rb) return;
    const Vec3 v = rb->velocity();
    // A zero velocity has no direction, and normalizing it would divide by zero.
    if (glm::length(v) <= 0) return;
    rb->setVelocity(v + glm::normalize(v) * percent);
}

void CameraControl::applyStop() {
    if (!rb) return;
    // All horizontal speed is removed and replaced by a hop of 15 upwards. The spin is left as it
    // is, so the marble may roll on a little after landing.
    rb->setVelocity(Vec3(0, 15, 0));
    if (brakeSound && GameSettings::efxEnabled) brakeSound->play();
}

bool CameraControl::abilitySecondChanceAvailable() const {
    // There is no second chance on the first throw, where a plain restart leads to the same place.
    if (movesCount == 1) return false;
    if (GameGlobals::abilityA == AbilityCollection::SecondChance) return !abilityAUsed;
    return GameGlobals::abilityB == AbilityCollection::SecondChance && !abilityBUsed;
}

// The used flags are set here but not tested, so ask abilitySecondChanceAvailable first. If both
// slots hold the ability, slot A is taken, as in that check.
void CameraControl::useSecondChance() {
    if (GameGlobals::abilityA == AbilityCollection::SecondChance) {
        abilityAUsed = true;
        applySecondChance();
        spendSlot(abilityAButton, abilityAMButton);
    } else if (GameGlobals::abilityB == AbilityCollection::SecondChance) {
        abilityBUsed = true;
        applySecondChance();
        spendSlot(abilityBButton, abilityBMButton);
    }
}

void CameraControl::applySecondChance() {
    // The marble reappears 3 units above its last resting place, clear of the ground it was thrown
    // from.
    const Vec3 p = lastPosition + Vec3(0, 3, 0);
    if (target) target->setPosition(p);
    if (scExplosion) {
        scExplosion->gameObject().setActive(true);
        scExplosion->gameObject().setPosition(p);
        scExplosion->play();
        if (auto* sound = scExplosion->getComponent<AudioSource>(); sound && GameSettings::efxEnabled)
            sound->play();
    }
    if (scShockwave) scShockwave->play();
    if (rb) {
        // Rising at 5 with gravity off for 0.4 s lifts the marble by about 2 units. fixedUpdate
        // turns gravity on again.
        rb->setVelocity(Vec3(0, 5, 0));
        rb->setAngularVelocity(Vec3(0));
        rb->setUseGravity(false);
        marbleFloating = true;
        startFloatingTime = Time::time();
    }
    // The failed throw is not counted, so the icon is worked out again afterwards and may go back
    // to a better medal.
    movesCount -= 1;
    if (movesCountText) movesCountText->setText(std::to_string(movesCount));
    updateMovesIcon();
    // Moving the start forward takes the failed throw's time off the clock. With a start at 100, a
    // last rest at 12 s and 20 s now, it becomes 108, and at time 120 the clock reads 12 again.
    startDeltaTime += double(currentTime - lastTime);
}

void CameraControl::checkFreeze() {
    // Freeze acts by itself at the first rest after the first throw. stepMotionAndRest calls this
    // on every step at rest, and the used flag makes it happen once.
    if (movesCount != 1) return;
    auto freeze = [&](int ability, bool& used, GameObject* button, GameObject* mButton) {
        if (ability != AbilityCollection::Freeze || used) return;
        // The clock stops but currentTime keeps its reading, and doThrow goes on from that value
        // at the next throw. The time spent planning the second throw is therefore free.
        timerRunning = false;
        currentTime = float(PlayTime::since(startDeltaTime));
        updateTime2(currentTime, timerText, Color::white());
        used = true;
        spendSlot(button, mButton);
    };
    freeze(GameGlobals::abilityA, abilityAUsed, abilityAButton, abilityAMButton);
    freeze(GameGlobals::abilityB, abilityBUsed, abilityBButton, abilityBMButton);
}

// ---- utilities ---------------------------------------------------------------

GameObject* CameraControl::findHiddenRootObject(const std::string& name) const {
    return scene().findRoot(name, true);
}

GameObject* CameraControl::findChildObject(GameObject* parent, const std::string& name) {
    return parent ? parent->findInHierarchy(name) : nullptr;
}

float CameraControl::floatParse(const std::string& str) {
    // Text that is not a number gives 0, which callers cannot tell apart from a real 0.
    auto v = Protocol::parseNumber(str);
    return v ? float(*v) : 0.0f;
}

std::string CameraControl::levelCode() const {
    // These are the same last three characters that start() reads the level number from; a shorter
    // name is returned whole, as substr would otherwise be given a start past its end.
    return levelName.size() >= 3 ? levelName.substr(levelName.size() - 3) : levelName;
}
