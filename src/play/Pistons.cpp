/*
 * Moves each piston along a straight local path, with its position worked out from the time since
 * activate() and not added up step by step. The activated flag makes later calls do nothing until
 * reset() or start() clears it. The start piston also passes through states that end with the slam
 * and the music.
 */
#include "play/Pistons.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "play/CameraControl.h"
#include "play/PlayTime.h"
#include "progress/GameSettings.h"

void StartStantuffoScript::reset() {
    startPosition = Vec3(0, -7, 0);
    endPosition = Vec3(0);
    gameObject().setLocalPosition(startPosition);
    state = 0;
    activated = false;
}

void StartStantuffoScript::activate() {
    if (activated) return;
    activated = true;
    startTime = Time::time();
    if (GameSettings::efxEnabled && slideSound) slideSound->play();
}

void StartStantuffoScript::fixedUpdate() {
    if (!activated) return;
    if (state == 0) {
        // Half of the elapsed seconds, so the lift takes 2 s: after 1 s t is 0.5 and y is -3.5.
        const float t = std::clamp(float(PlayTime::since(startTime)) * 0.5f, 0.0f, 1.0f);
        gameObject().setLocalPosition(startPosition + (endPosition - startPosition) * t);
        if (glm::distance(gameObject().localPosition(), endPosition) < 0.01f) {
            state = 1;
            startTime = Time::time();
        }
    } else if (state == 1) {
        // Runs on the step after arrival; the music starts whether or not effects are enabled.
        if (GameSettings::efxEnabled) {
            if (slideSound) slideSound->stop();
            if (slamSound) slamSound->play();
        }
        state = 2;
        if (CameraControl* cc = CameraControl::main()) cc->startMusic();
    }
}

void StantuffoScript::start() {
    startPosition = Vec3(0, -1.5f, 0);
    endPosition = Vec3(0, -7, 0);
    gameObject().setLocalPosition(startPosition);
    activated = false;
}

void StantuffoScript::activate() {
    if (activated) return;
    activated = true;
    startTime = Time::time();
    if (GameSettings::efxEnabled && slideSound) slideSound->play();
}

void StantuffoScript::fixedUpdate() {
    if (!activated) return;
    // Sinks 5.5 units in 5 s: after 2.5 s y is -4.25. The clamp then holds it at the bottom.
    const float t = std::clamp(float(PlayTime::since(startTime)) / 5.0f, 0.0f, 1.0f);
    gameObject().setLocalPosition(startPosition + (endPosition - startPosition) * t);
}
