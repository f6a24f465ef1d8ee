#include "progress/LabelLocalizer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "progress/TavoLocalize.h"

void LabelLocalizer::start() {
    Text* label = getComponent<Text>();
    if (!label) {
        Log::warning("LabelLocalizer on \"" + gameObject().name() + "\" has no text");
        return;
    }
    label->setText(TavoLocalize::get(textID));
}
