/*
 * Builds the panel shared by the account screens and shows the results of their checks. The form's
 * y is a cursor that starts under the title and runs downwards as negative numbers: addField(),
 * addLine() and addButtons() place a row at y and lower it, and finish() turns the final y into
 * the panel's height, so it has to come after the last row. The check helpers work on the widgets
 * afterwards, writing messages and moving the focus.
 */
#include "online/AccountForm.h"

#include <algorithm>

#include "frontend/GUIButton.h"
#include "frontend/KeyFocus.h"
#include "frontend/MenuStage.h"
#include "frontend/SceneFlow.h"
#include "platform/common/Nickname.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/services/ProfanityFilter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {
constexpr float kPanelWidth = 600;
// Centred in the panel, this leaves (600 - 540) / 2 = 30 on either side.
constexpr float kInner = 540;
// Given to both the stage and the camera controller, so the two agree on the heading.
constexpr float kHeading = 0.5f;  // the fixed camera heading of the account screens, radians
}  // namespace

AccountForm buildAccountForm(Scene& s, int titleCode) {
    using namespace UiKit;
    Backdrop::Look look;
    look.nebulaA = Color(0.12f, 0.25f, 0.5f, 1);
    look.nebulaB = Color(0.4f, 0.12f, 0.4f, 1);
    MenuStage stage = buildMenuStage(s, look, 2.6f, kHeading);
    AccountForm f;
    f.camera = stage.camera;
    f.target = stage.target;
    f.marble = stage.marble;
    Root ui = makeRoot(s);
    f.tabs = ui.safe->addComponent<KeyFocus>();
    // The height of 600 is provisional; finish() replaces it.
    Image* p = panel(ui.safe, "AccountPanel", Place{{0, 0.5f}, {0, 0.5f}, {48, 0}, {kPanelWidth, 600}});
    f.panel = &p->gameObject();
    // One line: a long title shrinks rather than running into the first label.
    localLabel(f.panel, "TitleText", Place{{0.5f, 1}, {0.5f, 1}, {0, -18}, {kInner, 50}}, titleCode, 34,
               TextAnchor::MiddleLeft, Palette::gold)
        ->setWrap(false);
    // The title starts at -18 and is 50 high, so it ends at -68; the first row begins 14 below
    // that.
    f.y = -82;
    return f;
}

void setUpAccountCamera(MenuCamera& c, const AccountForm& f) {
    c.target = f.target;
    c.headingAngle = kHeading;
    c.orbiting = false;
    c.oscillating = true;
    c.oscillationAmplitude = 0.35f;
    c.distanceFromTarget = 8.5f;
    c.heightAboveGround = 1.8f;
}

// Takes 30 for the label, then the row height and a gap of 12. The field joins the Tab order here,
// so the order of calls is the order of tabbing.
InputField* AccountForm::addField(const std::string& name, const std::string& labelName, int labelCode,
                                  int placeholderCode, bool password, int limit) {
    using namespace UiKit;
    localLabel(panel, labelName, Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {kInner, 28}}, labelCode, 19,
               TextAnchor::MiddleLeft, Palette::dim);
    y -= 30;
    const float h = rowHeight();
    InputField* field = UiKit::field(panel, name, Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {kInner, h}},
                                     placeholderCode, password, limit);
    y -= h + 12;
    tabs->add(field);
    return field;
}

// Starts empty and stays out of the Tab order; it takes its height plus 4.
Text* AccountForm::addLine(const std::string& name, int fontSize, Color color, float height) {
    Text* t = UiKit::label(panel, name, UiKit::Place{{0.5f, 1}, {0.5f, 1}, {0, y}, {kInner, height}}, "",
                           fontSize, TextAnchor::MiddleLeft, color);
    y -= height + 4;
    return t;
}

std::vector<GUIButton*> AccountForm::addButtons(const std::vector<ButtonSpec>& buttons) {
    using namespace UiKit;
    std::vector<GUIButton*> out;
    const float h = rowHeight();
    const float gap = 12;
    // The main button takes a larger share, so its caption (often the longest) stays readable.
    const size_t n = std::max<size_t>(1, buttons.size());
    // Three buttons share 540 - 24 = 516: the first gets 40%, 206.4, and the others 154.8 each.
    // Two share 528 as 306.24 and 221.76, and a single one takes the full 540.
    const float span = kInner - gap * (n - 1);
    const float mainShare = n == 1 ? 1.0f : n == 2 ? 0.58f : 0.4f;
    float x = -kInner / 2;
    y -= 8;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        // The division by n - 1 is reached only from the second button on, when n is at least 2.
        const float w = i == 0 ? span * mainShare : span * (1 - mainShare) / (n - 1);
        // The click handler keeps its own copy, as the list of specs may be gone by the time of a
        // click.
        auto action = b.action;
        // Centred pivots: a button grows under the pointer about its middle.
        out.push_back(button(panel, b.name, Place{{0.5f, 1}, {0.5f, 0.5f}, {x + w / 2, y - h / 2}, {w, h}},
                             b.code, b.style, [action](int) {
                                 if (action) action();
                             }));
        tabs->add(out.back());
        x += w + gap;
    }
    y -= h + 20;
    return out;
}

void AccountForm::finish() {
    // y is negative, so a cursor at -420 gives a height of 420. The rows hang from the top edge
    // and keep their places.
    if (auto* rt = panel->getComponent<RectTransform>()) rt->setSizeDelta(Vec2(kPanelWidth, -y));
}

void focusField(InputField* field) {
    // Later in this frame: a press that ran the check also clears the focus
    // when the event system handles it, after the button's callback.
    if (field) field->invoke(0, [field] { field->select(); });
}

bool showFailures(const std::vector<AccountRules::Failure>& failures, Text* info,
                  const std::function<InputField*(AccountRules::Field)>& fieldFor) {
    for (const auto& f : failures) {
        // Each message overwrites the one before, so the last failure's text is what remains.
        if (info) info->setText(f.message);
        focusField(fieldFor(f.focus));
    }
    return failures.empty();
}

// A missing field reads as empty text. Only the nickname is normalised; the password and e-mail go
// as typed.
std::string NewAccountFields::nickname() const { return nickname::normalize(nick ? nick->text() : ""); }
std::string NewAccountFields::passwordText() const { return password ? password->text() : ""; }
std::string NewAccountFields::emailText() const { return email ? email->text() : ""; }

bool passNewAccountChecks(const NewAccountFields& f, const std::vector<AccountRules::Failure>& failures) {
    const bool passed = showFailures(failures, f.info, [&f](AccountRules::Field field) -> InputField* {
        if (field == AccountRules::Field::Password) return f.password;
        if (field == AccountRules::Field::Email) return f.email;
        // The nickname field is also the fallback for any other Field value.
        return f.nick;
    });
    // Runs even after failed checks, so the warning can appear beside their message.
    if (ProfanityFilter::shared().containsProfanity(f.nickname())) {
        if (f.profanityInfo) f.profanityInfo->setEnabled(true);
        return false;
    }
    if (!passed) return false;
    if (f.profanityInfo) f.profanityInfo->setEnabled(false);
    return true;
}

void showProfanityWarning(const NewAccountFields& f) {
    if (f.profanityInfo)
        f.profanityInfo->setEnabled(ProfanityFilter::shared().containsProfanity(f.nickname()));
}
