// AccountEditing: "AccountEditing": the account's nickname, password, e-mail
// and wallet, with the ways on: log out, change the password, and for a
// temporary account, make it a real one.
#pragma once

#include <string>

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class GUIButton;
class InputField;
class MarbleDisplay;
class Scene;
class Text;

class AccountEditing : public MenuCamera {
public:
    ObjectRef<InputField> nickNameField, passwordField, emailField, walletField;  // shown, not edited
    ObjectRef<Text> passwordText;  // the password in plain text, hidden at first
    ObjectRef<GameObject> viewPassword, migrateButton;
    ObjectRef<GameObject> emailFieldObj, emailLabelObj;
    ObjectRef<Text> emailLabel;
    ObjectRef<MarbleDisplay> marble;  // the displayed marble on `target`
    std::string playerName;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doBack() { loadScene("Title"); }
    void doLogout();
    void doMigrate() { loadScene("AccountMigration"); }
    void doChangePassword() { loadScene("AccountChangePW"); }
    void togglePassword();
    void getAccountData(const std::string& player);
};

void buildAccountEditingScene(Scene& scene);
