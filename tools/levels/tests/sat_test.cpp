// The SAT back end against brute force on small boards and against the search
// on larger ones: same verdicts, and every solution it returns is a real one.
#include "tools/levels/Generator.h"
#include "tools/levels/Level.h"
#include "tools/levels/Random.h"
#include "tools/levels/SatSolver.h"
#include "tools/levels/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace brellows::levels;

namespace {

// Full solutions of a puzzle, up to `cap`, by trying every simple path of every pair.
int countByHand(const Puzzle& p, int cap) {
    const int n = p.size;
    std::vector<char> used(n * n, 0);
    // Both dots of every pair are taken from the start, so no path can run through another pair's
    // dot.
    for (auto& e : p.ends) used[e.first.x + e.first.y * n] = used[e.second.x + e.second.y * n] = 1;
    int count = 0;
    // The two functions call each other: `walk` captures `pair` by reference, and `pair` gets its
    // body only below, before the first call.
    std::function<void(size_t)> pair;
    std::function<void(size_t, Cell)> walk = [&](size_t i, Cell at) {
        const Cell step[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (Cell d : step) {
            Cell q{at.x + d.x, at.y + d.y};
            // Reaching `cap` cuts off every remaining branch, so a cap of 2 is enough to tell
            // none, one and several apart.
            if (q.x < 0 || q.y < 0 || q.x >= n || q.y >= n || count >= cap) continue;
            // Tested before `used`, where the target dot is already marked; the other way round no
            // path could ever arrive.
            if (q == p.ends[i].second) {
                pair(i + 1);
                continue;
            }
            char& u = used[q.x + q.y * n];
            if (u) continue;
            u = 1;
            walk(i, q);
            // Frees the cell again so the next direction starts from the same board.
            u = 0;
        }
    };
    pair = [&](size_t i) {
        if (i == p.ends.size()) {
            // With all pairs linked, this adds 1 only if no cell is left empty; a linking with
            // gaps is not a solution.
            count += std::count(used.begin(), used.end(), 0) == 0;
            return;
        }
        walk(i, p.ends[i].first);
    };
    pair(0);
    return count;
}

void expectRealSolution(const Puzzle& p, const std::vector<Path>& paths) {
    ASSERT_EQ(paths.size(), p.ends.size());
    std::vector<int> cover(p.size * p.size, 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        ASSERT_GE(paths[i].size(), 2u);
        EXPECT_EQ(paths[i].front(), p.ends[i].first);
        EXPECT_EQ(paths[i].back(), p.ends[i].second);
        for (size_t j = 0; j < paths[i].size(); ++j) {
            if (j) {
                EXPECT_TRUE(adjacent(paths[i][j - 1], paths[i][j]));
            }
            ++cover[paths[i][j].x + paths[i][j].y * p.size];
        }
    }
    // Exactly one visit per cell rules out gaps as well as crossings; cells of a loop apart from
    // the paths would show up here as 0.
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int c) { return c == 1; }));
}

Status verdict(int count) { return count == 0 ? Status::None : count == 1 ? Status::Unique : Status::Several; }

}  // namespace

TEST(SatSolver, IsPresentInTheNativeBuild) { EXPECT_TRUE(haveSat()); }

// Few pairs on small boards: many models hold loops away from every dot, which
// the back end must rule out rather than count as solutions.
TEST(SatSolver, AgreesWithBruteForceOnRandomSmallBoards) {
    Random rng(5);
    int seen[3] = {0, 0, 0};
    for (int round = 0; round < 300; ++round) {
        // Sides run from 3 to 5 with 1 to 3 pairs, so at most 6 dots are drawn from at least 9
        // cells.
        int n = 3 + rng.below(3);
        int pairs = 1 + rng.below(3);
        std::vector<Cell> cells;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) cells.push_back({x, y});
        // Shuffles the cells, so taking them two by two from the front gives dots that never
        // coincide.
        for (int i = static_cast<int>(cells.size()) - 1; i > 0; --i) std::swap(cells[i], cells[rng.below(i + 1)]);
        Puzzle p{n, {}};
        for (int i = 0; i < pairs; ++i) p.ends.push_back({cells[2 * i], cells[2 * i + 1]});
        int expected = countByHand(p, 2);
        SolveResult r = solveSat(p);
        ASSERT_EQ(r.status, verdict(expected)) << "round " << round;
        if (expected >= 1) expectRealSolution(p, r.solution);
        if (expected >= 2) {
            expectRealSolution(p, r.second);
            EXPECT_NE(r.second, r.solution);
        }
        // `expected` stops at the cap of 2, so it fits the three counters; the checks after the
        // loop make sure each verdict really came up.
        ++seen[expected];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(SatSolver, AgreesWithTheSearchOnRandomLinkings) {
    int seen[4] = {0, 0, 0, 0};
    for (uint64_t seed = 0; seed < 60; ++seed) {
        // Sides cycle through 7 to 10, and the second argument is the side plus 2 to 4: seed 5
        // gives 8 and 12.
        int n = 7 + static_cast<int>(seed % 4);
        Level l = randomPartition(n, n + 2 + static_cast<int>(seed % 3), mixSeed(seed + 77));
        Puzzle p = l.puzzle();
        SolveResult search = solve(p);
        SolveResult sat = solveSat(p);
        ASSERT_EQ(sat.status, search.status) << formatLevel(l);
        // Checked whatever the status, so a verdict that brings no solution fails even when both
        // solvers agree on it.
        expectRealSolution(p, sat.solution);
        if (sat.status == Status::Several) expectRealSolution(p, sat.second);
        ++seen[static_cast<int>(sat.status)];
    }
    EXPECT_GT(seen[static_cast<int>(Status::Unique)], 0);
    EXPECT_GT(seen[static_cast<int>(Status::Several)], 0);
}

TEST(SatSolver, RejectsBadDotsAndHonoursTheConflictLimit) {
    // In turn: a dot outside the board (x = 3 on side 3), two pairs sharing the dot at 0,0, and a
    // board of side 0.
    EXPECT_EQ(solveSat(Puzzle{3, {{{0, 0}, {3, 0}}}}).status, Status::None);
    EXPECT_EQ(solveSat(Puzzle{3, {{{0, 0}, {2, 2}}, {{0, 0}, {1, 1}}}}).status, Status::None);
    EXPECT_EQ(solveSat(Puzzle{0, {}}).status, Status::None);
    // An open 12x12 board with three pairs cannot be settled in one conflict.
    Puzzle open{12, {{{0, 0}, {11, 11}}, {{0, 11}, {11, 0}}, {{5, 5}, {6, 7}}}};
    SolveOptions o;
    o.nodeLimit = 1;
    Status s = solveSat(open, o).status;
    // Several is allowed because two solutions may turn up before the limit is hit; None or Unique
    // would claim a finished proof.
    EXPECT_TRUE(s == Status::Unknown || s == Status::Several) << statusName(s);
}
