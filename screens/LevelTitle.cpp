/*
 * Builds the title strings of levels from localized words and numbers. Numbered levels get a
 * difficulty name and a count, sized ones a mode name and their side, and withValues() fills
 * numbered marks in a text in one pass.
 */
#include "screens/LevelTitle.h"

#include "engine/Errors.h"
#include "services/Localization.h"

#include <iterator>

namespace {

// Level title keys, by difficulty.
constexpr const char* kDifficultyLabels[] = {"easyLabel", "mediumLabel", "advancedLabel", "hardLabel", "expertLabel"};

}  // namespace

std::string difficultyLabel(int32_t d) {
    // The range is checked before indexing, so a negative d never reaches the table.
    if (d < 0 || d >= int32_t(std::size(kDifficultyLabels)))
        throw engine::BadData("difficulty " + std::to_string(d) + " has no label");
    return Localization::Get(kDifficultyLabels[d]) + " ";
}

// Widened before adding one: the largest int32_t would overflow otherwise. Index 0 reads as 1.
std::string levelTitle(int32_t d, int32_t n) { return difficultyLabel(d) + std::to_string(int64_t(n) + 1); }

std::string sideText(int32_t side) { return std::to_string(side) + "\u00D7" + std::to_string(side); }

std::string sizedTitle(const session::Sized& s) {
    if (s.mode == session::Mode::Endless)
        return Localization::Get("endlessLabel") + " " + sideText(s.side) + " \u00B7 " + std::to_string(int64_t(s.index) + 1);
    return Localization::Get("dailyLabel") + " " + sideText(s.side);
}

std::string withValues(std::string text, std::initializer_list<std::string> values) {
    // Written anew: "{k}" with k below the count of values is value k.
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t end = at + 1, k = 0;
        // Reads at most three digits, so k cannot overflow; "{1234}" finds no closing brace in
        // time and is copied unchanged.
        while (text[at] == '{' && end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 4)
            k = k * 10 + size_t(text[end++] - '0');
        if (text[at] == '{' && end > at + 1 && end < text.size() && text[end] == '}' && k < values.size()) {
            out += values.begin()[k];
            at = end + 1;
        } else {
            out += text[at++];
        }
    }
    return out;
}
