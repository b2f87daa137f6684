#pragma once
// Undo and redo of strokes, beside the path rules and as plain as they are.
// The history is a line of boards: the board when it started and the board
// after each stroke that changed something. Undo and redo move along the
// line and append to an effect list what redraws the board they reach.
#include "board/PathRules.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The path fields of a board; ColorData follows from the paths.
struct PathSnapshot {
    std::vector<std::vector<int32_t>> paths;
    std::vector<int32_t> linkedLines;

    static PathSnapshot of(const PathState& s) { return {s.paths, s.linkedLines}; }
    bool operator==(const PathSnapshot&) const = default;
};

class PathHistory {
public:
    // One stroke that changed the board.
    struct Step {
        int32_t color = 0;     // the colour pressed on
        bool newMove = true;   // false: it went on from where the same colour's last stroke ended
        bool operator==(const Step&) const = default;
    };

    // The board before a press; a press that starts no stroke is dropped by
    // strokeEnded finding nothing changed.
    void strokeStarted(const PathState& s, PathCell pressed);
    // At the release: records the stroke when it changed the board (the redo
    // list goes) and returns true then.
    bool strokeEnded(const PathState& s);
    // A stroke that ended without its release (the board was rebuilt).
    void strokeDropped() { pending_.reset(); }

    // Nothing to undo or redo on a won board or under a held stroke.
    bool canUndo(const PathState& s) const { return !s.isWin && !s.isHolding && at_ > 0; }
    bool canRedo(const PathState& s) const { return !s.isWin && !s.isHolding && at_ < steps_.size(); }
    // The board before the last stroke, or after the next one undone; false
    // (nothing changed) when there is none.
    bool undo(PathState& s, PathEffects& out);
    bool redo(PathState& s, PathEffects& out);

    // Moves on the board now: strokes done that were not a continuation.
    int32_t moves() const;
    bool empty() const { return steps_.empty(); }
    void clear();

    const std::vector<Step>& steps() const { return steps_; }
    size_t at() const { return at_; }
    // The board the history stands on now (none while empty).
    const PathSnapshot* current() const { return boards_.empty() ? nullptr : &boards_[at_]; }

    // Text of the history: "h1 <at> <steps> <board>...", steps "<colour>+"
    // (a new move) or "<colour>=" joined by ',', each board
    // "b" and its colours 1.. joined by '/', a linked one with '*' before its
    // cells joined by ','. An empty history is "".
    std::string save() const;
    // The history of that text for a board of `pairs` colours on bsize ×
    // bsize cells; nullopt, with the reason in `fault`, when it is damaged.
    static std::optional<PathHistory> load(std::string_view text, int32_t pairs, int32_t bsize, std::string* fault);

private:
    std::vector<PathSnapshot> boards_;  // boards_[k + 1]: after steps_[k]
    std::vector<Step> steps_;
    size_t at_ = 0;                     // boards_[at_] is on the board
    struct Pending {
        PathSnapshot before;
        Step step;
        bool continues = false;
    };
    std::optional<Pending> pending_;
};

namespace PathRules {
// Puts `to` on the board (ColorData from its paths) and appends what redraws
// the cells of every colour that differs: the segments of its cells hide,
// cells that no path holds any more shrink, the new paths fill and show
// their segments; a colour that links again plays LinkSound and PairLinked,
// one that unlinks UnlinkSound. `to` has the board's number of colours.
void restoreSnapshot(PathState& s, const PathSnapshot& to, PathEffects& out);
}  // namespace PathRules
