#pragma once
// The editor's "check": whether the drawn level has one full solution,
// several or none, decided by the level library's solver. The proof runs in
// slices so that the screen keeps drawing. First each `step` is one search
// under a node budget, an undecided one run again with twice the budget; past
// kFrontierAfter the frontier count (Frontier.h) sweeps the board, each `step`
// a bounded amount of its work; when its tables outgrow their memory bound the
// searches go on doubling until one settles it, which a search always does in
// the end: every drawing gets its answer. No engine is needed.
#include "levels/Frontier.h"
#include "levels/Level.h"
#include "levels/Solver.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class CheckAnswer { Pending, Unique, Several, None, Broken };

// The label text of an answer: "unique", "several solutions", "no solution",
// "paths overlap or are incomplete", ...
const char* checkText(CheckAnswer a);
// The language-file key of an answer's label text.
const char* checkKey(CheckAnswer a);

class LevelCheck {
public:
    static constexpr uint64_t kSliceWork = 6000;  // frontier transitions in one step
    static constexpr uint64_t kFrontierAfter = 16000;  // the search budget after which the frontier count runs
    static constexpr uint64_t kFirstBudget = 4000;

    // Reads the level text; a text whose paths are not each a chain of two
    // or more orthogonal neighbours, all on the board and no cell in two
    // places, is answered at once with Broken.
    // The frontier's tables are held to `frontierMemory` bytes (by default the
    // frontier's own bound: 192 MB natively, 48 MB in the browser).
    explicit LevelCheck(const std::string& levelText,
                        size_t frontierMemory = brellows::levels::FrontierCount::defaultMemory());

    bool done() const { return answer_ != CheckAnswer::Pending; }
    CheckAnswer answer() const { return answer_; }
    // Runs one slice of the search (nothing once done).
    void step();
    // Work so far: frontier transitions, then search nodes.
    uint64_t nodes() const { return nodes_; }
    uint64_t budget() const { return budget_; }
    // The work of the last step: frontier transitions (at most kSliceWork) or
    // the search nodes of its one search.
    uint64_t lastStepWork() const { return lastStepWork_; }
    bool searching() const { return searching_; }  // the frontier overflowed: the search goes on
    bool lastStepFrontier() const { return lastFrontier_; }  // the last step was frontier work

    // The drawn level when its paths are well formed, else nothing.
    static std::optional<brellows::levels::Level> drawnLevel(const std::string& levelText);

private:
    CheckAnswer answer_ = CheckAnswer::Pending;
    brellows::levels::Level level_;
    bool covers_ = false;  // the drawn paths fill the board: a known full solution
    uint64_t budget_ = kFirstBudget;
    uint64_t nodes_ = 0;
    uint64_t lastStepWork_ = 0;
    bool searching_ = false;
    bool lastFrontier_ = false;
    std::optional<brellows::levels::FrontierCount> frontier_;
};
