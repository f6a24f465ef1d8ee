/*
 * Turns an amount into dotted digits and writes them to a label.
 */
#include "frontend/Currency.h"

#include "platform/ui/Text.h"

std::string formatCurrency(long long val) {
    std::string s = std::to_string(val);
    if (val >= 1000) s.insert(s.size() - 3, ".");
    // Seven counts the dot just inserted: 1234.567 becomes 1.234.567.
    if (val > 999999) s.insert(s.size() - 7, ".");
    return s;
}

void setAsCurrency(Text* txt, long long val) {
    if (txt) txt->setText(formatCurrency(val));
}
