// TavoLevels: the texts of the 100 levels, held for the whole run.
//
// Entry k holds level k + 1 split into lines (empty lines kept; readers skip
// them). The boot scene fills it from the resources "levels/SDF Track NNN";
// previews and the level scenes read it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SDFData {
    std::vector<std::string> lines;
};

class TavoLevels {
public:
    static constexpr int maxLevels = 100;
    static inline std::vector<SDFData> SDF;

    static void initialize();                           // 100 entries without lines
    static void setLevel(int k, std::string_view txt);  // k = level number - 1; others are ignored (logged)
    // The resource of level k's text, "levels/SDF Track 001" for k = 0.
    static std::string resourcePath(int k);
    // initialize(), then every text found in the resources; returns how many were found.
    static int loadAll();
    // The lines of level k, or none when k is outside the store.
    static const std::vector<std::string>& lines(int k);
    // The text of level number n (1..100) joined again, "" when there is none.
    static std::string text(int levelNumber);
};
