// NickNameCamera: "AccountCreation": a new named account (nickname, password,
// e-mail), checked on the device first, then asked of the server.
#pragma once

#include "online/NewAccountScreen.h"

class Scene;

class NickNameCamera : public NewAccountScreen {
public:
    void doCancel() { loadScene("Title"); }
    void doLogin() { loadScene("AccountLogin"); }
    void addPlayer(const std::string& nick, const std::string& pass, const std::string& email);

protected:
    bool ready() const override { return SceneFlow::bootHasRun(); }
    std::vector<AccountRules::Failure> checks(const std::string& nick, const std::string& pass,
                                              const std::string& email) const override {
        return AccountRules::checkCreation(nick, pass, email);
    }
    void send(const std::string& nick, const std::string& pass, const std::string& email) override {
        addPlayer(nick, pass, email);
    }
    void leave() override { doCancel(); }
};

void buildAccountCreationScene(Scene& scene);
