// Shard amounts as the player reads them: "999", "1.000", "131.500", "1.234.567".
#pragma once

#include <string>

class Text;

// The decimal digits with "." before the last three from 1000 and another one
// seven characters from the end above 999999 (so 10^9 reads "1000.000.000").
std::string formatCurrency(long long val);
// Puts formatCurrency(val) into the label (nothing without one).
void setAsCurrency(Text* txt, long long val);
