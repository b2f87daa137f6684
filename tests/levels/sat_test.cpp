// The SAT back end against brute force on small boards and against the search
// on larger ones: same verdicts, and every solution it returns is a real one.
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Random.h"
#include "levels/SatSolver.h"
#include "levels/Solver.h"
#include "tests/levels/Answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace brellows::levels;
using brellows::levels::testing::countByHand;
using brellows::levels::testing::expectRealSolution;
using brellows::levels::testing::randomDots;
using brellows::levels::testing::verdict;

TEST(SatSolver, IsPresentInTheNativeBuild) { EXPECT_TRUE(haveSat()); }

// Few pairs on small boards: many models hold loops away from every dot, which
// the back end must rule out rather than count as solutions.
TEST(SatSolver, AgreesWithBruteForceOnRandomSmallBoards) {
    Random rng(5);
    int seen[3] = {0, 0, 0};
    for (int round = 0; round < 300; ++round) {
        int n = 3 + rng.below(3);
        int pairs = 1 + rng.below(3);
        Puzzle p = randomDots(n, pairs, rng);
        int expected = countByHand(p, 2);
        SolveResult r = solveSat(p);
        ASSERT_EQ(r.status, verdict(expected)) << "round " << round;
        if (expected >= 1) expectRealSolution(p, r.solution);
        if (expected >= 2) {
            expectRealSolution(p, r.second);
            EXPECT_NE(r.second, r.solution);
        }
        ++seen[expected];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(SatSolver, AgreesWithTheSearchOnRandomLinkings) {
    int seen[4] = {0, 0, 0, 0};
    for (uint64_t seed = 0; seed < 60; ++seed) {
        int n = 7 + static_cast<int>(seed % 4);
        Level l = randomPartition(n, n + 2 + static_cast<int>(seed % 3), mixSeed(seed + 77));
        Puzzle p = l.puzzle();
        SolveResult search = solve(p);
        SolveResult sat = solveSat(p);
        ASSERT_EQ(sat.status, search.status) << formatLevel(l);
        expectRealSolution(p, sat.solution);
        if (sat.status == Status::Several) expectRealSolution(p, sat.second);
        ++seen[static_cast<int>(sat.status)];
    }
    EXPECT_GT(seen[static_cast<int>(Status::Unique)], 0);
    EXPECT_GT(seen[static_cast<int>(Status::Several)], 0);
}

TEST(SatSolver, RejectsBadDotsAndHonoursTheConflictLimit) {
    EXPECT_EQ(solveSat(Puzzle{3, {{{0, 0}, {3, 0}}}}).status, Status::None);
    EXPECT_EQ(solveSat(Puzzle{3, {{{0, 0}, {2, 2}}, {{0, 0}, {1, 1}}}}).status, Status::None);
    EXPECT_EQ(solveSat(Puzzle{0, {}}).status, Status::None);
    // An open 12x12 board with three pairs cannot be settled in one conflict.
    Puzzle open{12, {{{0, 0}, {11, 11}}, {{0, 11}, {11, 0}}, {{5, 5}, {6, 7}}}};
    SolveOptions o;
    o.nodeLimit = 1;
    Status s = solveSat(open, o).status;
    EXPECT_TRUE(s == Status::Unknown || s == Status::Several) << statusName(s);
}

// The default answer: the search settles a level at once; an open board it
// cannot settle within its share goes on to SAT with the same verdict.
TEST(SatSolver, ProveHandsOpenBoardsOn) {
    Level level = randomPartition(9, 10, mixSeed(3));
    SolveResult quick = prove(level.puzzle());
    EXPECT_EQ(quick.status, solve(level.puzzle()).status);
    std::ifstream in(std::string(BRELLOWS_SOURCE_DIR) + "/tests/levels/fixtures/solver/open15.txt");
    std::string line;
    // The second board: the rounds alone need about 40000 nodes.
    ASSERT_TRUE(std::getline(in, line) && std::getline(in, line));
    auto open = parseLevel(line);
    ASSERT_TRUE(open);
    SolveOptions rounds;
    rounds.repair = false;
    SolveResult r = prove(open->puzzle(), rounds);
    EXPECT_EQ(r.status, Status::Several);
    EXPECT_GT(r.nodes, 20000u);  // the search's share was spent before SAT answered
    expectRealSolution(open->puzzle(), r.solution);
    expectRealSolution(open->puzzle(), r.second);
}

namespace {

// Stops a search once it has seen `after` nodes, keeping the counts it was told.
struct StopAfter final : SolveWatch {
    uint64_t after;
    std::vector<uint64_t> told;
    explicit StopAfter(uint64_t n) : after(n) {}
    bool progress(uint64_t nodes) override {
        told.push_back(nodes);
        return nodes >= after;
    }
};

Puzzle openTwenty() {
    std::ifstream in(std::string(BRELLOWS_SOURCE_DIR) + "/tests/levels/fixtures/solver/open20.txt");
    std::string line;
    std::getline(in, line);
    auto level = parseLevel(line);
    EXPECT_TRUE(level);
    return level ? level->puzzle() : Puzzle{};
}

}  // namespace

// A watch sees the counts grow and ends either back end as the node limit does.
TEST(SatSolver, AWatchEndsTheSearchAndSat) {
    const Puzzle open = openTwenty();  // both need far more than 3000
    for (bool sat : {false, true}) {
        SCOPED_TRACE(sat ? "sat" : "search");
        StopAfter watch(3000);
        SolveOptions o;
        o.watch = &watch;
        SolveResult r = sat ? solveSat(open, o) : solve(open, o);
        EXPECT_EQ(r.status, Status::Unknown) << statusName(r.status);
        ASSERT_FALSE(watch.told.empty());
        EXPECT_TRUE(std::is_sorted(watch.told.begin(), watch.told.end()));
        EXPECT_GE(watch.told.back(), 3000u);
        EXPECT_LT(r.nodes, 3000u + 1000u);
    }
}

// An open 20x20 board the search settles in about 33000 nodes while SAT needs
// millions of conflicts: with both bounded to 50000, the search's answer is
// not lost to SAT's.
TEST(SatSolver, ProveLetsTheSearchGoOnBesideSat) {
    const Puzzle p = openTwenty();
    SolveOptions o;
    o.nodeLimit = 50000;
    SolveResult r = prove(p, o);
    EXPECT_EQ(r.status, Status::Several);
    expectRealSolution(p, r.solution);
    expectRealSolution(p, r.second);
}

// Designer-like boards (about one long path per side) that the first round
// leaves open: prove soon runs searches with other random choices beside the
// search, and any of them may answer. Each, and prove whichever answers,
// gives SAT's verdict and real solutions.
TEST(SatSolver, ProveAndItsOtherSearchesAgreeWithSatOnOpenBoards) {
    int open = 0, seen[4] = {0, 0, 0, 0};
    for (int i = 0; i < 160; ++i) {
        const int n = 8 + i % 4;
        const Level l = randomPartition(n, n - 1 + (i / 4) % 3, mixSeed(uint64_t(i) + 9001));
        const Puzzle p = l.puzzle();
        const SolveResult sat = solveSat(p);
        SolveOptions other;
        other.variant = 1 + static_cast<uint64_t>(i % 3);
        const SolveResult search = solve(p);
        open += search.nodes > 300;  // past the first round
        for (const SolveResult& r : {prove(p), solve(p, other)}) {
            ASSERT_EQ(r.status, sat.status) << formatLevel(l);
            expectRealSolution(p, r.solution);
            if (r.status == Status::Several) {
                expectRealSolution(p, r.second);
                EXPECT_NE(r.second, r.solution);
            }
        }
        ++seen[static_cast<int>(sat.status)];
    }
    EXPECT_GT(open, 20);
    EXPECT_GT(seen[static_cast<int>(Status::Unique)], 10);
    EXPECT_GT(seen[static_cast<int>(Status::Several)], 10);
}
