/*
 * Signs a player in through a small state machine. doOK() checks the input and checkPlayer() sends
 * it; an accepted reply sets state to 1. fixedUpdate() picks that up, asks for the account's
 * record and moves to 2, and the record's reply sets 3, on which the next fixed step loads the
 * title. The replies just change state, and the steps that follow from it are taken in
 * fixedUpdate().
 */
#include "online/AccountLogin.h"

#include "online/AccountForm.h"
#include "online/AccountRules.h"
#include "online/ServerRequests.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TextCodes.h"

void AccountLogin::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    if (nickNameField) nickNameField->select();
    state = 0;
}

void AccountLogin::update() {
    // Back is tested first, so it wins when both keys are pressed in one frame.
    if (backPressed())
        doCancel();
    else if (enterPressed())
        doOK();
}

void AccountLogin::fixedUpdate() {
    orbitStep();
    if (state == 1) {
        getAccountDataExtended(nickNameField ? nickNameField->text() : GameGlobals::playerName);
        // Leaving state 1 keeps the next fixed step from asking again.
        state = 2;
    } else if (state == 3) {
        loadScene("Title");
    }
}

void AccountLogin::doOK() {
    const std::string nick = nickNameField ? nickNameField->text() : "";
    const std::string pass = passwordField ? passwordField->text() : "";
    const bool passed = showFailures(
        AccountRules::checkLogin(nick, pass), infoText.get(), [this](AccountRules::Field f) -> InputField* {
            return f == AccountRules::Field::Password ? passwordField.get() : nickNameField.get();
        });
    // checking_ covers the password request and state what comes after it, so a second press
    // repeats the checks but sends nothing.
    if (passed && state == 0 && !checking_) checkPlayer(nick, pass);
}

void AccountLogin::checkPlayer(const std::string& nick, const std::string& pass) {
    checking_ = true;
    // nick is captured by value: the name that was checked is the one stored, even if the field is
    // edited meanwhile.
    startTask(ServerRequests::checkPlayer(nick, pass, [this, nick](const Reply<bool>& r) {
        // Cleared before the outcome is looked at, so OK works again after a failure or a refusal.
        checking_ = false;
        if (r.failed()) {
            Log::warning("checkPlayer failed: " + r.error);
            return;
        }
        if (r.ok()) {
            PreferenceStore::shared().setString("PlayerName", nick);
            GameGlobals::playerName = nick;
            GameGlobals::loggedIn = true;
            state = 1;
            if (infoText) infoText->setText("...logging you in...");
            PreferenceStore::shared().flush();
        } else {
            if (infoText) infoText->setText("Username not found or invalid password!");
        }
    }));
}

void AccountLogin::getAccountDataExtended(const std::string& nick) {
    startTask(ServerRequests::getAccountDataExtended(nick, [this](const Reply<Protocol::AccountRecord>& r) {
        if (r.failed()) {
            Log::warning("getAccountDataExtended failed: " + r.error);
            return;  // the screen keeps waiting; Cancel returns to the title
        }
        if (r.ok()) {
            // Only the reply's success counts here; the record in it is not applied.
            state = 3;
        } else {
            if (infoText) infoText->setText("We're sorry, an error occurred!");
            // Back to idle, so the player can press OK again.
            state = 0;
        }
    }));
}

void buildAccountLoginScene(Scene& s) {
    AccountForm f = buildAccountForm(s, TextCode::Login);
    auto* c = f.camera->addComponent<AccountLogin>();
    setUpAccountCamera(*c, f);
    // The limit of 24 lies above the 19 characters checkLogin() accepts, so a name that is too
    // long can be typed and gets its message.
    c->nickNameField =
        f.addField("nickNameField", "NicknameLabel", TextCode::Nickname, TextCode::Nickname, false, 24);
    c->passwordField =
        f.addField("passwordField", "PasswordLabel", TextCode::Password, TextCode::Password, true);
    c->infoText = f.addLine("infoText", 19, UiKit::Palette::warning, 48);
    f.addButtons({{"OKButton", TextCode::Login, UiKit::Style::Primary, [c] { c->doOK(); }},
                  {"CancelButton", TextCode::Cancel, UiKit::Style::Quiet, [c] { c->doCancel(); }}});
    f.finish();
}
