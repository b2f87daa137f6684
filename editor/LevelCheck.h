#pragma once
// The editor's "check": whether the drawn level has one full solution,
// several or none, decided by the level library's solver. The search runs in
// slices so that the screen keeps drawing: each `step` is one search under a
// node budget, and an undecided search is run again with twice the budget,
// until the budget's ceiling. No engine is needed.
#include "levels/Level.h"
#include "levels/Solver.h"

#include <cstdint>
#include <optional>
#include <string>

enum class CheckAnswer { Pending, Unique, Several, None, Broken, Undecided };

// The label text of an answer: "unique", "several solutions", "no solution",
// "paths overlap or are incomplete", ...
const char* checkText(CheckAnswer a);
// The language-file key of an answer's label text.
const char* checkKey(CheckAnswer a);

class LevelCheck {
public:
    static constexpr uint64_t kFirstBudget = 4000;
    static constexpr uint64_t kLastBudget = uint64_t(1) << 19;

    // Reads the level text; a text whose paths are not each a chain of two
    // or more orthogonal neighbours, all on the board and no cell in two
    // places, is answered at once with Broken.
    explicit LevelCheck(const std::string& levelText);

    bool done() const { return answer_ != CheckAnswer::Pending; }
    CheckAnswer answer() const { return answer_; }
    // Runs one slice of the search (nothing once done).
    void step();
    uint64_t nodes() const { return nodes_; }
    uint64_t budget() const { return budget_; }

    // The drawn level when its paths are well formed, else nothing.
    static std::optional<brellows::levels::Level> drawnLevel(const std::string& levelText);

private:
    CheckAnswer answer_ = CheckAnswer::Pending;
    brellows::levels::Level level_;
    bool covers_ = false;  // the drawn paths fill the board: a known full solution
    uint64_t budget_ = kFirstBudget;
    uint64_t nodes_ = 0;
};
