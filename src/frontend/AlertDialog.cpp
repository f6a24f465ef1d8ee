/*
 * Runs two modal boxes through one switch each: setShown turns the objects on or off, moves the
 * keyboard focus and records alertOn, and showing, hiding and both answers go through it. An
 * answer closes the box first and then reports 1 or 0 through alertCallback. update looks at the
 * keys only while alertOn is set, so a hidden box takes neither Enter nor Escape.
 */
#include "frontend/AlertDialog.h"

#include "frontend/GUIButton.h"
#include "frontend/KeyHabits.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/TavoLocalize.h"

namespace {
void setActive(const ObjectRef<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}

// The focus goes into the dialog and back out with it.
void moveFocus(bool wasOn, bool on, ObjectRef<Selectable>& before) {
    // Only a change of state moves the focus. Showing a dialog that is already up would otherwise
    // overwrite the remembered control with whatever is selected by then.
    if (on && !wasOn) before = ButtonFocus::takeAway();
    if (!on && wasOn) ButtonFocus::giveBack(before);
}

// Enter is the focused button's when the keys reached one.
bool enterForDialog() { return !ButtonFocus::keyFocused() && KeyHabits::take(Key::Return); }
}  // namespace

void AlertDialog::setShown(bool on) {
    for (const auto* o : {&CancelObject, &OKObject, &TitleObject, &TextObject, &AlertObject})
        setActive(*o, on);
    // Has to come before alertOn is written: the old value tells moveFocus whether this is an
    // opening, a closing or a repeat.
    moveFocus(alertOn, on, focusBefore_);
    alertOn = on;
}

void AlertDialog::showAlert(const std::string& tTxt, const std::string& cTxt, std::shared_ptr<Texture> iTxt) {
    setShown(true);
    if (AlertImage) {
        if (!iTxt)
            AlertImage->setEnabled(false);
        else
            AlertImage->setTexture(std::move(iTxt));  // its enabled state stays as it was
    }
    if (AlertTitleText) AlertTitleText->setText(tTxt);
    if (AlertContentText) AlertContentText->setText(cTxt);
}

void AlertDialog::hideAlert() { setShown(false); }

void AlertDialog::doAlertOK() {
    // Hidden before the callback runs, so a callback that shows this dialog again does not have it
    // closed under it.
    hideAlert();
    if (alertCallback) alertCallback(1);
}

void AlertDialog::doAlertCancel() {
    hideAlert();
    if (alertCallback) alertCallback(0);
}

void AlertDialog::update() {
    if (!alertOn) return;
    if (enterForDialog())
        doAlertOK();
    else if (KeyHabits::take(Key::Escape))
        doAlertCancel();
}

std::string StartupAlert::message(const std::string& userName) {
    return TavoLocalize::get(346) + " " + userName + ". " + TavoLocalize::get(347);
}

void StartupAlert::setShown(bool on) {
    for (const auto* o : {&OKObject, &TitleObject, &TextObject, &AlertObject}) setActive(*o, on);
    moveFocus(alertOn, on, focusBefore_);
    alertOn = on;
}

void StartupAlert::start() {
    // A note asked for before the first frame (a reply that came at once) stays.
    if (!shownBeforeStart_) hideAlert();
}

void StartupAlert::showAlert(const std::string& userName) {
    shownBeforeStart_ = true;
    setShown(true);
    if (AlertContentText) AlertContentText->setText(message(userName));
}

void StartupAlert::hideAlert() { setShown(false); }

void StartupAlert::doAlertOK() {
    hideAlert();
    if (alertCallback) alertCallback(1);
}

void StartupAlert::doAlertCancel() {
    hideAlert();
    if (alertCallback) alertCallback(0);
}

void StartupAlert::update() {
    if (!alertOn) return;
    if (enterForDialog())
        doAlertOK();
    else if (KeyHabits::take(Key::Escape))
        doAlertCancel();
}
