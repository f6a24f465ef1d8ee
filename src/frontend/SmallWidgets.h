// Small shared widgets: Tab stepping by position, the show-and-hide exit
// button, the background that differs on a phone, and the pulsing button.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class Image;
class Texture;

// TabNavigation: Tab steps the keyboard focus to the next element (below, else
// right, above, left), Shift+Tab back; with findFirstSelectable, the first
// element of the screen when nothing has the focus yet. By position, not by a
// screen's order: the screens use KeyFocus.
class TabNavigation : public Component {
public:
    bool findFirstSelectable = true;
    void start() override;
    void update() override;

protected:
};

// ExitButton: enables or disables its button's image.
class ExitButton : public Component {
public:
    ObjectRef<Image> mButton;
    void Show();
    void Hide();

protected:
};

// Panel: a background picture for desktops and another for phones.
class Panel : public Component {
public:
    std::shared_ptr<Texture> desktopGUI, mobileGUI;
    ObjectRef<Image> panelImage;
    void start() override;

protected:
};

// ZoomingGUIButton: swings its scale about defaultZoom by maxZoom, one phase
// step per physics step (0.8 to 1.2 about every 63 steps with the defaults).
class ZoomingGUIButton : public Component {
public:
    bool zoomActive = true;  // kept with the button; the pulse ignores it
    float defaultZoom = 1, zoomSpeed = 0.1f, maxZoom = 0.2f;
    float currentZoom = 1, alpha = 0;
    Vec3 vScale{0};

    void start() override;
    void fixedUpdate() override;

protected:
};
