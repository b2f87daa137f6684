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

std::string sideText(int32_t side) { return std::to_string(side) + "\u00D7" + std::to_string(side); }

std::string sizedTitle(const session::Sized& s) {
    if (s.mode == session::Mode::Endless)
        return Localization::Get("endlessLabel") + " " + sideText(s.side) + " \u00B7 " + std::to_string(int64_t(s.index) + 1);
    return Localization::Get("dailyLabel") + " " + sideText(s.side);
}

std::string withValues(std::string text, std::initializer_list<std::string> values) {
    size_t k = 0;
    for (const std::string& v : values) {
        const std::string mark = "{" + std::to_string(k++) + "}";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + v.size()))
            text.replace(at, mark.size(), v);
    }
    return text;
}
