/*
 * Sends the temporary account's name with the new nickname, password and e-mail to the server, and
 * on success makes the new name the current one. The builder fills the screen, send() starts the
 * request through migrateAccount(), and the reply either stays on the screen or returns to the
 * title.
 */
#include "online/AccountMigration.h"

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

// The arguments go unused because migrateAccount() reads the fields itself.
void AccountMigration::send(const std::string&, const std::string&, const std::string&) {
    // The cash is widened before the bonus is added, so the sum is made in long long: 500 becomes
    // 20500.
    migrateAccount(PreferenceStore::shared().getString("DefaultName"),
                   static_cast<long long>(GameGlobals::playerCash) + kMigrationBonus);
}

void AccountMigration::migrateAccount(const std::string& fromName, long long cash) {
    // Normalised once, so the name sent and the name stored on success are the same; the reply
    // handler holds its own copy.
    const std::string to = nickname::normalize(nickNameField ? nickNameField->text() : "");
    const std::string pass = passwordField ? passwordField->text() : "";
    const std::string email = emailField ? emailField->text() : "";
    busy_ = true;
    startTask(
        ServerRequests::migrateAccount(fromName, to, pass, email, cash, [this, to](const Reply<bool>& r) {
            busy_ = false;
            if (r.failed()) {
                Log::warning("migrateAccount failed: " + r.error);
                return;
            }
            // Has to come before the general !ok() test, which would only log it and leave the
            // player without a reason.
            if (r.status == ReplyStatus::Refused) {
                if (infoText) infoText->setText("Nickname already taken, choose another");
                if (nickNameField) nickNameField->select();
                return;
            }
            if (!r.ok()) {
                Log::warning("migrateAccount: unexpected reply");
                return;
            }
            GameGlobals::loggedIn = false;
            GameGlobals::playerName = to;
            PreferenceStore::shared().setString("PlayerName", to);
            // Written out before the scene changes, so the new name is in the store by the time
            // the title loads.
            PreferenceStore::shared().flush();
            loadScene("Title");
        }));
}

void buildAccountMigrationScene(Scene& s) {
    AccountForm f = buildAccountForm(s, TextCode::MigrateAccount);
    auto* c = f.camera->addComponent<AccountMigration>();
    setUpAccountCamera(*c, f);
    addNewAccountRows(f, *c);
    f.addButtons({{"OKButton", TextCode::MigrateAccount, UiKit::Style::Primary, [c] { c->doOK(); }},
                  {"BackButton", TextCode::Back, UiKit::Style::Quiet, [c] { c->doBack(); }}});
    f.finish();
}
