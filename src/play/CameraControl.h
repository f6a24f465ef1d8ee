// CameraControl: the in-level controller, on the main camera of every level
// scene ("Track 001".."Track 100") and of the daily challenge ("Challenge").
//
// It prepares the scene when it starts, (re)starts attempts, owns the state of
// the running level (moves, time, level shards, abilities used, artifact found,
// control enabled or not), and runs aiming, throwing, braking and the camera
// in every physics step. The start, reset and end triggers, the pickups and the
// level elements find it on the main camera and call its public operations.
//
// Units: game time in seconds, angles in degrees unless a name says radians,
// distances in world units, pointer positions in pixels from the bottom-left.
// References left empty by the scene are looked up by object name at start;
// one still missing is skipped wherever it is used.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class AudioSource;
class EventSystem;
class GraphicRaycaster;
class Image;
class LineRenderer;
class Material;
class Mesh;
class MarbleScript;
class ParticleSystem;
class RigidBody;
class Scene;
class Text;
class Texture;
class TrailRenderer;

class CameraControl : public Component {
public:
    // ---- set by the scene (editor) or found by name at start ----
    bool challengeLevel = false;  // the level is built from the downloaded text
    bool doWriteSDF = false;      // export the layout when the scene starts
    int challengeType = 0;        // 0: at most challengeValue moves; 1: within challengeValue s
    float challengeValue = 0;
    int challengePrize = 0;             // shards for meeting the goal
    static inline int challengeID = 0;  // server id of the current challenge

    std::array<std::shared_ptr<Texture>, 10> abilityTextures;  // ability i at i, empty slot at 9
    Image* controlPanel = nullptr;
    ObjectRef<GameObject> ghostMarble;
    TrailRenderer* ghostTrail = nullptr;
    AudioSource* brakeSound = nullptr;
    AudioSource* boomSound = nullptr;
    ObjectRef<GameObject> target;  // the marble; "Center" during the final zoom-out
    GameObject* launcherBox = nullptr;
    GameObject* launcherArrow = nullptr;
    EventSystem* m_EventSystem = nullptr;
    ParticleSystem* marbleShockwave = nullptr;
    ParticleSystem* scExplosion = nullptr;
    ParticleSystem* scShockwave = nullptr;
    GameObject* angleObject = nullptr;
    GameObject* marbleHS = nullptr;  // the touch target around the marble
    bool ghostActivated = false;
    double ghostActivationTime = 0;
    GameObject* menu = nullptr;
    GameObject* menuBackground = nullptr;
    bool menuOn = false;
    Text* abilityAText = nullptr;
    Text* abilityBText = nullptr;
    GameObject* abilityAMButton = nullptr;
    Image* abilityAM = nullptr;
    GameObject* abilityAButton = nullptr;  // desktop button (its Image dims when inactive)
    Image* abilityA = nullptr;
    bool abilityAUsed = false;
    GameObject* abilityBMButton = nullptr;
    Image* abilityBM = nullptr;
    GameObject* abilityBButton = nullptr;
    Image* abilityB = nullptr;
    bool abilityBUsed = false;
    Image* movesIcon = nullptr;
    GameObject* notify = nullptr;
    GameObject* gameHint = nullptr;
    float marbleMaxSpeed = 0, marbleMaxBrake = 0, marbleMaxBounce = 0;  // (rating - 1) * 0.25
    double startDeltaTime = 0;  // game time of timer 0 (double: long sessions keep milliseconds)
    float currentTime = 0;      // timer value, s
    bool timerRunning = false;
    Text* timerText = nullptr;
    Text* movesCountText = nullptr;
    Image* artifactIcon = nullptr;
    Text* levelNameText = nullptr;
    std::string levelName;
    int levelNum = -1;  // 0..99; -1 for the challenge and authoring scenes
    Image* ELGroup = nullptr;
    Image* ELTrophyIcon = nullptr;
    Image* ELMovesIcon = nullptr;
    Text* ELMovesText = nullptr;
    Image* ELMovesBest = nullptr;
    Image* ELTimeIcon = nullptr;
    Text* ELTimeText = nullptr;
    Image* ELTimeBest = nullptr;
    Image* ELShardsIcon = nullptr;
    Text* ELShardsText = nullptr;
    Text* ELLevelShardsText = nullptr;
    Text* ELExtraShardsText = nullptr;
    Image* ELExtraShards = nullptr;
    Image* ELChallengeSuccess = nullptr;
    Image* ELChallengeFail = nullptr;
    Image* ELDouble = nullptr;
    Text* ELUploadText = nullptr;   // "EL-UploadText": says when the results wait for the network
    float heightAboveGround = 5;    // camera height above the target
    float distanceFromTarget = 10;  // horizontal distance, 3..20
    float headingAngle = 0;         // radians, from +x toward +z
    float headingStartAngle = 0, cameraStartHeight = 0, saveHeading = 0;
    bool orbitingAroundTarget = false;
    float zoomDistance = 0;
    bool zoomingOut = false;
    float maxZoomDistance = 100;
    float throwingAngle = 0;  // degrees; direction (sin, 0, cos)
    float speedValue = 0;     // power, 0..220
    std::shared_ptr<Material> launcherMaterial, lineMaterial;
    LineRenderer* launcherLine = nullptr;
    Vec3 targetPosition{0}, directionVector{0}, distanceVector{0};
    Vec3 throwDirectionVector{0};
    Vec3 gravityAttenuationVector{0};  // force added to the marble every step
    Vec3 marbleStartPosition{0};
    RigidBody* rb = nullptr;
    float distToGround = 0.5f;
    float brakeVelocity = 3, brakeAngularVelocity = 6;  // braked below these speeds
    bool mouseTracking = false;                         // aiming
    bool cameraTracking = false;
    float mouseStartX = 0, mouseStartY = 0;
    bool cameraTrackingFirstRun = false, cameraTrackingX = false, cameraTrackingY = false;
    int abilityAKeyCode = 0, abilityBKeyCode = 0;
    int movesCount = 0;
    int levelCash = 0;   // shards of this level not yet in the balance
    int shardsCash = 0;  // shards picked up in this attempt
    double lastCashTime = 0;
    bool marbleFloating = false;
    double startFloatingTime = 0;
    ObjectRef<GameObject> StartObject;
    ObjectRef<GameObject> pickableObject;  // "Artefatto"
    AudioSource* successSound = nullptr;
    AudioSource* levelCompleteSound = nullptr;
    bool artifact = false;
    GraphicRaycaster* ca_Raycaster = nullptr;
    AudioSource* levelAnnouncement = nullptr;
    float playerBestTime = 0;         // s; 0 = none known
    int playerBestMovesForLevel = 0;  // 0 = none known
    Vec3 lastPosition{0};
    float lastTime = 0;
    bool lastTimeSet = false;
    Text* goldScoreText = nullptr;
    Text* silverScoreText = nullptr;
    Text* bronzeScoreText = nullptr;
    Text* goldMovesText = nullptr;
    Text* silverMovesText = nullptr;
    Text* bronzeMovesText = nullptr;
    Image* goldTrophySmall = nullptr;
    Image* silverTrophySmall = nullptr;
    Image* bronzeTrophySmall = nullptr;
    Image* goldMovesSmall = nullptr;
    Image* silverMovesSmall = nullptr;
    Image* bronzeMovesSmall = nullptr;
    std::shared_ptr<Mesh> angularMesh;
    int oldAngle = -1;
    MarbleScript* mScript = nullptr;
    bool controlEnabled = false;
    int currentTrophy = 0;  // 1 gold, 2 silver, 3 bronze
    AudioSource* musicTrack = nullptr;
    bool fadeOutMusic = false;
    int cpState = 2;  // control panel: 0 shown, 1 sliding out, 2 hidden, 3 sliding in
    GameObject* menuButton = nullptr;
    GameObject* restartButton = nullptr;
    GameObject* exitButton = nullptr;
    GameObject* menuMButton = nullptr;
    GameObject* restartMButton = nullptr;
    GameObject* exitMButton = nullptr;
    bool firstDoubleTouch = true;
    float refDoubleTouchDistance = 0;

    // ---- engine hooks ----
    void start() override;
    void fixedUpdate() override;
    void update() override;
    void lateUpdate() override;

    // ---- level (re)start ----
    void startLevel();
    void resetMarble();
    void performRestart();
    void setControlEnabled(bool enable, bool hidePanel);
    void hideControlPanel();
    void showControlPanel();

    // ---- operations of the triggers, pickups, pistons and teleports ----
    void moveMarbleTo(Vec3 pos, float offsetY);
    void updateLastPosition();
    bool isMoving() const;
    bool isOnFlatGround() const;
    // The marble rested on flat ground at the last physics step (the tests above, as that step saw them).
    bool restedLastStep() const { return rest_; }
    void gotArtifact();
    void incShardsCash(int amount) { shardsCash += amount; }
    void playSuccessSound();
    void startMusic();
    void stopMusic();
    void doFadeOutMusic();
    bool abilitySecondChanceAvailable() const;
    void useSecondChance();

    // ---- abilities ----
    void useAbilityA();
    void useAbilityB();
    void doUseAbilityA() { useAbilityA(); }
    void doUseAbilityB() { useAbilityB(); }
    void applyBoost(float percent);
    void applyStop();
    void applySecondChance();

    // ---- aiming ----
    bool onMarble() const;
    static float speedTransform(float v);
    void createAngularMesh(float angleDegrees, float radius, int noVertices);

    // ---- timer, shards, medals ----
    void resetTimer();
    void stopTimer();
    void updateTimes();
    void updateTime2(float timeVal, Text* obj, Color col);
    static std::string updateTimeString2(double timeVal);
    void incLevelCash(int amount);
    void doubleLevelCash();
    void hideExtraShards();
    void showPlayerCash();
    void addLevelCashToPlayerCash();
    static void setAsCurrency(Text* txt, long long val, bool leadingPlus);
    static std::string currencyText(long long val, bool leadingPlus);
    void setTrophy(int t);
    bool isMovesPersonalBest() const;
    bool isTimePersonalBest() const;
    void activatePersonalMovesBest();
    void activatePersonalBest();
    void activateDouble();
    void activateExtraShards();
    void activateChallengeSuccess();
    void activateChallengeFail();
    void playLevelCompleteSound();
    void playAnnouncement(int annID);
    int getMovesGold() const;
    int getMovesSilver() const;
    int getMovesBronze() const;
    int getScoreGold() const;
    int getScoreSilver() const;
    int getScoreBronze() const;
    // Medal of a move count by this level's limits: 1 gold, 2 silver, 3 bronze.
    int medalFor(int moves) const;

    // ---- completion ----
    void uploadScoreOnline();
    void doLevelCompleteActions();
    void nextLevel();
    void showHint();
    // The end panel's note while the score or record waits for the server.
    void showUploadState();

    // ---- camera ----
    void startOrbitingAroundTarget();
    void stopOrbitingAroundTarget();
    void startZoomOut();
    void stopZoomOut() { zoomingOut = false; }
    void computeLevelExtents();

    // ---- menu and navigation ----
    void hideShowMenu();
    void hideMenu();
    void doRestart();
    void doExit();
    void goToAbilities();
    void goToMarbles();
    void goToEmblems();
    void goToSettings();
    void loadScene(const std::string& sceneName);

    // ---- utilities ----
    GameObject* findHiddenRootObject(const std::string& name) const;
    static GameObject* findChildObject(GameObject* parent, const std::string& name);
    static float floatParse(const std::string& str);
    // Code of the level ("001".."100"): the last three characters of levelName.
    std::string levelCode() const;

    // The controller of the active scene's main camera, or nullptr.
    static CameraControl* main();

    void writeSDF();
    void buildChallengeLevel();

private:
    void findReferences();
    void setupSlot(int ability, GameObject* button, Image* image, GameObject* mButton, Image* mImage);
    void spendSlot(GameObject* button, GameObject* mButton);
    void useAbility(int ability, bool& used, GameObject* button, GameObject* mButton);
    void updateMovesIcon();
    void hideSLElements();
    void hideELElements();
    void requestPersonalBests();

    void stepCamera();      // placement and zoom
    bool stepCameraDrag();  // false when the step ends here
    void stepOverlays();
    void stepMotionAndRest(bool pointerHeld);
    void stepAim(bool pointerHeld);
    void startAim();
    void whileAiming();
    void release();
    void doThrow();
    void endPreview();
    void hideGauge();
    bool gaugeShown() const;
    void stepTimerText();
    void checkFreeze();
    void placeTouchTarget();

    GameObject* marble() const;  // "Marble", looked up once and kept while it lives
    mutable ObjectRef<GameObject> marble_;
    // The flat-ground test of the last position asked in this physics step (a ray cast each).
    mutable unsigned long long flatStep_ = ~0ull;
    mutable Vec3 flatAt_{0};
    mutable bool flat_ = false;
    int64_t scoreUpload_ = 0, recordUpload_ = 0;  // outbox entries of this level's results
    bool pointerWentDown_ = false;
    // A frame can pass without a physics step (60 frames, 50 steps a second):
    // a press or a wheel turn of such a frame is kept for the next step.
    int stepsThisFrame_ = 0;
    bool pressLatched_ = false;
    float wheelLatched_ = 0;
    float wheel_ = 0;  // the wheel's turn this step
    static bool pointerWentDownNow();
    bool rest_ = false;  // at rest on flat ground in the last step
    // How long the marble has sat still off flat ground, and where.
    float stillFor_ = 0;
    Vec3 stillAt_{0};
    bool heldStill(GameObject* marble, bool moving, bool flat);
};
