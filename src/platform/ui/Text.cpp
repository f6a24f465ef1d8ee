/*
 * Measures the label at its nominal font size, giving 0 when no font resolves.
 */
#include "platform/ui/Text.h"

float Text::preferredWidth() const {
    auto f = resolvedFont();
    return f ? f->measureWidth(text_, size_) : 0.0f;
}
