// KeyFocus: the keyboard on a screen, the one way every screen moves its focus.
//
// The focus is the event system's selection: a field, or a button, which joins
// as a ButtonFocus (reached with the keys it shows a ring and presses itself
// on Enter; clicked, it holds the focus quietly). A click and the keys thus
// move one focus, and a script's expect-focus sees it. With no button showing
// the focus, Enter is the screen's main button (MenuCamera::enterPressed).
//
// Tab steps through the items in the order they were added (reading order),
// Shift+Tab back, round at the ends, passing over what is hidden or inactive;
// from nothing focused Tab takes the first and Shift+Tab the last.
//
// The arrows, one of three ways:
// - `upDown`: Up and Down step as Tab and Shift+Tab do (a menu column);
// - items added with a (row, column): the arrows move to the nearest usable
//   item that way on that grid, Left and Right within the row; an arrow that
//   finds nothing there, or comes with nothing focused, goes to onEdge;
// - `arrowsMove` false: every arrow goes to onEdge (a screen that pages).
//
// While `blocked` returns true (a dialog is up: it has taken the focus and has
// a KeyFocus of its own) the keys are not this one's. Switched off or hidden,
// it takes its focus with it, so Enter cannot press a button no longer shown.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"

class ButtonFocus;
class GUIButton;
class Selectable;

class KeyFocus : public Component {
public:
    std::function<bool()> blocked;
    bool upDown = false;
    bool arrowsMove = true;
    // dx -1 left, +1 right; dy -1 down, +1 up.
    std::function<void(int dx, int dy)> onEdge;

    // A field (or any selectable) in the Tab order.
    void add(Selectable* item);
    // A button in the Tab order; with a cell, on the arrows' grid too.
    ButtonFocus* add(GUIButton* button);
    ButtonFocus* add(GUIButton* button, int row, int col);

    // One Tab step; false when nothing in the order can take the focus.
    bool step(bool backwards);
    // The focus when it is one of this order's items.
    Selectable* focused() const;

    void start() override;
    void update() override;
    void onDisable() override;

private:
    struct Item {
        ObjectRef<Selectable> item;
        bool onGrid = false;
        int row = 0, col = 0;
    };
    int indexOfFocus() const;
    static bool usable(const Item& item);
    void arrow(int dx, int dy);
    std::vector<Item> items_;
};
