// The frontier count against brute force, the search and the SAT back end:
// the same count of full solutions, real solutions read back, the same answer
// to wins with empty cells; and the sweep resumed in steps, bounded in work
// and memory.
#include "levels/Daily.h"
#include "levels/Frontier.h"
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Random.h"
#include "levels/SatSolver.h"
#include "levels/Solver.h"
#include "tests/levels/Answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace brellows::levels;
using brellows::levels::testing::countByHand;
using brellows::levels::testing::countLinkingsByHand;
using brellows::levels::testing::expectRealSolution;
using brellows::levels::testing::randomDots;
using brellows::levels::testing::verdict;

namespace {

FrontierCount counted(const Puzzle& p, FrontierCount::Mode mode = FrontierCount::Mode::Full) {
    FrontierCount f(p, mode);
    f.run();
    return f;
}

void expectSolutions(const Puzzle& p, const FrontierCount& f) {
    if (f.count() >= 1) expectRealSolution(p, f.solution(0));
    if (f.count() >= 2) {
        expectRealSolution(p, f.solution(1));
        EXPECT_NE(f.solution(0), f.solution(1));
    }
}

}  // namespace

// Few pairs on small boards: loops away from every dot and paths that run
// beside themselves are where a count goes wrong.
TEST(FrontierCount, AgreesWithBruteForceOnRandomSmallBoards) {
    Random rng(11);
    int seen[3] = {0, 0, 0};
    for (int round = 0; round < 300; ++round) {
        const int n = 3 + rng.below(3);
        Puzzle p = randomDots(n, 1 + rng.below(3), rng);
        const int expected = countByHand(p, 2);
        FrontierCount f = counted(p);
        ASSERT_FALSE(f.overflow());
        ASSERT_EQ(f.count(), expected) << "round " << round;
        expectSolutions(p, f);
        ++seen[expected];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// Linkings cut from random full paths, some with one dot moved so that no
// solution is left: the verdict of the SAT back end and of the search.
TEST(FrontierCount, AgreesWithSatAndTheSearchOnRandomLinkings) {
    int seen[3] = {0, 0, 0};
    for (uint64_t seed = 0; seed < 300; ++seed) {
        Random rng(mixSeed(seed + 901));
        const int n = 4 + static_cast<int>(seed % 6);
        Level l = randomPartition(n, 1 + rng.below(n + 2), mixSeed(seed + 31));
        Puzzle p = l.puzzle();
        if (seed % 3 == 0) {
            p.ends[0].second = {rng.below(n), rng.below(n)};
            if (!puzzleFault(p).empty()) continue;
        }
        FrontierCount f = counted(p);
        ASSERT_FALSE(f.overflow());
        FrontierCount countOnly(p, FrontierCount::Mode::Full, FrontierCount::defaultMemory(), false);
        countOnly.run();
        ASSERT_FALSE(countOnly.overflow());
        ASSERT_EQ(countOnly.count(), f.count()) << formatLevel(l);
        const Status sat = solveSat(p).status;
        ASSERT_EQ(verdict(f.count()), sat) << formatLevel(l);
        ASSERT_EQ(solve(p).status, sat) << formatLevel(l);
        expectSolutions(p, f);
        ++seen[f.count()];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// Boards of 12x12 and up are swept in the orientation whose probe went
// furthest, or answered by the probe itself when it fits: the verdict of the
// SAT back end, solutions read back onto the board as it lies, the same count
// when the sweep runs in slices, and the cut of a colour that runs into
// another colour's dot on boards where paths pass many dots.
TEST(FrontierCount, AgreesWithSatOnBoardsItProbesOrientationsFor) {
    if (!haveSat()) GTEST_SKIP() << "no SAT back end in this build";
    int seen[3] = {0, 0, 0};
    for (uint64_t seed = 0; seed < 27; ++seed) {
        const int n = 12 + static_cast<int>(seed % 3);
        // Random linkings (mostly several solutions) and, every ninth, a sized
        // level (one solution).
        std::optional<Level> sized = seed % 9 == 8 ? generateSized(n, seed) : std::nullopt;
        Level l = sized ? *sized : randomPartition(n, n - 1 + static_cast<int>(seed % 4), mixSeed(seed + 4001));
        Puzzle p = l.puzzle();
        if (seed % 4 == 3 && !sized) std::swap(p.ends[0].second, p.ends[1].second);  // most often no linking
        FrontierCount f = counted(p);
        ASSERT_FALSE(f.overflow()) << formatLevel(l);
        ASSERT_EQ(verdict(f.count()), solveSat(p).status) << formatLevel(l);
        expectSolutions(p, f);
        if (seed % 6 == 0) {
            FrontierCount sliced(p, FrontierCount::Mode::Full, FrontierCount::defaultMemory(), false);
            for (uint64_t before = 0; !sliced.finished();) {
                sliced.step(5000);
                ASSERT_LE(sliced.work() - before, 5000u);
                before = sliced.work();
            }
            EXPECT_EQ(sliced.count(), f.count()) << formatLevel(l);
        }
        ++seen[f.count()];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

namespace {

// Whether every pair can be linked with some cell left empty.
bool emptyWinByHand(const Puzzle& p) {
    return countLinkingsByHand(p, 1, [](const std::vector<char>& used) {
        return std::count(used.begin(), used.end(), 0) > 0;
    }) > 0;
}

}  // namespace

// The frontier's empty mode, the SAT back end and winsWithEmptyCells (which
// runs them after a short search) against brute force.
TEST(FrontierCount, AnswersWinsWithEmptyCellsAsBruteForce) {
    int seen[2] = {0, 0};
    for (uint64_t seed = 0; seed < 300; ++seed) {
        Random rng(mixSeed(seed + 5));
        const int n = 3 + static_cast<int>(seed % 3);
        Puzzle p = seed % 2 ? randomPartition(n, 2 + rng.below(n), mixSeed(seed)).puzzle()
                            : randomDots(n, 1 + rng.below(3), rng);
        const bool expected = emptyWinByHand(p);
        FrontierCount f = counted(p, FrontierCount::Mode::Empty);
        ASSERT_FALSE(f.overflow());
        ASSERT_EQ(f.count() == 1, expected) << "seed " << seed;
        ASSERT_EQ(winsWithEmptyCells(p, nullptr, 0), expected ? EmptyWin::Yes : EmptyWin::No) << "seed " << seed;
        if (haveSat()) {
            ASSERT_EQ(winsWithEmptyCellsSat(p), expected ? EmptyWin::Yes : EmptyWin::No) << "seed " << seed;
        }
        ++seen[f.count()];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// Boards with room for detours, where the SAT back end's rules for a shortest
// win (no path beside itself, no empty cell between two cells of one path)
// cut the most: its answer against the frontier's exact one.
TEST(FrontierCount, AnswersWinsWithEmptyCellsAsTheSatBackEnd) {
    if (!haveSat()) GTEST_SKIP() << "no SAT back end in this build";
    int seen[2] = {0, 0};
    for (uint64_t seed = 0; seed < 120; ++seed) {
        Random rng(mixSeed(seed + 77));
        const int n = 6 + static_cast<int>(seed % 3);
        Puzzle p = seed % 2 ? randomPartition(n, n - 2 + rng.below(4), mixSeed(seed + 3)).puzzle()
                            : randomDots(n, 2 + rng.below(4), rng);
        FrontierCount f = counted(p, FrontierCount::Mode::Empty);
        ASSERT_FALSE(f.overflow());
        ASSERT_EQ(winsWithEmptyCellsSat(p), f.count() ? EmptyWin::Yes : EmptyWin::No) << "seed " << seed;
        ++seen[f.count()];
    }
    EXPECT_GT(seen[0], 10);
    EXPECT_GT(seen[1], 10);
}

// One step does at most the work it is given, and a sweep spread over many
// steps ends as one run does.
TEST(FrontierCount, ResumesInStepsOfBoundedWork) {
    const Puzzle p = randomPartition(9, 8, 77).puzzle();
    const FrontierCount whole = counted(p);
    ASSERT_FALSE(whole.overflow());
    FrontierCount sliced(p);
    int steps = 0;
    for (uint64_t before = 0; !sliced.finished(); ++steps) {
        sliced.step(50);
        EXPECT_LE(sliced.work() - before, 50u);
        before = sliced.work();
    }
    EXPECT_GT(steps, 2);
    EXPECT_EQ(sliced.count(), whole.count());
    EXPECT_EQ(sliced.work(), whole.work());
    EXPECT_EQ(sliced.solution(0), whole.solution(0));
}

TEST(FrontierCount, StopsWithoutAnAnswerPastItsMemoryBound) {
    const Puzzle p = randomPartition(12, 6, 3).puzzle();
    FrontierCount f(p, FrontierCount::Mode::Full, size_t(1) << 16);
    f.run();
    EXPECT_TRUE(f.finished());
    EXPECT_TRUE(f.overflow());
    EXPECT_LE(f.peakBytes(), size_t(1) << 18);
    EXPECT_TRUE(f.solution(0).empty());
}

// A bound the history outgrows still gives the count, with no solution to
// read: the sweep asked for solutions drops its history on the way, the one
// asked for the count alone never keeps it.
TEST(FrontierCount, CountsWithinABoundTheHistoryOutgrows) {
    const Puzzle p = randomPartition(10, 9, 12).puzzle();
    const FrontierCount whole = counted(p);
    ASSERT_FALSE(whole.overflow());
    ASSERT_TRUE(whole.readsBack());
    const size_t bound = whole.peakBytes() / 2;
    for (bool readBack : {true, false}) {
        FrontierCount f(p, FrontierCount::Mode::Full, bound, readBack);
        f.run();
        ASSERT_FALSE(f.overflow()) << readBack;
        EXPECT_EQ(f.count(), whole.count()) << readBack;
        EXPECT_EQ(f.work(), whole.work()) << readBack;
        EXPECT_FALSE(f.readsBack()) << readBack;
        EXPECT_TRUE(f.solution(0).empty()) << readBack;
        if (!readBack) {
            EXPECT_LE(f.peakBytes(), bound);
        }
    }
}

TEST(FrontierCount, AnswersBoardsNoLinkingCanWin) {
    struct Case {
        const char* what;
        Puzzle puzzle;
        bool overflow;
    };
    const Case cases[] = {
        {"two dots on one cell", {3, {{{0, 0}, {0, 0}}}}, false},
        {"two pairs on one cell", {3, {{{0, 0}, {2, 2}}, {{0, 0}, {1, 1}}}}, false},
        {"a dot off the board", {3, {{{0, 0}, {3, 0}}}}, false},
        {"no board", {0, {{{0, 0}, {1, 0}}}}, true},
        {"no pairs", {3, {}}, true},
    };
    Puzzle crowded{12, {}};  // more pairs than a sweep takes
    for (int c = 0; c <= FrontierCount::kMaxColours; ++c)
        crowded.ends.push_back({{c % 6 * 2, c / 6}, {c % 6 * 2 + 1, c / 6}});
    const Case extra{"more pairs than the sweep takes", crowded, true};
    for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], extra}) {
        FrontierCount f = counted(c.puzzle);
        EXPECT_TRUE(f.finished()) << c.what;
        EXPECT_EQ(f.overflow(), c.overflow) << c.what;
        EXPECT_EQ(f.count(), 0) << c.what;
    }
}
