/*
 * Runs an attempt from the piston that releases the marble to the results and the next scene. The
 * enter and exit callbacks tie the marble to a piston and note its arrival or departure; the two
 * fixedUpdate() methods then carry the sequences on as state machines, taking at most one
 * transition per call and timing their waits from a stored start time. A fall is handled at once
 * in its own callback. Timer, cash, medals and scene changes all go through the CameraControl
 * found by CameraControl::main().
 */
#include "play/LevelTriggers.h"

#include "online/ServerRequests.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleSystem.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "play/CameraControl.h"
#include "play/HintScript.h"
#include "play/Pistons.h"
#include "play/PlayTime.h"
#include "progress/GameGlobals.h"
#include "progress/Notifications.h"

namespace {

bool isMarble(const Collider& c) { return c.gameObject().name() == "Marble"; }

void play(ParticleSystem* p) {
    if (p) p->play();
}

}  // namespace

// ---- start ----------------------------------------------------------------

void StartTriggerScript::reset() {
    // State 0 lets onTriggerStay() start the sequence again, and clearing entered lets the next
    // enter event attach the marble again. The piston is reset along with them so that it can be
    // activated anew.
    state = 0;
    entered = false;
    if (stantuffo)
        if (auto* piston = stantuffo->getComponent<StartStantuffoScript>()) piston->reset();
}

// The marble becomes a child of the piston and loses gravity, so it is carried along until state 3
// of fixedUpdate() releases it. The entered flag keeps a second enter event from repeating this.
void StartTriggerScript::onTriggerEnter(Collider& other) {
    if (!isMarble(other) || !stantuffo || entered) return;
    Log::info("ENTER");
    GameObject& marble = other.gameObject();
    marble.setRotation(stantuffo->rotation());
    marble.setParent(stantuffo.get(), true);
    if (auto* rb = marble.getComponent<RigidBody>()) rb->setUseGravity(false);
    entered = true;
}

// Acts only in state 0, so the repeated calls while the marble rests inside start the piston once.
// A marble already inside after reset() needs no new enter event to set the sequence going.
void StartTriggerScript::onTriggerStay(Collider& other) {
    if (isMarble(other) && state == 0) state = 1;
}

void StartTriggerScript::fixedUpdate() {
    switch (state) {
        case 1:
            state = 2;
            startTime = Time::time();
            if (stantuffo)
                if (auto* piston = stantuffo->getComponent<StartStantuffoScript>()) piston->activate();
            break;
        case 2:
            // The piston has 2 s to bring the marble up before control is handed over.
            if (PlayTime::after(startTime, 2.0)) state = 3;
            break;
        case 3: {
            play(effect1), play(effect2), play(effect3), play(effect4);
            // Set before the camera and marble checks, so the hand-over is tried once and never
            // repeated, even if one of them is absent.
            state = 4;
            CameraControl* cc = CameraControl::main();
            if (cc) cc->setControlEnabled(true, true);
            if (entered && cc && cc->target) {
                GameObject* marble = scene().find("Marble");
                if (marble) {
                    if (auto* rb = marble->getComponent<RigidBody>()) rb->setUseGravity(true);
                    // Detaches only from this piston; a marble that has since been given another
                    // parent keeps it.
                    if (marble->parent() == stantuffo) marble->setParent(nullptr, true);
                }
            }
            break;
        }
        default:
            break;
    }
}

// Lets code that holds the start piece reset its trigger without knowing the trigger object; does
// nothing when none is joined.
void StartTileScript::reset() {
    if (!StartTriggerObject) return;
    if (auto* t = StartTriggerObject->getComponent<StartTriggerScript>()) t->reset();
}

// ---- fall -----------------------------------------------------------------

void ResetTriggerScript::onTriggerEnter(Collider& other) {
    if (!isMarble(other)) return;
    mainCamera = CameraControl::main();
    // Counted before the achievement checks, so the 1000th fall itself earns the second
    // achievement. Both checks come before the camera test and do not depend on a camera.
    GameGlobals::noDeaths += 1;
    if (!GameGlobals::achievementDone(44))
        Notifications::pushNot("Achievement Complete!", "Die for the first time!", 44);
    if (!GameGlobals::achievementDone(50) && GameGlobals::noDeaths >= 1000)
        Notifications::pushNot("Achievement Complete!", "Die 1000 times!", 50);
    if (!mainCamera) return;
    // An available second chance replaces the restart; startLevel() is called only when there is
    // none.
    if (mainCamera->abilitySecondChanceAvailable())
        mainCamera->useSecondChance();
    else
        mainCamera->startLevel();
}

// ---- end and the completion sequence ------------------------------------

void EndTriggerScript::start() { mainCamScript = CameraControl::main(); }

// Attaches the marble to the end piston and starts the 0.4 s wait. Arriving while a completion is
// already running (state 2 or later) attaches it again but leaves the sequence alone.
void EndTriggerScript::onTriggerEnter(Collider& other) {
    if (!isMarble(other) || !stantuffo || entered) return;
    Log::info("ENTER");
    GameObject& marble = other.gameObject();
    marble.setRotation(stantuffo->rotation());
    marble.setParent(stantuffo.get(), true);
    entered = true;
    if (state == 0) {
        startTriggerTime = Time::time();
        state = 1;
    }
}

void EndTriggerScript::onTriggerExit(Collider& other) {
    if (!isMarble(other) || !stantuffo) return;
    if (entered) {
        Log::info("EXIT");
        // Only off this piston: a restarted marble may ride the start piston by now.
        if (other.gameObject().parent() == stantuffo.get()) other.gameObject().setParent(nullptr, true);
        entered = false;
    }
    // Leaving during the wait cancels it. A marble that rolls out after 0.3 s and comes back must
    // stay a full 0.4 s again. From state 2 on, leaving no longer stops the completion.
    if (state == 1) state = 0;
}

void EndTriggerScript::restart() {
    // A marble taken back to the start within its 0.4 s has not arrived.
    if (state > 1) return;
    // Must be cleared here, since onTriggerEnter() ignores the marble while entered is true.
    entered = false;
    state = 0;
}

void EndTriggerScript::personalBest() {
    if (mainCamScript) mainCamScript->activatePersonalBest();
}
void EndTriggerScript::personalMovesBest() {
    if (mainCamScript) mainCamScript->activatePersonalMovesBest();
}
void EndTriggerScript::extraShards() {
    if (mainCamScript) mainCamScript->activateExtraShards();
}
void EndTriggerScript::challengeSuccess() {
    if (mainCamScript) mainCamScript->activateChallengeSuccess();
}
void EndTriggerScript::challengeFail() {
    if (mainCamScript) mainCamScript->activateChallengeFail();
}

void EndTriggerScript::playEffects() { play(effect1), play(effect2), play(effect3), play(effect4); }

// Runs once, as state 2: it freezes play, settles medal or challenge, and picks the next state
// itself. It dereferences mainCamScript without a test, relying on the check in fixedUpdate().
void EndTriggerScript::results() {
    CameraControl& cc = *mainCamScript;
    cc.stopTimer();
    cc.setControlEnabled(false, true);
    // The hint panel would sit over the results.
    if (cc.gameHint)
        if (auto* hint = cc.gameHint->getComponent<HintScript>()) hint->slideOut();
    if (!cc.challengeLevel) {
        const int medal = cc.medalFor(cc.movesCount);
        // Medal 1 pays the gold score, 2 silver and any other value bronze. Announcements count
        // from zero, so gold plays number 0.
        cc.setTrophy(medal);
        cc.incLevelCash(medal == 1   ? cc.getScoreGold()
                        : medal == 2 ? cc.getScoreSilver()
                                     : cc.getScoreBronze());
        cc.playAnnouncement(medal - 1);
        // The delays stagger the messages: moves record at 1 s, time record or challenge outcome
        // at 1.5 s, extra shards at 2 s.
        if (cc.isMovesPersonalBest()) invoke(1.0f, [this] { personalMovesBest(); });
        if (cc.isTimePersonalBest()) invoke(1.5f, [this] { personalBest(); });
    } else {
        // Type 0 limits moves and type 1 limits time, both inclusive: a value of 12 is met by 12
        // moves but not by 13. Any other type has no goal, so neither success nor failure is
        // shown.
        bool met = false, hasGoal = true;
        if (cc.challengeType == 0)
            met = cc.challengeValue >= float(cc.movesCount);
        else if (cc.challengeType == 1)
            met = cc.challengeValue >= cc.currentTime;
        else
            hasGoal = false;
        if (hasGoal && met) {
            invoke(1.5f, [this] { challengeSuccess(); });
            cc.incLevelCash(cc.challengePrize);
            // The sequence does not wait for the reply. The callback captures nothing, so it does
            // not depend on this component still existing; a failed request is only logged.
            startTask(ServerRequests::challengeCompleted(
                CameraControl::challengeID, GameGlobals::playerName, [](const Reply<bool>& r) {
                    Log::info(r.ok() ? "Challenge completion sent" : "Challenge completion not sent");
                }));
            challengeCompleted = true;
        } else if (hasGoal) {
            invoke(1.5f, [this] { challengeFail(); });
        }
    }
    if (cc.shardsCash > 0) invoke(2.0f, [this] { extraShards(); });
    cc.showPlayerCash();
    cc.startOrbitingAroundTarget();
    startTime = Time::time();
    // State 3 gives the shard message, due at 2 s, time to be seen before it is hidden at 4 s.
    // Without shards the sequence goes straight to the artifact step, or past it to state 5.
    if (cc.shardsCash >= 1) {
        state = 3;
    } else {
        cc.hideExtraShards();
        state = cc.artifact ? 4 : 5;
    }
}

void EndTriggerScript::fixedUpdate() {
    if (!mainCamScript) mainCamScript = CameraControl::main();
    if (!mainCamScript) return;
    CameraControl& cc = *mainCamScript;
    const double now = Time::time();
    switch (state) {
        case 1:
            // Needs both the elapsed time and a marble still inside.
            if (PlayTime::after(startTriggerTime, 0.4) && entered) {
                cc.stopMusic();
                state = 2;
                Screen::setCursorVisible(false);
            }
            break;
        case 2:
            results();
            break;
        case 3:
            if (PlayTime::after(startTime, 4.0)) {
                // Shard cash joins the level cash before state 4 calls doubleLevelCash().
                cc.incLevelCash(cc.shardsCash);
                cc.hideExtraShards();
                startTime = now;
                state = cc.artifact ? 4 : 5;
            }
            break;
        case 4:
            if (PlayTime::after(startTime, 3.0)) {
                Log::info("***ARTIFACT***");
                cc.activateDouble();
                cc.doubleLevelCash();
                state = 5;
                startTime = now;
            }
            break;
        case 5:
            if (PlayTime::after(startTime, 3.0)) {
                cc.uploadScoreOnline();
                cc.updateTimes();
                playEffects();
                if (stantuffo)
                    if (auto* piston = stantuffo->getComponent<StantuffoScript>()) piston->activate();
                state = 6;
                startTime = now;
            }
            break;
        case 6:
            // Called on every step of this state. The state ends only when 4 s have passed and
            // levelCash has also reached 0, so a large sum can hold it longer.
            cc.addLevelCashToPlayerCash();
            if (PlayTime::after(startTime, 4.0) && cc.levelCash == 0) {
                cc.playLevelCompleteSound();
                cc.startZoomOut();
                cc.doLevelCompleteActions();
                state = 7;
                startTime = now;
            }
            break;
        case 7:
            if (PlayTime::after(startTime, 7.0)) state = 8;
            break;
        case 8:
            if (cc.challengeLevel) {
                cc.loadScene("Title");
            } else {
                cc.nextLevel();
            }
            // State 9 has no case, so the scene change is requested once even if further steps run
            // before the scene goes away.
            state = 9;
            break;
        default:
            break;
    }
}
