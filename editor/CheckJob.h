#pragma once
// The editor's check as a background job: the level text in, the answer's
// name out ("unique", "several", "none", "broken"). It runs the same
// LevelCheck to its end, on the desktop's job thread or in the browser's
// level worker (app/gen), so the screen never waits for a proof.
#include "editor/LevelCheck.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kCheckJob = "check";

inline std::string checkJob(const std::string& levelText) {
    LevelCheck proof(levelText);
    while (!proof.done()) proof.step();
    switch (proof.answer()) {
        case CheckAnswer::Unique: return "unique";
        case CheckAnswer::Several: return "several";
        case CheckAnswer::None: return "none";
        case CheckAnswer::Broken: return "broken";
        case CheckAnswer::Pending: break;
    }
    return {};
}

// The answer a job's text names; nothing for any other text.
inline std::optional<CheckAnswer> readCheckJob(std::string_view text) {
    if (text == "unique") return CheckAnswer::Unique;
    if (text == "several") return CheckAnswer::Several;
    if (text == "none") return CheckAnswer::None;
    if (text == "broken") return CheckAnswer::Broken;
    return std::nullopt;
}
