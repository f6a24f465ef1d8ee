// TextScrollBox: a long text shown whole in a box of fixed size: the lines
// that fit are shown, and the wheel, a drag, or the arrow and page keys while
// the pointer is over it scroll through the rest. A text over 64 KiB is cut
// at a letter boundary and ends with "…".
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"

class Image;
class Text;

class TextScrollBox : public Component {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;

    ObjectRef<Text> view;    // the label the visible lines go into
    ObjectRef<Image> thumb;  // the scroll bar's thumb, in a track along the right edge

    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    int visibleLines() const;
    int firstLine() const { return first_; }
    void scrollTo(int line);
    void scrollBy(int lines) { scrollTo(first_ + lines); }

    // The text cut to at most maxBytes bytes (whole letters), "…" closing a cut.
    static std::string capped(const std::string& text, size_t maxBytes = kMaxBytes);

    void lateUpdate() override;
    void update() override;

protected:
private:
    void wrap();
    void show();
    std::string text_;
    std::vector<std::string> lines_;
    int first_ = 0;
    float wrappedWidth_ = -1;
    int wrappedSize_ = 0;
    float dragCarry_ = 0;
};
