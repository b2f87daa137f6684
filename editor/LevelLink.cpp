#include "editor/LevelLink.h"

#include "editor/LevelCheck.h"
#include "levels/Link.h"
#include "state/WorkHere.h"

using brellows::levels::Level;

namespace {
// Longest level line read (a full 22x22 board takes under 8,000 characters).
constexpr size_t kMaxLevelLine = size_t(64) << 10;
// The browser's page has its level worker find the paths of a code without
// them before the game starts (web/index.html), and leaves the solver out.
constexpr brellows::levels::LinkSolver kLinkSolver = kWorkHere ? brellows::levels::solveLink : nullptr;
}  // namespace

LevelLink& levelLink(engine::Engine& e) { return e.service<LevelLink>(); }

std::optional<Level> linkedLevel(std::string_view text, std::string* fault) {
    const size_t from = text.find_first_not_of(" \t\r\n");
    if (from != std::string_view::npos && text[from] == '{') {
        if (text.size() > kMaxLevelLine) {
            if (fault) *fault = "the level line is too long: " + std::to_string(text.size()) + " characters";
            return std::nullopt;
        }
        // A level line: its paths carried through the code, which checks them.
        const std::string line(text.substr(from));
        std::string unplayable;
        if (!brellows::levels::playableLevel(brellows::levels::readLevel(line), &unplayable)) {
            if (fault) *fault = unplayable;
            return std::nullopt;
        }
        std::optional<Level> drawn = LevelCheck::drawnLevel(line);
        if (!drawn) {
            if (fault) *fault = "the level's paths overlap or are not chains of neighbours";
            return std::nullopt;
        }
        return brellows::levels::decodeLink(brellows::levels::encodeLink(*drawn), fault, kLinkSolver);
    }
    return brellows::levels::decodeLink(brellows::levels::linkCode(text), fault, kLinkSolver);
}

bool openLink(engine::Engine& e, std::string_view text) {
    LevelLink& link = levelLink(e);
    std::string fault;
    link.pending = linkedLevel(text, &fault);
    link.fault = link.pending ? std::string() : fault;
    return link.pending.has_value();
}
