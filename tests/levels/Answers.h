#pragma once
// Reference answers shared by the solver tests: a brute-force count of full
// solutions and a check that returned paths really are one.
#include "levels/Level.h"
#include "levels/Random.h"
#include "levels/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace brellows::levels::testing {

// Linkings of every pair (each by a simple path, no cell in two) whose used
// cells `counts` accepts, up to `cap`, by trying every simple path of every pair.
inline int countLinkingsByHand(const Puzzle& p, int cap, const std::function<bool(const std::vector<char>&)>& counts) {
    const int n = p.size;
    std::vector<char> used(n * n, 0);
    for (auto& e : p.ends) used[e.first.x + e.first.y * n] = used[e.second.x + e.second.y * n] = 1;
    int count = 0;
    std::function<void(size_t)> pair;
    std::function<void(size_t, Cell)> walk = [&](size_t i, Cell at) {
        const Cell step[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (Cell d : step) {
            Cell q{at.x + d.x, at.y + d.y};
            if (q.x < 0 || q.y < 0 || q.x >= n || q.y >= n || count >= cap) continue;
            if (q == p.ends[i].second) {
                pair(i + 1);
                continue;
            }
            char& u = used[q.x + q.y * n];
            if (u) continue;
            u = 1;
            walk(i, q);
            u = 0;
        }
    };
    pair = [&](size_t i) {
        if (i == p.ends.size()) {
            count += counts(used);
            return;
        }
        walk(i, p.ends[i].first);
    };
    pair(0);
    return count;
}

// Full solutions of a puzzle, up to `cap`.
inline int countByHand(const Puzzle& p, int cap) {
    return countLinkingsByHand(p, cap, [](const std::vector<char>& used) {
        return std::count(used.begin(), used.end(), 0) == 0;
    });
}

// `pairs` pairs of dots on distinct random cells of an n x n board.
inline Puzzle randomDots(int n, int pairs, Random& rng) {
    std::vector<Cell> cells;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) cells.push_back({x, y});
    for (int i = static_cast<int>(cells.size()) - 1; i > 0; --i) std::swap(cells[i], cells[rng.below(i + 1)]);
    Puzzle p{n, {}};
    for (int i = 0; i < pairs; ++i) p.ends.push_back({cells[2 * i], cells[2 * i + 1]});
    return p;
}

// The verdict for a count of full solutions (counted up to 2).
inline Status verdict(int count) { return count == 0 ? Status::None : count == 1 ? Status::Unique : Status::Several; }

// One path per pair, dot to dot in the pair's order, steps between neighbours,
// every cell covered once.
inline void expectRealSolution(const Puzzle& p, const std::vector<Path>& paths) {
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
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int c) { return c == 1; }));
}

}  // namespace brellows::levels::testing
