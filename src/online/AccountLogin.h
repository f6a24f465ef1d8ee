// AccountLogin: "AccountLogin": signs in to an existing account, then checks
// that its record exists before handing over to the title, which fetches it.
#pragma once

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class InputField;
class Scene;
class Text;

class AccountLogin : public MenuCamera {
public:
    ObjectRef<InputField> nickNameField, passwordField, emailField;
    ObjectRef<Text> infoText;
    int state = 0;  // 0 idle, 1 login accepted, 2 account check running, 3 done

    void start() override;
    void fixedUpdate() override;
    void update() override;

    void doOK();
    void doCancel() { loadScene("Title"); }
    void checkPlayer(const std::string& nick, const std::string& pass);
    void getAccountDataExtended(const std::string& nick);

private:
    bool checking_ = false;  // the password check is on its way
};

void buildAccountLoginScene(Scene& scene);
