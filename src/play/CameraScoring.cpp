// CameraControl: the timer, the shard counters, medals and personal bests, the
// end-of-level panel, the completion operations, the hint and the music.
#include <cmath>
#include <cstdio>

#include "frontend/Effects.h"
#include "online/AccountSync.h"
#include "online/Outbox.h"
#include "online/ServerRequests.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "play/CameraControl.h"
#include "play/HintScript.h"
#include "play/PlayTime.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/LevelData.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

namespace {

// Switches the whole object, not just the component, so whatever hangs below it goes with it. A
// null pointer is skipped, which lets callers pass panel fields that were never set.
void showGraphic(Component* g, bool on) {
    if (g) g->gameObject().setActive(on);
}

// A badge of the end-of-level panel pops up and stays `stay` seconds (its
// own, set in the scene, when negative). The badge's object comes alive first;
// its zoom starts once its own start has run, a moment later.
void popBadge(Component& owner, Image* badge, float stay) {
    if (!badge) return;
    badge->gameObject().setActive(true);
    // Held as an ObjectRef because the callback runs 0.05 s later, when the badge may already be
    // gone with its scene; the callback then finds null and does nothing.
    ObjectRef<ZoomingIcon> zoom = badge->getComponent<ZoomingIcon>();
    owner.invoke(0.05f, [zoom, stay] {
        if (ZoomingIcon* z = zoom.get()) {
            if (stay >= 0) z->delay = stay;
            z->startZoom();
        }
    });
}

constexpr float kSceneStay = -1;

}  // namespace

// ---- timer --------------------------------------------------------------------

std::string CameraControl::updateTimeString2(double t) {
    // Written as a negated comparison so that NaN also ends up as 0; a plain t < 0 would let it
    // through to the integer casts below.
    if (!(t >= 0)) t = 0;
    const long long s = (long long)t;
    // Fractions are cut, not rounded, and whole hours drop out: 3725.5 s gives 62 minutes, wrapped
    // to 2, so the text is 02:05.500.
    const long long minutes = (s / 60) % 60, seconds = s % 60;
    const long long millis = (long long)(t * 1000.0) % 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", minutes, seconds, millis);
    return buf;
}

void CameraControl::updateTime2(float timeVal, Text* obj, Color col) {
    if (!obj) return;
    obj->setText(updateTimeString2(timeVal));
    obj->setColor(col);
}

void CameraControl::resetTimer() {
    startDeltaTime = 0;
    currentTime = 0;
    timerRunning = false;
    updateTime2(0, timerText, Color::white());
}

// The timer text is refreshed first because the end panel copies it, so both show exactly the same
// figure. Only without a timer text is the time formatted again.
void CameraControl::stopTimer() {
    updateTime2(currentTime, timerText, Color::white());
    timerRunning = false;
    showGraphic(ELTimeIcon, true);
    if (ELTimeText) {
        showGraphic(ELTimeText, true);
        ELTimeText->setText(timerText ? timerText->text() : updateTimeString2(currentTime));
    }
}

void CameraControl::updateTimes() { updateTime2(currentTime, timerText, Color::white()); }

// ---- shards --------------------------------------------------------------------

std::string CameraControl::currencyText(long long val, bool leadingPlus) {
    std::string s = std::to_string(val);
    // Works from the right end. 1234567 first becomes 1234.567; the second dot then goes 7 places
    // from the end, counting the dot just added, which gives 1.234.567.
    if (val >= 1000) s.insert(s.size() - 3, ".");
    if (val > 999999) s.insert(s.size() - 7, ".");
    return leadingPlus ? "+" + s : s;
}

void CameraControl::setAsCurrency(Text* txt, long long val, bool leadingPlus) {
    if (txt) txt->setText(currencyText(val, leadingPlus));
}

void CameraControl::incLevelCash(int amount) {
    levelCash += amount;
    setAsCurrency(ELLevelShardsText, levelCash, true);
}

void CameraControl::doubleLevelCash() {
    levelCash *= 2;
    setAsCurrency(ELLevelShardsText, levelCash, true);
    Log::info("***DOUBLE CASH***");
}

void CameraControl::hideExtraShards() { showGraphic(ELExtraShardsText, false); }

void CameraControl::showPlayerCash() {
    showGraphic(ELGroup, true);
    showGraphic(ELShardsText, true);
    showGraphic(ELShardsIcon, true);
    showGraphic(ELTimeText, true);
    showGraphic(ELTimeIcon, true);
    showGraphic(ELMovesText, true);
    showGraphic(ELMovesIcon, true);
    showGraphic(ELLevelShardsText, true);
    showGraphic(ELExtraShardsText, true);
    // A challenge awards no medal picture here, so its trophy icon is left as it is.
    if (!challengeLevel) showGraphic(ELTrophyIcon, true);
    if (ELMovesText) ELMovesText->setText(std::to_string(movesCount));
    setAsCurrency(ELShardsText, GameGlobals::playerCash, false);
    setAsCurrency(ELLevelShardsText, levelCash, true);
    setAsCurrency(ELExtraShardsText, shardsCash, true);
}

// Moves one slice of the level's shards to the player's balance per call, so it has to be called
// repeatedly until levelCash is 0. What leaves one counter enters the other, keeping their sum
// constant.
void CameraControl::addLevelCashToPlayerCash() {
    const double now = Time::time();
    // Limits the pace of the count: a call too soon after the last slice moves nothing.
    if (!PlayTime::after(lastCashTime, 0.01)) return;
    lastCashTime = now;
    const int l = levelCash;
    // The slice shrinks with what is left, so large sums run quickly and the end counts singly.
    // From 103 the first slice is 5, leaving 98, and from there each one is 1. Zero or less yields
    // no slice.
    int d = l > 1000000  ? 50000
            : l > 100000 ? 5000
            : l > 10000  ? 500
            : l > 1000   ? 50
            : l > 100    ? 5
            : l > 0      ? 1
                         : 0;
    if (d > l) d = l;
    if (d <= 0) return;
    levelCash -= d;
    GameGlobals::playerCash += d;
    setAsCurrency(ELLevelShardsText, levelCash, true);
    setAsCurrency(ELShardsText, GameGlobals::playerCash, false);
    if (levelCash == 0) showGraphic(ELLevelShardsText, false);
}

// Raises the icon from the faint look the scene gives it to full opacity. The flag goes out with
// the score upload, and each call adds one to the global count, so call it once per pickup.
void CameraControl::gotArtifact() {
    artifact = true;
    if (artifactIcon) artifactIcon->setAlpha(1);
    GameGlobals::noArtifacts += 1;
}

// ---- medals --------------------------------------------------------------------

int CameraControl::getMovesGold() const { return LevelData::getMovesGold(levelNum); }
int CameraControl::getMovesSilver() const { return LevelData::getMovesSilver(levelNum); }
int CameraControl::getMovesBronze() const { return LevelData::getMovesBronze(levelNum); }
int CameraControl::getScoreGold() const { return LevelData::getScoreGold(levelNum); }
int CameraControl::getScoreSilver() const { return LevelData::getScoreSilver(levelNum); }
int CameraControl::getScoreBronze() const { return LevelData::getScoreBronze(levelNum); }

// Fewer moves are better and both limits are inclusive. With gold at 3 and silver at 5, 3 moves
// give 1, 5 give 2, and 6 or more give 3, however many were needed.
int CameraControl::medalFor(int moves) const {
    if (moves <= getMovesGold()) return 1;
    if (moves <= getMovesSilver()) return 2;
    return 3;
}

void CameraControl::setTrophy(int t) {
    // Values outside 1 to 3 change neither the picture nor currentTrophy. A valid one is stored
    // even without an icon, since doLevelCompleteActions reads it to record gold; set the trophy
    // before calling that.
    if (t < 1 || t > 3) return;
    if (ELTrophyIcon)
        if (auto* icon = ELTrophyIcon->getComponent<LevelTrophyIconScript>()) icon->setTrophy(t);
    currentTrophy = t;
}

bool CameraControl::isMovesPersonalBest() const {
    // A stored best of 0 means there is no record yet, so any result counts. Equalling the old
    // best counts too.
    return playerBestMovesForLevel == 0 || playerBestMovesForLevel >= movesCount;
}

bool CameraControl::isTimePersonalBest() const {
    return playerBestTime == 0 || currentTime <= playerBestTime;
}

void CameraControl::activatePersonalMovesBest() { popBadge(*this, ELMovesBest, 15); }
void CameraControl::activatePersonalBest() { popBadge(*this, ELTimeBest, 15); }
void CameraControl::activateDouble() { popBadge(*this, ELDouble, 15); }
// Keeps the delay given when the badge was built: 4 s for the extra shards, 15 s for the two
// challenge badges.
void CameraControl::activateExtraShards() { popBadge(*this, ELExtraShards, kSceneStay); }
void CameraControl::activateChallengeSuccess() { popBadge(*this, ELChallengeSuccess, kSceneStay); }
void CameraControl::activateChallengeFail() { popBadge(*this, ELChallengeFail, kSceneStay); }

void CameraControl::hideSLElements() {
    for (Component* c : std::initializer_list<Component*>{
             goldScoreText, silverScoreText, bronzeScoreText, goldMovesText, silverMovesText, bronzeMovesText,
             goldTrophySmall, silverTrophySmall, bronzeTrophySmall, goldMovesSmall, silverMovesSmall,
             bronzeMovesSmall})
        showGraphic(c, false);
}

// Each element is switched off by itself, because showPlayerCash turns ELGroup on again and a
// badge left active would reappear with it.
void CameraControl::hideELElements() {
    for (Component* c : std::initializer_list<Component*>{
             ELGroup, ELTrophyIcon, ELMovesIcon, ELMovesText, ELMovesBest, ELTimeIcon, ELTimeText, ELTimeBest,
             ELShardsIcon, ELShardsText, ELLevelShardsText, ELExtraShardsText, ELExtraShards,
             ELChallengeSuccess, ELChallengeFail, ELDouble})
        showGraphic(c, false);
}

// ---- sounds and music -----------------------------------------------------------

void CameraControl::playSuccessSound() {
    if (successSound && GameSettings::efxEnabled) successSound->play();
}

void CameraControl::playLevelCompleteSound() {
    if (levelCompleteSound && GameSettings::efxEnabled) levelCompleteSound->play();
}

void CameraControl::playAnnouncement(int annID) {
    Log::info("playAnnouncement");
    levelAnnouncement = gameObject().addComponent<AudioSource>();
    if (!levelAnnouncement) {
        Log::info("NULL levelAnnouncement");
        return;
    }
    // Ids count from 0 for gold, whereas setTrophy counts medals from 1. Any other id sets no
    // clip.
    if (annID == 0)
        levelAnnouncement->setClip(GameGlobals::goldAudioClip);
    else if (annID == 1)
        levelAnnouncement->setClip(GameGlobals::silverAudioClip);
    else if (annID == 2)
        levelAnnouncement->setClip(GameGlobals::bronzeAudioClip);
    levelAnnouncement->setVolume(0.6f);
    if (GameSettings::efxEnabled) levelAnnouncement->play();
}

void CameraControl::startMusic() {
    if (!musicTrack || !GameSettings::musicEnabled || musicTrack->isPlaying()) return;
    musicTrack->setVolume(0.4f);
    musicTrack->setLoop(true);
    musicTrack->play();
    // Drops an old fade request, which would otherwise still be pending for the track just
    // started.
    fadeOutMusic = false;
}

// Only raises the request; the volume is lowered and the track finally stopped by doFadeOutMusic.
void CameraControl::stopMusic() {
    if (musicTrack && musicTrack->isPlaying()) fadeOutMusic = true;
}

void CameraControl::doFadeOutMusic() {
    if (!musicTrack || !musicTrack->isPlaying()) return;
    // Each call takes off 0.0004, so from the starting volume of 0.4 the fade needs about 1000
    // calls. Once too little is left for another step, the track stops and the request is cleared.
    // startMusic sets the volume afresh.
    if (musicTrack->volume() > 0.0004f) {
        musicTrack->setVolume(musicTrack->volume() - 0.0004f);
    } else {
        musicTrack->stop();
        fadeOutMusic = false;
    }
}

void CameraControl::showHint() {
    // The range check also guards the two lookups below, which use levelNum as an index. An empty
    // title means the level has no hint.
    if (!GameSettings::hintsEnabled || levelNum < 0 || levelNum > 99) return;
    const std::string& title = GameGlobals::gameHintTitle[size_t(levelNum)];
    if (title.empty() || !gameHint) return;
    if (auto* hint = gameHint->getComponent<HintScript>())
        hint->showHint(title, GameGlobals::gameHintDesc[size_t(levelNum)]);
}

// ---- completion -----------------------------------------------------------------

void CameraControl::uploadScoreOnline() {
    if (levelNum < 0 || levelNum > 99) return;
    // Through the outbox: a score made offline is kept and sent when the server answers again.
    ServerRequests::ScoreUpload score;
    // levelNum counts from 0, the uploaded level from 1: index 0 is sent as level 1.
    score.level = levelNum + 1;
    score.nick = GameGlobals::playerName;
    score.seconds = currentTime;
    score.moves = movesCount;
    score.artifact = artifact;
    score.abilityA = GameGlobals::abilityA;
    score.abilityB = GameGlobals::abilityB;
    score.marble = GameGlobals::marbleSelected;
    scoreUpload_ = Outbox::uploadScore(score);
}

// All progress flags and level statuses are written before the record is gathered from the globals
// at the end; anything set after that would miss this upload.
void CameraControl::doLevelCompleteActions() {
    if (movesCount >= 20) GameGlobals::completed20Throws = true;
    // Whole seconds decide the time goals: 1.9 s becomes 1 and still earns the quick finish on the
    // first level, while 599.9 s falls short of ten minutes.
    const long long t = (long long)currentTime;
    if (t >= 600) GameGlobals::completed10Mins = true;
    if (levelNum == 0 && t <= 1) GameGlobals::completed2Secs = true;
    if (levelNum >= 0 && levelNum <= 99) {
        Log::info("SETTING LEVELSTATUS " + std::to_string(levelNum));
        GameGlobals::setLevelStatus(levelNum);
        if (currentTrophy == 1) GameGlobals::setGoldLevelStatus(levelNum);
    }
    // The whole record, so the new balance and status reach the server; kept until it does.
    recordUpload_ = Outbox::uploadRecord(GameGlobals::playerName, AccountSync::recordFromGlobals());
}

// Reads the handles kept by the two uploads, where 0 means nothing was sent. Call it repeatedly:
// the notice appears while either upload is being retried and clears afterwards.
void CameraControl::showUploadState() {
    if (!ELUploadText) return;
    const bool offline = (scoreUpload_ && Outbox::retrying(scoreUpload_)) ||
                         (recordUpload_ && Outbox::retrying(recordUpload_));
    const std::string text = offline ? TavoLocalize::get(TextCode::SavedWillUpload) : "";
    // Touches the text only when it changes, as repeated calls mostly find the same state.
    if (ELUploadText->text() != text) ELUploadText->setText(text);
}
