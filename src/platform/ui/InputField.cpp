/*
 * Edits one line of text from the keyboard while the field holds the selection. The selection
 * callbacks switch focused_, which decides whether update() reads keys. Text is stored as UTF-8
 * but edited as decoded code points, so the caret and the limit count letters, not bytes.
 * refresh() then passes the result to the text widget and the placeholder.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/Font.h"
#include "platform/common/Utf8.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/system/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

void InputField::setText(std::string t) {
    std::u32string cps = utf8::decode(t);
    if (limit_ > 0 && static_cast<int>(cps.size()) > limit_) cps.resize(limit_);
    text_ = utf8::encode(cps);
    // A focused field keeps its caret where it was, pulled back if the text got shorter: caret 7
    // becomes 5 when the new text has 5 letters. An unfocused field moves it to the end.
    caret_ = std::min(caret_, static_cast<int>(cps.size()));
    if (!focused_) caret_ = static_cast<int>(cps.size());
    refresh();
}

void InputField::setCaretPosition(int p) {
    caret_ = std::clamp(p, 0, static_cast<int>(utf8::decode(text_).size()));
}

std::string InputField::displayText() const {
    if (type_ != ContentType::Password) return text_;
    return utf8::encode(std::u32string(utf8::decode(text_).size(), asterisk_));
}

bool InputField::caretVisible() const {
    if (!focused_) return false;
    // Visible for the first half of each second since focusTime_: at 0.3 s yes, at 0.7 s no, at
    // 1.2 s yes again.
    return std::fmod(Time::realtimeSinceStartup() - focusTime_, 1.0) < 0.5;
}

bool InputField::accepts(char32_t c) const {
    // Control characters never enter the text; update() handles Backspace, Return and the like as
    // keys instead.
    if (c < 32 || c == 127) return false;
    switch (type_) {
        case ContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || c == '-';
        case ContentType::EmailAddress:
            return c != ' ';
        default:
            return true;
    }
}

void InputField::onSelect() {
    focused_ = true;
    focusTime_ = Time::realtimeSinceStartup();
    caret_ = static_cast<int>(utf8::decode(text_).size());
    Screen::startTextInput();
}

void InputField::onDeselect() {
    // Several paths lead here, including update() and deactivateInputField(); the check keeps
    // onEndEdit to one call per edit.
    if (!focused_) return;
    focused_ = false;
    Screen::stopTextInput();
    if (onEndEdit) onEndEdit(text_);
}

// Gives up the keyboard like onDeselect(), but without calling onEndEdit.
void InputField::onSelectionDropped() {
    if (!focused_) return;
    focused_ = false;
    Screen::stopTextInput();
}

void InputField::deactivateInputField() {
    if (EventSystem* es = EventSystem::current(); es && es->currentSelected() == this)
        es->setSelected(nullptr);
    else
        onDeselect();
}

void InputField::update() {
    // Focus taken away without a deselect (the event system went away).
    if (focused_ && !isSelected()) onDeselect();
    if (focused_) {
        std::u32string cps = utf8::decode(text_);
        const std::u32string before = cps;
        // The insert and erase calls below index with the caret, so it must lie within the text
        // first.
        caret_ = std::clamp(caret_, 0, static_cast<int>(cps.size()));
        for (char32_t c : utf8::decode(Input::inputString())) {
            if (!accepts(c)) continue;
            // Rejected characters are skipped before this test; once the field is full, the rest
            // of the frame's input is dropped.
            if (limit_ > 0 && static_cast<int>(cps.size()) >= limit_) break;
            cps.insert(cps.begin() + caret_, c);
            ++caret_;
        }
        // The caret steps back first, then the letter now at its right is erased. Typed letters
        // are already in: "ab" plus "c" and Backspace in one frame ends as "ab", and
        // onValueChanged stays silent.
        if (Input::getKeyDown(Key::Backspace) && caret_ > 0) cps.erase(cps.begin() + --caret_);
        if (Input::getKeyDown(Key::Delete) && caret_ < static_cast<int>(cps.size()))
            cps.erase(cps.begin() + caret_);
        if (Input::getKeyDown(Key::Left)) caret_ = std::max(caret_ - 1, 0);
        if (Input::getKeyDown(Key::Right)) caret_ = std::min(caret_ + 1, static_cast<int>(cps.size()));
        if (Input::getKeyDown(Key::Home)) caret_ = 0;
        if (Input::getKeyDown(Key::End)) caret_ = static_cast<int>(cps.size());
        if (cps != before) {
            text_ = utf8::encode(cps);
            focusTime_ = Time::realtimeSinceStartup();  // the caret shows while typing
            if (onValueChanged) onValueChanged(text_);
        }
        if (Input::getKeyDown(Key::Return)) {
            // Passes text_ rather than cps, so a replacement made by onValueChanged through
            // setText() is what gets submitted.
            if (onSubmit) onSubmit(text_);
            deactivateInputField();
        } else if (Input::getKeyDown(Key::Escape)) {
            deactivateInputField();
        }
    }
    refresh();
}

void InputField::refresh() {
    if (textComponent_) textComponent_->setText(displayText());
    if (placeholder_) {
        const bool show = text_.empty() && !focused_;
        if (placeholder_->activeSelf() != show) placeholder_->setActive(show);
    }
}
