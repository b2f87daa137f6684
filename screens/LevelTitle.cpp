#include "screens/LevelTitle.h"

#include "engine/Errors.h"
#include "services/Localization.h"

#include <iterator>

namespace {

// Level title keys, by difficulty.
constexpr const char* kDifficultyLabels[] = {"easyLabel", "mediumLabel", "advancedLabel", "hardLabel", "expertLabel"};

}  // namespace

std::string difficultyLabel(int32_t d) {
    if (d < 0 || d >= int32_t(std::size(kDifficultyLabels)))
        throw engine::BadData("difficulty " + std::to_string(d) + " has no label");
    return Localization::Get(kDifficultyLabels[d]) + " ";
}

std::string levelTitle(int32_t d, int32_t n) { return difficultyLabel(d) + std::to_string(int64_t(n) + 1); }
