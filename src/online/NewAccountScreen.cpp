/*
 * Runs the part of an account form that does not depend on which request is sent. OK and Enter
 * both end in doOK(), which reads the fields, applies the derived screen's checks() and passes the
 * values to its send(). The derived class sets and clears busy_ around its request.
 * addNewAccountRows() fills in the widget references while the scene is built, before start() uses
 * them.
 */
#include "online/NewAccountScreen.h"

#include "online/AccountForm.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

void NewAccountScreen::start() {
    if (!startMenu(ready(), "Intro")) return;
    if (nickNameField) nickNameField->select();
    if (profanityInfoText) profanityInfoText->setEnabled(false);
}

void NewAccountScreen::update() {
    // Back is tested first, so a frame that has both keys leaves the screen and sends nothing.
    if (backPressed())
        leave();
    else if (enterPressed())
        doOK();
}

NewAccountFields NewAccountScreen::fields() const {
    return {nickNameField.get(), passwordField.get(), emailField.get(), infoText.get(),
            profanityInfoText.get()};
}

void NewAccountScreen::doProfanityCheck() { showProfanityWarning(fields()); }

void NewAccountScreen::doOK() {
    // Without this a second press of Enter during a request would ask for the same account twice.
    if (busy_) return;
    const NewAccountFields f = fields();
    if (!passNewAccountChecks(f, checks(f.nickname(), f.passwordText(), f.emailText()))) return;
    send(f.nickname(), f.passwordText(), f.emailText());
}

void addNewAccountRows(AccountForm& f, NewAccountScreen& c) {
    c.nickNameField =
        f.addField("nickNameField", "NicknameLabel", TextCode::Nickname, TextCode::Nickname, false, 24);
    c.passwordField =
        f.addField("passwordField", "PasswordLabel", TextCode::Password, TextCode::Password, true);
    c.emailField = f.addField("emailField", "EmailLabel", TextCode::Email, TextCode::Email);
    c.emailField->setContentType(InputField::ContentType::EmailAddress);
    c.infoText = f.addLine("infoText", 19, UiKit::Palette::warning, 48);
    c.profanityInfoText = f.addLine("profanityInfoText", 19, UiKit::Palette::warning);
    c.profanityInfoText->setText(TavoLocalize::get(TextCode::NicknameNotAllowed));
    // The callback outlives this function, so it keeps a pointer to the screen by value.
    NewAccountScreen* screen = &c;
    c.nickNameField->onValueChanged = [screen](const std::string&) { screen->doProfanityCheck(); };
}
