// UiKit: how the game's screens are built: one look (glassy dark panels with
// a cyan rim, warm gold for the main action), canvases laid out for any screen
// from 4:3 to 21:9, and widgets that keep their text inside them in every
// language. Every picture is painted here, in code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/assets/Font.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class EventSystem;
class GUIButton;
class Image;
class InputField;
class Scene;
class Text;
class Texture;

namespace UiKit {

// Colours of the look.
namespace Palette {
inline const Color glass{0.03f, 0.05f, 0.11f, 0.78f};
inline const Color glassLight{0.08f, 0.12f, 0.22f, 0.85f};
inline const Color field{0.85f, 0.92f, 1.0f, 0.12f};
inline const Color text{0.94f, 0.96f, 1.0f, 1};
inline const Color dim{0.72f, 0.8f, 0.92f, 1};
inline const Color accent{0.35f, 0.85f, 1.0f, 1};
inline const Color gold{1.0f, 0.82f, 0.35f, 1};
inline const Color warning{1.0f, 0.55f, 0.45f, 1};
inline const Color focus{0.85f, 0.97f, 1.0f, 1};  // the ring of the button the keys reached
}  // namespace Palette

enum class Style { Primary, Normal, Quiet, Danger };

// Where a widget sits: pinned at an anchor of its parent by its pivot.
struct Place {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0};
    Vec2 size{100, 40};
};

struct Root {
    GameObject* canvas = nullptr;
    GameObject* safe = nullptr;  // the safe area: what screens build into
    EventSystem* events = nullptr;
};
// A canvas (1280 x 720 units, matched on height so the height is always 720
// units and the width runs from 960 at 4:3 to 1707 at 21:9), its ray caster,
// the scene's event system and a safe-area child.
Root makeRoot(Scene& scene, int sortingOrder = 0);

// The layout height of one touch-friendly row: larger on a phone.
float rowHeight();

GameObject* box(GameObject* parent, const std::string& name, const Place& p);
Image* panel(GameObject* parent, const std::string& name, const Place& p, Color color = Palette::glass);
Text* label(GameObject* parent, const std::string& name, const Place& p, const std::string& text,
            int fontSize, TextAnchor align = TextAnchor::MiddleLeft, Color color = Palette::text);
// A label whose text is localised text `textID` (LabelLocalizer).
Text* localLabel(GameObject* parent, const std::string& name, const Place& p, int textID, int fontSize,
                 TextAnchor align = TextAnchor::MiddleLeft, Color color = Palette::text);
// A button with a localised caption (its textID) and `onSelect` on press.
GUIButton* button(GameObject* parent, const std::string& name, const Place& p, int textID, Style style,
                  std::function<void(int)> onSelect);
// A one-line field with a localised placeholder.
InputField* field(GameObject* parent, const std::string& name, const Place& p, int placeholderID,
                  bool password = false, int characterLimit = 64);
Image* icon(GameObject* parent, const std::string& name, const Place& p, std::shared_ptr<Texture> texture);

// Pictures.
std::shared_ptr<Texture> roundedTexture();  // white rounded rectangle with a rim (nine-slice)
std::shared_ptr<Texture> ringTexture();     // the outline of that rectangle only (nine-slice)
std::shared_ptr<Texture> gemIcon();         // the shard
std::shared_ptr<Texture> personIcon();      // the account
std::shared_ptr<Texture> starIcon();        // the challenge

}  // namespace UiKit

// FieldFocusLook: a field shows that it has the keyboard: its background
// brightens and its rim turns to the accent colour.
class FieldFocusLook : public Component {
public:
    void lateUpdate() override;

protected:
};

// FitText: keeps its label inside its rectangle: the font shrinks (down to
// minSize) until the text fits, on one line or wrapped, whatever the language.
class FitText : public Component {
public:
    int maxSize = 24;
    int minSize = 11;
    void start() override { lateUpdate(); }
    void lateUpdate() override;
    // The largest size from maxSize down to minSize at which `text` fits `box`.
    static int fittingSize(const Text& text, Vec2 box, int maxSize, int minSize);

protected:
private:
    std::string last_;
    Vec2 lastBox_{-1};
};
