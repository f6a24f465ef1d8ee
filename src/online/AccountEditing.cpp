/*
 * Shows the signed-in account in fields that can't be edited and leads on to the other account
 * screens. buildAccountEditingScene() lays out the form and hands its widgets to the
 * AccountEditing component on the camera object. start() then hides what does not fit the kind of
 * account and asks the server for the data, and the reply fills the fields.
 * GameGlobals::isTemporary is read twice, by the builder for the room rows take and by start() for
 * what is visible, so a change to one needs the same change in the other.
 */
#include "online/AccountEditing.h"

#include "frontend/Currency.h"
#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MarbleLook.h"
#include "online/AccountForm.h"
#include "online/AccountKeys.h"
#include "online/ServerRequests.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "progress/GameGlobals.h"
#include "progress/TextCodes.h"

void AccountEditing::start() {
    if (!startMenu(SceneFlow::bootHasRun(), "Intro")) return;
    playerName = GameGlobals::playerName;
    // playerName must be set by now: the reply handler writes that member into the nickname field.
    getAccountData(playerName);
    if (marble) marble->setMarbleType(GameGlobals::marbleSelected);
    if (passwordText) passwordText->setEnabled(false);
    // The builder makes the button for both kinds of account, so a named one has to have it
    // switched off here.
    if (migrateButton) migrateButton->setActive(GameGlobals::isTemporary);
    if (viewPassword) viewPassword->setActive(GameGlobals::isTemporary);
    if (emailFieldObj) emailFieldObj->setActive(!GameGlobals::isTemporary);
    if (emailLabelObj) emailLabelObj->setActive(!GameGlobals::isTemporary);
}

void AccountEditing::update() {
    if (backPressed()) doBack();
}

void AccountEditing::togglePassword() {
    if (Text* t = passwordText.get()) t->setEnabled(!t->enabled());
}

void AccountEditing::doLogout() {
    AccountKeys::forget(GameGlobals::playerName);  // this device no longer writes the account
    PreferenceStore::shared().deleteKey("PlayerName");
    GameGlobals::loggedIn = false;
    // Still needed after forget(), which flushes before "PlayerName" is deleted, and not at all
    // when no key was held.
    PreferenceStore::shared().flush();
    loadScene("Title");
}

void AccountEditing::getAccountData(const std::string& player) {
    startTask(ServerRequests::getAccountData(player, [this](const Reply<Protocol::AccountData>& r) {
        // A reply has three outcomes: a failed call is logged and leaves the fields alone, a reply
        // that is not ok blanks them under an error text, and an ok one fills them.
        if (r.failed()) {
            Log::warning("getAccountData failed: " + r.error);
            return;
        }
        if (!r.ok()) {
            if (nickNameField) nickNameField->setText("Network Error");
            for (auto* f : {&passwordField, &emailField, &walletField})
                if (*f) (*f)->setText("");
            if (passwordText) passwordText->setText("");
            return;
        }
        if (nickNameField) nickNameField->setText(playerName);
        if (passwordField) passwordField->setText(r.value.password);
        // Filled even while hidden, so togglePassword() only has to switch the text on.
        if (passwordText) passwordText->setText(r.value.password);
        if (emailField) emailField->setText(r.value.email);
        if (walletField) walletField->setText(formatCurrency(r.value.cash));
    }));
}

void buildAccountEditingScene(Scene& s) {
    using namespace UiKit;
    AccountForm f = buildAccountForm(s, TextCode::AccountTitle);
    auto* c = f.camera->addComponent<AccountEditing>();
    setUpAccountCamera(*c, f);
    c->marble = f.marble;
    // Hands the field back so that it can wrap addField() in one expression.
    const auto readOnly = [](InputField* field) {
        field->setInteractable(false);
        return field;
    };
    c->nickNameField =
        readOnly(f.addField("nickNameField", "NicknameLabel", TextCode::Nickname, TextCode::Nickname));
    InputField* pass =
        readOnly(f.addField("passwordField", "PasswordLabel", TextCode::Password, TextCode::Password, true));
    c->passwordField = pass;
    // The plain password sits in the field over its mask while shown.
    Text* plain =
        label(&pass->gameObject(), "passwordText", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {512, 40}}, "",
              21, TextAnchor::MiddleLeft, Palette::gold);
    c->passwordText = plain;
    GUIButton* view = button(&pass->gameObject(), "viewPassword",
                             Place{{1, 0.5f}, {1, 0.5f}, {-6, 0}, {150, rowHeight() - 10}},
                             TextCode::ShowPassword, Style::Quiet, [c](int) { c->togglePassword(); });
    c->viewPassword = &view->gameObject();
    // Added by hand because this button does not come from addButtons(); at this point it follows
    // the password field in the Tab order.
    f.tabs->add(view);
    const float before = f.y;
    c->emailField = readOnly(f.addField("emailField", "EmailLabel", TextCode::Email, TextCode::Email));
    c->emailFieldObj = &c->emailField->gameObject();
    // addField() returns just the field, so the label is found by the name given to it above.
    c->emailLabelObj = f.panel->findInHierarchy("EmailLabel");
    // Putting the cursor back lets the wallet row take the e-mail row's place; start() switches
    // off the two objects that would lie under it.
    if (GameGlobals::isTemporary) f.y = before;  // no e-mail row for a temporary account
    c->walletField = readOnly(f.addField("walletField", "WalletLabel", TextCode::Wallet, TextCode::Wallet));
    f.addButtons(
        {{"BackButton", TextCode::Back, Style::Normal, [c] { c->doBack(); }},
         {"ChangePasswordButton", TextCode::ChangePassword, Style::Normal, [c] { c->doChangePassword(); }},
         {"LogoutButton", TextCode::Logout, Style::Danger, [c] { c->doLogout(); }}});
    if (GameGlobals::isTemporary) {
        auto b = f.addButtons(
            {{"migrateButton", TextCode::MigrateAccount, Style::Primary, [c] { c->doMigrate(); }}});
        c->migrateButton = &b.front()->gameObject();
    } else {
        auto b = f.addButtons(
            {{"migrateButton", TextCode::MigrateAccount, Style::Primary, [c] { c->doMigrate(); }}});
        c->migrateButton = &b.front()->gameObject();
        // Undoes what addButtons() took: 8 above the row, the row height and 20 below, which is
        // rowHeight() + 28. Change this sum if that spacing changes.
        f.y += rowHeight() + 28;  // hidden for a named account: no room kept
    }
    f.finish();
}
