// LabelLocalizer: puts the localised text `textID` on the Text of its object
// when the label starts. Labels already on screen keep their language; a
// language change reloads the scene so every label starts again.
#pragma once

#include "platform/core/Component.h"

class LabelLocalizer : public Component {
public:
    LabelLocalizer() = default;
    explicit LabelLocalizer(int id) : textID(id) {}

    int textID = 0;  // localised text code (editor)

    void start() override;
};
