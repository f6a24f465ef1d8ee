// AccountForm: the shared build of the five account screens: the backdrop
// with the player's marble beside a panel that holds a title, labelled fields,
// the message lines and a row of buttons; and the focus rule of their checks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/UiKit.h"
#include "online/AccountRules.h"

class GUIButton;
class InputField;
class MarbleDisplay;
class MenuCamera;
class Scene;
class KeyFocus;
class Text;

struct AccountForm {
    GameObject* camera = nullptr;
    GameObject* target = nullptr;
    MarbleDisplay* marble = nullptr;
    GameObject* panel = nullptr;
    KeyFocus* tabs = nullptr;  // fields and buttons as they are added
    float y = 0;  // where the next row goes, from the panel's top

    // A label over a field; returns the field. The label's object is `labelName`.
    InputField* addField(const std::string& name, const std::string& labelName, int labelCode,
                         int placeholderCode, bool password = false, int limit = 64);
    // A line of text (messages, read-outs).
    Text* addLine(const std::string& name, int fontSize, Color color, float height = 34);
    // The buttons in one row, left to right; the first is the main one. Fields
    // and buttons join the Tab order in the order they are added.
    struct ButtonSpec {
        std::string name;
        int code;
        UiKit::Style style;
        std::function<void()> action;
    };
    std::vector<GUIButton*> addButtons(const std::vector<ButtonSpec>& buttons);
    void finish();  // sizes the panel to its rows
};

// The camera gets the controller; the caller adds it to form.camera.
AccountForm buildAccountForm(Scene& scene, int titleCode);
// Places the controller's camera fields for the account screens' backdrop.
void setUpAccountCamera(MenuCamera& camera, const AccountForm& form);

// What the two screens that name a new account (creation, migration) type.
struct NewAccountFields {
    InputField* nick = nullptr;
    InputField* password = nullptr;
    InputField* email = nullptr;
    Text* info = nullptr;
    Text* profanityInfo = nullptr;
    // The nickname in the composed form the server keeps, and the other two.
    std::string nickname() const;
    std::string passwordText() const;
    std::string emailText() const;
};
// Every check in order, then the profanity filter, which stops the request
// whatever the checks gave and shows its warning. True when the request may go.
bool passNewAccountChecks(const NewAccountFields& f, const std::vector<AccountRules::Failure>& failures);
// The warning shows while the typed nickname fails the filter.
void showProfanityWarning(const NewAccountFields& f);

// The field a check points at gets the focus.
void focusField(InputField* field);
// Writes each failure's message into `info` and focuses its field, in order.
// Returns true when nothing failed.
bool showFailures(const std::vector<AccountRules::Failure>& failures, Text* info,
                  const std::function<InputField*(AccountRules::Field)>& fieldFor);
