// NewAccountScreen: what the two screens that name an account share (creation
// and migration): the nickname, password and e-mail fields, the message and
// the profanity warning, the checks in order, the filter, and the keys.
#pragma once

#include <string>
#include <vector>

#include "frontend/SceneFlow.h"
#include "online/AccountRules.h"
#include "platform/core/ObjectRef.h"

class InputField;
struct AccountForm;
struct NewAccountFields;
class Text;

class NewAccountScreen : public MenuCamera {
public:
    ObjectRef<InputField> nickNameField, passwordField, emailField;
    ObjectRef<Text> infoText, profanityInfoText;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doOK();
    void doProfanityCheck();

protected:
    virtual bool ready() const = 0;  // the start guard's check
    virtual std::vector<AccountRules::Failure> checks(const std::string& nick, const std::string& pass,
                                                      const std::string& email) const = 0;
    // Sends the request for a nickname (composed form) that passed every check.
    virtual void send(const std::string& nick, const std::string& pass, const std::string& email) = 0;
    virtual void leave() = 0;  // Escape
    NewAccountFields fields() const;
    bool busy_ = false;  // a request is on its way: OK waits for its answer
};

// The shared rows of the two forms: the three fields, the message and the warning.
void addNewAccountRows(AccountForm& form, NewAccountScreen& screen);
