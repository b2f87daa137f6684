// The editor's check on 15x15 drawings: random strokes as a designer might
// leave them (paths of random walks, empty cells left), each checked the way
// the editor does, one slice per frame. Target: the answer within 1 s.
// BENCH_DRAWINGS sets how many (default 200).
#include "bench/bench.h"
#include "editor/LevelCheck.h"
#include "levels/Generator.h"
#include "levels/Random.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using brellows::levels::Cell;
using brellows::levels::Level;
using brellows::levels::Path;

// Each path is a self-avoiding random walk on cells no earlier path has taken, so paths never
// overlap and each stored one has at least two cells. The level may hold fewer than the requested
// pairs, because a walk stuck on its start is dropped without another attempt.
Level drawing(std::mt19937& rng, int size, int pairs, int longest) {
    Level level;
    level.size = size;
    std::vector<char> used(size_t(size * size), 0);
    for (int k = 0; k < pairs; ++k) {
        int start = int(rng() % unsigned(size * size));
        // Gives up after 1000 redraws, so a nearly full board can't loop here for long; if the
        // cell is still taken, the drawing ends with the paths it has.
        for (int t = 0; used[size_t(start)] && t < 1000; ++t) start = int(rng() % unsigned(size * size));
        if (used[size_t(start)]) break;
        // A cell's index is x + y * size: on a 15-wide board, 47 becomes column 2, row 3.
        Path path{{start % size, start / size}};
        used[size_t(start)] = 1;
        // Gives 2 to longest + 1 cells, so 12 allows up to 13. This is only an upper limit, as a
        // walled-in walk stops sooner.
        const int length = 2 + int(rng() % unsigned(longest));
        while (int(path.size()) < length) {
            const Cell c = path.back();
            std::vector<Cell> free;
            for (Cell n : {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}})
                if (n.x >= 0 && n.y >= 0 && n.x < size && n.y < size && !used[size_t(n.x + n.y * size)]) free.push_back(n);
            if (free.empty()) break;
            const Cell n = free[rng() % free.size()];
            used[size_t(n.x + n.y * size)] = 1;
            path.push_back(n);
        }
        if (path.size() >= 2) level.paths.push_back(path);
        else used[size_t(start)] = 0;
    }
    return level;
}

bool decided(CheckAnswer a) { return a == CheckAnswer::Unique || a == CheckAnswer::Several || a == CheckAnswer::None; }

}  // namespace

BENCH_SECTION("editor.check") {
    const char* env = std::getenv("BENCH_DRAWINGS");
    // atoi gives 0 for text that isn't a number, and the clamp makes that 1, so ms is never empty
    // when the percentiles index it.
    const int count = env ? std::max(1, std::atoi(env)) : 200;
    // The fixed seed repeats the same drawings on every run, and a larger count only adds drawings
    // after them.
    std::mt19937 rng(2024);
    std::vector<double> ms;
    int slow = 0, undecided = 0, maxSlices = 0;
    double worstSlice = 0;
    for (int i = 0; i < count; ++i) {
        // Pairs run from 4 to 17. As 14 is even, even i always pairs an even count with short
        // walks, and odd i an odd count with long ones: i = 15 asks for 5 pairs of up to 41 cells.
        const Level level = drawing(rng, 15, 4 + i % 14, i % 2 ? 40 : 12);
        // The clock starts before construction, so formatting the level and building the check
        // count in the total but not in the worst slice.
        const auto t0 = std::chrono::steady_clock::now();
        LevelCheck check(brellows::levels::formatLevel(level));
        int slices = 0;
        while (!check.done()) {
            const auto s0 = std::chrono::steady_clock::now();
            check.step();
            worstSlice = std::max(worstSlice,
                                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count());
            ++slices;
        }
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ms.push_back(t);
        maxSlices = std::max(maxSlices, slices);
        if (t > 1000) ++slow;
        if (!decided(check.answer())) ++undecided;
    }
    // The figures below are read by position, so the order matters: with 200 drawings the 95th
    // percentile is ms[190].
    std::sort(ms.begin(), ms.end());
    std::printf("  editor check, %d drawn 15x15 boards: median %.2f ms, 95th %.2f ms, max %.1f ms; "
                "%d over 1 s, %d undecided, at most %d slices, worst slice %.2f ms\n",
                count, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), slow, undecided, maxSlices, worstSlice);
}

// The check on designer-like boards (the drawn solution of a random full
// linking, 8x8 to 17x17, about one pair per side; the seeds of
// levels.designer): worst check, undecided, and the worst slice of each kind.
// BENCH_FRONTIER_MB sets the frontier's memory bound (default: its own, 48 for
// the browser's).
BENCH_SECTION("editor.check.designer") {
    const char* env = std::getenv("BENCH_DESIGNER_BOARDS");
    const int perSize = env ? std::max(1, std::atoi(env)) : 5;
    const char* mb = std::getenv("BENCH_FRONTIER_MB");
    // Megabytes to bytes: 48 becomes 50331648. An empty variable counts as unset, while 0 gives 1
    // MB.
    const size_t bound = mb && *mb ? size_t(std::max(1, std::atoi(mb))) << 20 : brellows::levels::FrontierCount::defaultMemory();
    for (int n = 8; n <= 17; ++n) {
        double worst = 0, worstFrontier = 0, worstSearch = 0;
        int undecided = 0, maxSlices = 0;
        for (int i = 0; i < perSize; ++i) {
            // The pair count cycles through n - 1, n and n + 1. The seed depends only on n and i,
            // so raising perSize keeps the earlier boards.
            const Level level = brellows::levels::randomPartition(
                n, n - 1 + i % 3, brellows::levels::mixSeed(uint64_t(n) * 104729u + uint64_t(i)));
            const auto t0 = std::chrono::steady_clock::now();
            LevelCheck check(brellows::levels::formatLevel(level), bound);
            int slices = 0;
            while (!check.done()) {
                const auto s0 = std::chrono::steady_clock::now();
                check.step();
                const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
                // Asked after step(), so the time is charged to the kind of work that slice has
                // just done.
                double& w = check.lastStepFrontier() ? worstFrontier : worstSearch;
                w = std::max(w, t);
                ++slices;
            }
            worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            maxSlices = std::max(maxSlices, slices);
            if (!decided(check.answer())) ++undecided;
        }
        std::printf("  %2dx%-2d n=%d  worst check %9.2f ms  undecided %d  at most %5d slices  worst slice: frontier "
                    "%6.2f ms, search %7.2f ms\n",
                    n, n, perSize, worst, undecided, maxSlices, worstFrontier, worstSearch);
    }
}

