// AccountChangePW: "AccountChangePW": a new password for the account in use.
#pragma once

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class GUIButton;
class InputField;
class Scene;
class Text;

class AccountChangePW : public MenuCamera {
public:
    // Each may be unset; a missing field is then read as empty text.
    ObjectRef<InputField> oldPasswordField, newPasswordField1, newPasswordField2;
    ObjectRef<Text> infoText;
    ObjectRef<GUIButton> OKButton;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doChangePassword();
    void doBack() { loadScene("AccountEditing"); }
    void updatePassword();

private:
    // True from sending until an unsuccessful reply. It stays true after success, which blocks
    // further requests while the screen waits to leave.
    bool busy_ = false;
};

void buildAccountChangePWScene(Scene& scene);
