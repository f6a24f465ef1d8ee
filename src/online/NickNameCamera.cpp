/*
 * Creates an account and remembers its nickname on the device. The base class calls send() once
 * the checks have passed, and that leads to addPlayer(), whose reply either leaves the player on
 * the form or stores the name and loads "Title". Nothing is stored before the server has answered
 * with a plain OK.
 */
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

void NickNameCamera::addPlayer(const std::string& nick, const std::string& pass, const std::string& email) {
    busy_ = true;
    startTask(ServerRequests::addPlayer(nick, pass, email, [this, nick](const Reply<bool>& r) {
        // Cleared before any of the early returns, so OK works again after every kind of answer.
        busy_ = false;
        if (r.failed()) {
            Log::warning("addPlayer failed: " + r.error);
            return;
        }
        // A refusal puts the focus back on the nickname for another try; the other fields keep
        // what was typed.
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
        // The name is flushed to the store before the scene changes, so it is still known if the
        // game closes right after.
        PreferenceStore::shared().setString("PlayerName", nick);
        PreferenceStore::shared().flush();
        GameGlobals::playerName = nick;
        // Creating the account does not sign the player in; the title scene starts with the new
        // name and no login.
        GameGlobals::loggedIn = false;
        loadScene("Title");
    }));
}

void buildAccountCreationScene(Scene& s) {
    AccountForm f = buildAccountForm(s, TextCode::CreateAccount);
    auto* c = f.camera->addComponent<NickNameCamera>();
    setUpAccountCamera(*c, f);
    addNewAccountRows(f, *c);
    f.addButtons({{"OKButton", TextCode::CreateAccount, UiKit::Style::Primary, [c] { c->doOK(); }},
                  {"LoginButton", TextCode::Login, UiKit::Style::Normal, [c] { c->doLogin(); }},
                  {"CancelButton", TextCode::Cancel, UiKit::Style::Quiet, [c] { c->doCancel(); }}});
    f.finish();
}
