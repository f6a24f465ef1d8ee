// AccountMigration: "AccountMigration": the temporary account becomes a named
// one with the player's own nickname, password and e-mail, and 20000 shards more.
#pragma once

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class InputField;
struct NewAccountFields;
class Scene;
class Text;

class AccountMigration : public MenuCamera {
public:
    static constexpr int kMigrationBonus = 20000;

    ObjectRef<InputField> nickNameField, passwordField, emailField;
    ObjectRef<Text> infoText, profanityInfoText;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doOK();
    void doProfanityCheck();
    void doBack() { loadScene("AccountEditing"); }
    void migrateAccount(const std::string& fromName, long long cash);

private:
    NewAccountFields fields() const;
    bool busy_ = false;
};

void buildAccountMigrationScene(Scene& scene);
