/*
 * Runs the form that replaces the current account's password. The OK button and the Enter key both
 * lead to doChangePassword(), which checks the two new entries locally and only then lets
 * updatePassword() send the request. The reply comes back in a callback that shows the result and
 * either frees the form for another try or leaves the screen.
 */
#include "online/AccountChangePW.h"

#include "frontend/GUIButton.h"
#include "online/AccountForm.h"
#include "online/AccountRules.h"
#include "online/ServerRequests.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"
#include "progress/TextCodes.h"

void AccountChangePW::start() {
    if (!startMenu(GameGlobals::gameGlobalsInitialized, "Intro")) return;
    if (oldPasswordField) oldPasswordField->select();
}

void AccountChangePW::update() {
    // Back is tested first, so when both keys arrive in one frame the form leaves without sending
    // anything.
    if (backPressed())
        doBack();
    else if (enterPressed())
        doChangePassword();
}

void AccountChangePW::doChangePassword() {
    // A request is under way or has succeeded; a further press must not send another.
    if (busy_) return;
    const std::string n1 = newPasswordField1 ? newPasswordField1->text() : "";
    const std::string n2 = newPasswordField2 ? newPasswordField2->text() : "";
    // Only the new entries are checked here; the old password goes to the server unchecked. The
    // lambda tells showFailures() which input belongs to a failure: the repeated entry for
    // NewPassword2, the first one for any other field.
    const bool passed = showFailures(
        AccountRules::checkPasswordChange(n1, n2), infoText.get(),
        [this](AccountRules::Field f) -> InputField* {
            return f == AccountRules::Field::NewPassword2 ? newPasswordField2.get() : newPasswordField1.get();
        });
    if (passed) updatePassword();
}

void AccountChangePW::updatePassword() {
    // Set before the task starts, so it already holds when the reply clears it.
    busy_ = true;
    const std::string oldPass = oldPasswordField ? oldPasswordField->text() : "";
    const std::string newPass = newPasswordField1 ? newPasswordField1->text() : "";
    startTask(ServerRequests::updatePassword(
        GameGlobals::playerName, oldPass, newPass, [this](const Reply<bool>& r) {
            if (r.failed()) {
                busy_ = false;
                Log::warning("updatePassword failed: " + r.error);
                return;
            }
            if (r.ok()) {
                if (infoText) infoText->setText(TavoLocalize::get(365));
                // The delay of 2 leaves the success line readable before the screen changes.
                invoke(2, [this] { doBack(); });
                return;  // stays busy: the screen is leaving
            }
            busy_ = false;
            // A refusal gets its own text, 367; every other unsuccessful status shows 366.
            if (infoText) infoText->setText(TavoLocalize::get(r.status == ReplyStatus::Refused ? 367 : 366));
        }));
}

void buildAccountChangePWScene(Scene& s) {
    AccountForm f = buildAccountForm(s, TextCode::ChangePassword);
    auto* c = f.camera->addComponent<AccountChangePW>();
    setUpAccountCamera(*c, f);
    c->oldPasswordField = f.addField("oldPasswordField", "OldPasswordLabel", TextCode::OldPassword,
                                     TextCode::OldPassword, true);
    c->newPasswordField1 = f.addField("newPasswordField1", "NewPasswordLabel", TextCode::NewPassword,
                                      TextCode::NewPassword, true);
    c->newPasswordField2 = f.addField("newPasswordField2", "RepeatPasswordLabel", TextCode::RepeatPassword,
                                      TextCode::RepeatPassword, true);
    c->infoText = f.addLine("infoText", 19, UiKit::Palette::warning, 48);
    auto b = f.addButtons(
        {{"OKButton", TextCode::ChangePassword, UiKit::Style::Primary, [c] { c->doChangePassword(); }},
         {"BackButton", TextCode::Back, UiKit::Style::Quiet, [c] { c->doBack(); }}});
    // front() is the OK button because it comes first in the list above.
    c->OKButton = b.front();
    f.finish();
}
