/*
 * Judges a drawn level by parsing its text once and then working towards an answer in slices, one
 * per call of step, until done turns true. The constructor settles an ill-formed drawing as Broken
 * on the spot; otherwise it stores the level and prepares the frontier count. Each step runs
 * either one budgeted search or one slice of that count, and both write the same answer and work
 * counters. Two lookup functions turn the answer into label text or a language key.
 */
#include "editor/LevelCheck.h"

#include <vector>

using brellows::levels::Cell;
using brellows::levels::Level;
using brellows::levels::Path;

const char* checkText(CheckAnswer a) {
    switch (a) {
        case CheckAnswer::Pending: return "checking\u2026";
        case CheckAnswer::Unique: return "unique";
        case CheckAnswer::Several: return "several solutions";
        case CheckAnswer::None: return "no solution";
        case CheckAnswer::Broken: return "paths overlap or are incomplete";
    }
    // Every enumerator returns above, so only a value outside the enum gets here.
    return "";
}

const char* checkKey(CheckAnswer a) {
    switch (a) {
        case CheckAnswer::Pending: return "checkPending";
        case CheckAnswer::Unique: return "checkUnique";
        case CheckAnswer::Several: return "checkSeveral";
        case CheckAnswer::None: return "checkNone";
        case CheckAnswer::Broken: return "checkBroken";
    }
    return "";
}

std::optional<Level> LevelCheck::drawnLevel(const std::string& levelText) {
    std::optional<Level> level = brellows::levels::playableLevel(brellows::levels::readLevel(levelText));
    if (!level) return std::nullopt;
    const int n = level->size;
    std::vector<char> used(size_t(n) * size_t(n), 0);
    for (const Path& path : level->paths) {
        for (size_t k = 0; k < path.size(); ++k) {
            const Cell c = path[k];
            // Must come before the lookup in used: a cell off the board would index outside the
            // vector or alias another cell.
            if (c.x < 0 || c.y < 0 || c.x >= n || c.y >= n) return std::nullopt;
            // Cells are numbered row by row: on a board of size 5, cell (2,3) is 2 + 3 * 5 = 17.
            char& seen = used[size_t(c.x) + size_t(c.y) * size_t(n)];
            if (seen) return std::nullopt;
            seen = 1;
            if (k > 0 && !brellows::levels::adjacent(path[k - 1], c)) return std::nullopt;
        }
    }
    return level;
}

LevelCheck::LevelCheck(const std::string& levelText, size_t frontierMemory) {
    std::optional<Level> level = drawnLevel(levelText);
    if (!level) {
        answer_ = CheckAnswer::Broken;
        return;
    }
    level_ = std::move(*level);
    size_t cells = 0;
    for (const Path& p : level_.paths) cells += p.size();
    // drawnLevel refuses repeated cells, so the path lengths add up to size squared (25 on a board
    // of size 5) exactly when each cell is covered.
    covers_ = cells == size_t(level_.size) * size_t(level_.size);
    frontier_.emplace(level_.puzzle(), brellows::levels::FrontierCount::Mode::Full, frontierMemory, false);
}

void LevelCheck::step() {
    if (done()) return;
    // The search first while its budgets are small: it settles most drawings
    // at once. Then the frontier count, then the search again.
    if (frontier_ && budget_ > kFrontierAfter) {
        // Budgets 4000, 8000 and 16000 go to the search; the doubling to 32000 first opens this
        // branch.
        lastFrontier_ = true;
        const uint64_t before = frontier_->work();
        frontier_->step(kSliceWork);
        lastStepWork_ = frontier_->work() - before;
        nodes_ += lastStepWork_;
        if (!frontier_->finished()) return;
        if (!frontier_->overflow()) {
            const int count = frontier_->count();
            answer_ = count == 0 ? CheckAnswer::None : count == 1 ? CheckAnswer::Unique : CheckAnswer::Several;
            frontier_.reset();
            return;
        }
        // Overflow leaves the answer Pending. With frontier_ empty, the next step falls through to
        // the search at the unchanged budget.
        frontier_.reset();
        searching_ = true;
        return;
    }
    lastFrontier_ = false;
    brellows::levels::SolveOptions options;
    options.nodeLimit = budget_;
    // Only a drawing that fills the board is itself a full solution, so a partial one is not
    // passed as known.
    if (covers_) options.known = &level_.paths;
    const brellows::levels::SolveResult r = brellows::levels::solve(level_.puzzle(), options);
    nodes_ += r.nodes;
    lastStepWork_ = r.nodes;
    switch (r.status) {
        case brellows::levels::Status::Unique: answer_ = CheckAnswer::Unique; return;
        case brellows::levels::Status::Several: answer_ = CheckAnswer::Several; return;
        case brellows::levels::Status::None: answer_ = CheckAnswer::None; return;
        case brellows::levels::Status::Unknown: break;
    }
    // The searches so far count for at most as much again as the next one.
    if (budget_ <= UINT64_MAX / 2) budget_ *= 2;
}
