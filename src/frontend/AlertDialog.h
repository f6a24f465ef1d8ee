// AlertDialog: the modal question with OK and Cancel (and an optional picture);
// StartupAlert: the one-button note the title shows with a new nickname.
//
// The five (four) objects are shown and hidden together. While one is shown,
// Enter answers OK (or presses the button the keys reached) and Escape answers
// Cancel, and the screen under it ignores its swipes and clicks (it checks
// alertOn). A dialog takes the keyboard focus while it is up and gives it back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"
#include "platform/ui/Selectable.h"

class Image;
class Text;
class Texture;

using AlertCallBack = std::function<void(int)>;         // 1 OK, 0 Cancel
using StartupAlertCallBack = std::function<void(int)>;  // 1 OK, 0 Cancel

class AlertDialog : public Component {
public:
    ObjectRef<GameObject> CancelObject, OKObject, TitleObject, TextObject, AlertObject;
    ObjectRef<Text> AlertTitleText, AlertContentText;
    ObjectRef<Image> AlertImage;
    AlertCallBack alertCallback;
    bool alertOn = false;

    void start() override { hideAlert(); }
    void update() override;

    // iTxt: the picture, or none (which hides the picture until it is given one).
    void showAlert(const std::string& tTxt, const std::string& cTxt, std::shared_ptr<Texture> iTxt);
    void hideAlert();
    void doAlertOK();
    void doAlertCancel();

protected:
private:
    void setShown(bool on);
    ObjectRef<Selectable> focusBefore_;
};

class StartupAlert : public Component {
public:
    ObjectRef<GameObject> OKObject, TitleObject, TextObject, AlertObject;
    ObjectRef<Text> AlertTitleText, AlertContentText;
    StartupAlertCallBack alertCallback;
    bool alertOn = false;

    void start() override;
    void update() override;

    // The content becomes text 346, the nickname and text 347; the title stays as authored.
    void showAlert(const std::string& userName);
    void hideAlert();
    void doAlertOK();
    void doAlertCancel();
    // The message for a nickname, in the current language.
    static std::string message(const std::string& userName);

protected:
private:
    void setShown(bool on);
    bool shownBeforeStart_ = false;
    ObjectRef<Selectable> focusBefore_;
};
