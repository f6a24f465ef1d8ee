/*
 * Looks up the text for textID once, at start, and writes it to the object's Text, or just logs a
 * warning when it has none.
 */
#include "progress/LabelLocalizer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "progress/TavoLocalize.h"

void LabelLocalizer::start() {
    Text* label = getComponent<Text>();
    if (!label) {
        Log::warning("LabelLocalizer on \"" + gameObject().name() + "\" has no text");
        return;
    }
    label->setText(TavoLocalize::get(textID));
}
