// InputField: a one-line text box. Selecting it (a press on it, Tab, or select())
// gives it the keyboard: typed text goes in at the caret, Backspace and Delete
// remove a letter, Left, Right, Home and End move the caret, Return or Escape
// ends the edit. A password field shows one '*' per letter. The field shows its
// text through a Text widget (its textComponent) and, while empty, a placeholder.
#pragma once

#include <functional>
#include <string>

#include "platform/core/ObjectRef.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"


class InputField : public Selectable {
public:
    enum class ContentType { Standard, Password, IntegerNumber, EmailAddress };

    const std::string& text() const { return text_; }
    void setText(std::string t);  // keeps the character limit; does not call onValueChanged
    ContentType contentType() const { return type_; }
    void setContentType(ContentType t) { type_ = t; }
    int characterLimit() const { return limit_; }  // letters; 0 no limit
    void setCharacterLimit(int n) { limit_ = n < 0 ? 0 : n; }
    char32_t asteriskChar() const { return asterisk_; }
    void setAsteriskChar(char32_t c) { asterisk_ = c; }

    Text* textComponent() const { return textComponent_.get(); }
    void setTextComponent(Text* t) { textComponent_ = t; }
    GameObject* placeholder() const { return placeholder_.get(); }
    void setPlaceholder(GameObject* o) { placeholder_ = o; }

    bool isFocused() const { return focused_; }
    void activateInputField() { select(); }
    void deactivateInputField();
    int caretPosition() const { return caret_; }  // in letters
    void setCaretPosition(int p);
    // What the text widget shows: the text, or its mask.
    std::string displayText() const;
    // The caret blinks by real time while focused.
    bool caretVisible() const;

    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
    std::function<void(const std::string&)> onSubmit;  // Return pressed

    void onSelect() override;
    void onDeselect() override;
    void onSelectionDropped() override;
    void update() override;

protected:

private:
    bool accepts(char32_t c) const;
    void refresh();

    std::string text_;
    ContentType type_ = ContentType::Standard;
    int limit_ = 0;
    char32_t asterisk_ = '*';
    ObjectRef<Text> textComponent_;
    ObjectRef<GameObject> placeholder_;
    bool focused_ = false;
    int caret_ = 0;
    double focusTime_ = 0;
};
