// NickNameCamera: "AccountCreation": a new named account (nickname, password,
// e-mail), checked on the device first, then asked of the server.
#pragma once

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class InputField;
struct NewAccountFields;
class Scene;
class Text;

class NickNameCamera : public MenuCamera {
public:
    ObjectRef<InputField> nickNameField, passwordField, emailField;
    ObjectRef<Text> infoText, profanityInfoText;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doOK();
    void doProfanityCheck();
    void doCancel() { loadScene("Title"); }
    void doLogin() { loadScene("AccountLogin"); }
    void addPlayer(const std::string& nick, const std::string& pass, const std::string& email);

private:
    NewAccountFields fields() const;
    bool busy_ = false;  // a request is on its way: OK waits for its answer
};

void buildAccountCreationScene(Scene& scene);
