// AccountMigration: "AccountMigration": the temporary account becomes a named
// one with the player's own nickname, password and e-mail, and 20000 shards more.
#pragma once

#include "online/NewAccountScreen.h"
#include "progress/GameGlobals.h"

class Scene;

class AccountMigration : public NewAccountScreen {
public:
    static constexpr int kMigrationBonus = 20000;

    void doBack() { loadScene("AccountEditing"); }
    void migrateAccount(const std::string& fromName, long long cash);

protected:
    bool ready() const override { return GameGlobals::gameGlobalsInitialized; }
    std::vector<AccountRules::Failure> checks(const std::string& nick, const std::string& pass,
                                              const std::string& email) const override {
        return AccountRules::checkMigration(nick, pass, email);
    }
    void send(const std::string& nick, const std::string& pass, const std::string& email) override;
    void leave() override { doBack(); }
};

void buildAccountMigrationScene(Scene& scene);
