#include "online/NickNameCamera.h"

#include "online/AccountForm.h"
#include "online/AccountRules.h"
#include "online/ServerRequests.h"
#include "platform/common/Nickname.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

void NickNameCamera::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    if (nickNameField) nickNameField->select();
    if (profanityInfoText) profanityInfoText->setEnabled(false);
}

void NickNameCamera::update() {
    if (backPressed())
        doCancel();
    else if (enterPressed())
        doOK();
}

void NickNameCamera::doProfanityCheck() { showProfanityWarning(fields()); }

NewAccountFields NickNameCamera::fields() const {
    return {nickNameField.get(), passwordField.get(), emailField.get(), infoText.get(),
            profanityInfoText.get()};
}

void NickNameCamera::doOK() {
    if (busy_) return;
    const NewAccountFields f = fields();
    if (!passNewAccountChecks(f, AccountRules::checkCreation(f.nickname(), f.passwordText(), f.emailText())))
        return;
    addPlayer(f.nickname(), f.passwordText(), f.emailText());
}

void NickNameCamera::addPlayer(const std::string& nick, const std::string& pass, const std::string& email) {
    busy_ = true;
    startTask(ServerRequests::addPlayer(nick, pass, email, [this, nick](const Reply<bool>& r) {
        busy_ = false;
        if (r.failed()) {
            Log::warning("addPlayer failed: " + r.error);
            return;
        }
        if (r.status == ReplyStatus::Refused) {
            if (infoText) infoText->setText(TavoLocalize::get(364));
            if (nickNameField) nickNameField->select();
            return;
        }
        if (!r.ok()) {
            // Only a plain OK made the account; anything else made nothing to sign in to.
            Log::warning("addPlayer: unexpected reply");
            if (infoText) infoText->setText(TavoLocalize::get(366));
            return;
        }
        PreferenceStore::shared().setString("PlayerName", nick);
        PreferenceStore::shared().flush();
        GameGlobals::playerName = nick;
        GameGlobals::loggedIn = false;
        loadScene("Title");
    }));
}

void buildAccountCreationScene(Scene& s) {
    AccountForm f = buildAccountForm(s, TextCode::CreateAccount);
    auto* c = f.camera->addComponent<NickNameCamera>();
    setUpAccountCamera(*c, f);
    c->nickNameField =
        f.addField("nickNameField", "NicknameLabel", TextCode::Nickname, TextCode::Nickname, false, 24);
    c->passwordField =
        f.addField("passwordField", "PasswordLabel", TextCode::Password, TextCode::Password, true);
    c->emailField = f.addField("emailField", "EmailLabel", TextCode::Email, TextCode::Email);
    c->emailField->setContentType(InputField::ContentType::EmailAddress);
    c->infoText = f.addLine("infoText", 19, UiKit::Palette::warning, 48);
    c->profanityInfoText = f.addLine("profanityInfoText", 19, UiKit::Palette::warning);
    c->profanityInfoText->setText(TavoLocalize::get(TextCode::NicknameNotAllowed));
    c->nickNameField->onValueChanged = [c](const std::string&) { c->doProfanityCheck(); };
    f.addButtons({{"OKButton", TextCode::CreateAccount, UiKit::Style::Primary, [c] { c->doOK(); }},
                  {"LoginButton", TextCode::Login, UiKit::Style::Normal, [c] { c->doLogin(); }},
                  {"CancelButton", TextCode::Cancel, UiKit::Style::Quiet, [c] { c->doCancel(); }}});
    f.finish();
}
