// The search against the SAT back end on boards too large to count by hand:
// the same verdict every time, and every solution it returns is a real one.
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

using namespace brellows::levels;
using brellows::levels::testing::expectRealSolution;

namespace {

// Checks one board against the SAT answer, with and without the repair of
// rough linkings (without it every sweep order takes part); returns the verdict.
Status crossCheck(const Puzzle& p, const std::string& what) {
    SolveResult sat = solveSat(p);
    for (bool repair : {true, false}) {
        SolveOptions o;
        o.repair = repair;
        SolveResult r = solve(p, o);
        EXPECT_EQ(r.status, sat.status) << what << (repair ? "" : " (rounds only)");
        if (r.status == Status::Unique || r.status == Status::Several) expectRealSolution(p, r.solution);
        if (r.status == Status::Several) {
            expectRealSolution(p, r.second);
            EXPECT_NE(r.solution, r.second) << what;
        }
    }
    return sat.status;
}

// The links of a linking, each as an ordered pair of cells: two solutions
// count as two only when these differ.
std::vector<std::pair<int, int>> linksOf(const Puzzle& p, const std::vector<Path>& paths) {
    std::vector<std::pair<int, int>> links;
    for (const Path& path : paths)
        for (size_t i = 1; i < path.size(); ++i) {
            int a = path[i - 1].y * p.size + path[i - 1].x, b = path[i].y * p.size + path[i].x;
            links.push_back({std::min(a, b), std::max(a, b)});
        }
    std::sort(links.begin(), links.end());
    return links;
}

std::string describe(const Puzzle& p) {
    std::vector<Path> dots;
    for (auto& e : p.ends) dots.push_back({e.first, e.second});
    return drawGrid(p.size, dots);
}

}  // namespace

// Random linkings of 8x8 to 12x12 with few to many pairs: open boards with long
// winding paths (mostly several solutions) and crowded ones (mostly unique).
// Every sweep order, the end-first search and the rounds between them take part.
TEST(Search, AgreesWithSatOnRandomLinkings) {
    int seen[4] = {0, 0, 0, 0};
    for (uint64_t seed = 0; seed < 90; ++seed) {
        int n = 8 + static_cast<int>(seed % 5);
        int pairs = n - 1 + static_cast<int>(seed / 5 % 5);
        Level l = randomPartition(n, pairs, mixSeed(seed * 31 + 5));
        ++seen[static_cast<int>(crossCheck(l.puzzle(), formatLevel(l)))];
    }
    EXPECT_GT(seen[static_cast<int>(Status::Unique)], 0);
    EXPECT_GT(seen[static_cast<int>(Status::Several)], 0);
    EXPECT_EQ(seen[static_cast<int>(Status::Unknown)], 0);
}

// The same boards with two dots of different pairs swapped: many have no full
// solution left, which the search must prove rather than miss one.
TEST(Search, AgreesWithSatWhenDotsAreSwapped) {
    int seen[4] = {0, 0, 0, 0};
    for (uint64_t seed = 0; seed < 60; ++seed) {
        int n = 7 + static_cast<int>(seed % 4);
        Level l = randomPartition(n, n + static_cast<int>(seed % 3), mixSeed(seed * 17 + 3));
        Puzzle p = l.puzzle();
        Random rng(seed);
        size_t a = rng.below(static_cast<int>(p.ends.size()));
        size_t b = (a + 1 + rng.below(static_cast<int>(p.ends.size()) - 1)) % p.ends.size();
        std::swap(p.ends[a].second, p.ends[b].first);
        ++seen[static_cast<int>(crossCheck(p, describe(p)))];
    }
    EXPECT_GT(seen[static_cast<int>(Status::None)], 0);
    EXPECT_GT(seen[static_cast<int>(Status::Several)] + seen[static_cast<int>(Status::Unique)], 0);
}

// Small boards of every kind: dots thrown at random (mostly no full solution),
// linkings as made (one or several) and linkings with two dots swapped. The
// search alone, with and without repair, and as the generator runs it (a
// known solution, a short node limit) answers as SAT does, or unknown when
// the limit ends it.
TEST(Search, AgreesWithSatOnRandomSmallBoards) {
    int seen[4] = {0, 0, 0, 0};
    Random rng(41);
    for (int round = 0; round < 300; ++round) {
        const int n = 5 + rng.below(4);
        Level l = randomPartition(n, n - 2 + rng.below(5), mixSeed(uint64_t(round) * 7 + 1));
        Puzzle p = l.puzzle();
        const int kind = round % 3;
        if (kind == 1) {
            p = brellows::levels::testing::randomDots(n, 2 + rng.below(n - 2), rng);
        } else if (kind == 2 && p.ends.size() > 1) {
            size_t a = rng.below(static_cast<int>(p.ends.size()));
            size_t b = (a + 1 + rng.below(static_cast<int>(p.ends.size()) - 1)) % p.ends.size();
            std::swap(p.ends[a].second, p.ends[b].first);
        }
        const Status truth = crossCheck(p, describe(p));
        ++seen[static_cast<int>(truth)];
        if (kind != 0) continue;
        SolveOptions o;
        o.nodeLimit = 250;
        o.known = &l.paths;
        SolveResult r = solve(p, o);
        EXPECT_LE(r.nodes, 251u);
        if (r.status != Status::Unknown) {
            EXPECT_EQ(r.status, truth) << formatLevel(l);
        }
    }
    EXPECT_GT(seen[static_cast<int>(Status::None)], 0);
    EXPECT_GT(seen[static_cast<int>(Status::Unique)], 0);
    EXPECT_GT(seen[static_cast<int>(Status::Several)], 0);
}

// Colours whose ends alternate round the rim cannot all be linked; with one
// end of a pair inside the board they can.
TEST(Search, AlternatingEndsOnTheRim) {
    struct Case {
        std::vector<std::string> rows;
        Status status;
    };
    const std::vector<Case> cases = {
        {{"A...B.", "......", "......", "......", "......", ".B...A"}, Status::None},
        {{"A.....", "......", "......", "......", ".B....", "B....A"}, Status::Several},
        {{"A..C..B", ".......", ".......", "C......", ".......", ".......", "...B..A"}, Status::None},
    };
    for (const Case& c : cases) {
        std::string error;
        auto p = parseGrid(c.rows, nullptr, &error);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(crossCheck(*p, c.rows[0]), c.status) << c.rows[0];
    }
}

// Under a node limit the answer is a proven verdict or unknown, never a guess:
// a board that needs a long proof reports unknown, and a "several" found
// within the limit comes with two real solutions.
TEST(Search, NodeLimitNeverTurnsIntoAVerdict) {
    for (uint64_t seed = 0; seed < 12; ++seed) {
        Level l = randomPartition(12, 11 + static_cast<int>(seed % 3), mixSeed(seed + 900));
        Puzzle p = l.puzzle();
        Status truth = solveSat(p).status;
        SolveOptions o;
        o.nodeLimit = 50;
        SolveResult r = solve(p, o);
        EXPECT_LE(r.nodes, 51u);
        if (r.status == Status::Unknown) continue;
        EXPECT_EQ(r.status, truth) << formatLevel(l);
        if (r.status == Status::Several) expectRealSolution(p, r.second);
    }
}

// The largest board through every sweep order (the rounds alone, enough nodes
// for each sweep to run): a state's signature has a crossing for each column,
// and the answer stays a proven one or unknown.
TEST(Search, TheLargestBoardGoesThroughEverySweep) {
    Level l = randomPartition(kMaxSize, kMaxPairs - 1, mixSeed(5));
    SolveOptions o;
    o.repair = false;
    o.nodeLimit = 9000;
    SolveResult r = solve(l.puzzle(), o);
    EXPECT_GT(r.nodes, 8300u);
    EXPECT_NE(r.status, Status::None);
    if (r.status != Status::Unknown) expectRealSolution(l.puzzle(), r.solution);
}

// Open 15x15 boards (each line holds one full solution; each has others too)
// where a colour's way round another colour's ends leads through a piece of
// path already laid in the settled part of a sweep; a rule that treats such
// colours as cut off calls these boards unsolvable. The rounds alone, so that
// the sweeps find the solutions.
TEST(Search, PiecesOfPathLetColoursPassEachOther) {
    std::ifstream in(std::string(BRELLOWS_SOURCE_DIR) + "/tests/levels/fixtures/solver/open15.txt");
    int boards = 0;
    SolveOptions rounds;
    rounds.repair = false;
    for (std::string line; std::getline(in, line);) {
        auto level = parseLevel(line);
        ASSERT_TRUE(level);
        Puzzle p = level->puzzle();
        SolveResult r = solve(p, rounds);
        ASSERT_EQ(r.status, Status::Several) << boards;
        expectRealSolution(p, r.solution);
        expectRealSolution(p, r.second);
        ++boards;
    }
    EXPECT_EQ(boards, 3);
}

// A known solution only speeds the search up: the verdict stays the same, and
// a "several" still comes with two real, different solutions. One that is not
// a full solution of the board must be ignored, not trusted.
TEST(Search, KnownSolutionKeepsTheVerdict) {
    int several = 0, unique = 0;
    for (uint64_t seed = 0; seed < 40; ++seed) {
        int n = 6 + static_cast<int>(seed % 5);
        Level l = randomPartition(n, n + 1 + static_cast<int>(seed % 3), mixSeed(seed * 13 + 77));
        Puzzle p = l.puzzle();
        Status plain = solve(p).status;
        std::vector<Path> reversed = l.paths;
        std::reverse(reversed[0].begin(), reversed[0].end());
        for (const std::vector<Path>* known : {&l.paths, &reversed}) {
            SolveOptions o;
            o.known = known;
            SolveResult r = solve(p, o);
            ASSERT_EQ(r.status, plain) << formatLevel(l);
            if (r.status != Status::Several) continue;
            expectRealSolution(p, r.solution);
            expectRealSolution(p, r.second);
            EXPECT_NE(r.solution, r.second);
        }
        several += plain == Status::Several;
        unique += plain == Status::Unique;
    }
    EXPECT_GT(several, 0);
    EXPECT_GT(unique, 0);

    // Not solutions: a path that jumps and leaves a cell out, two pairs'
    // paths swapped, one path too few, a cell taken twice. Each, passed as known on a unique board, must
    // not make it "several".
    Level l;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        l = randomPartition(7, 9, mixSeed(seed + 100));
        if (solve(l.puzzle()).status == Status::Unique) break;
    }
    Puzzle p = l.puzzle();
    ASSERT_EQ(solve(p).status, Status::Unique);
    auto shortened = l.paths;
    for (auto& path : shortened)
        if (path.size() > 3) {
            path.erase(path.begin() + 1);  // a gap, and a cell left out
            break;
        }
    auto swapped = l.paths;
    std::swap(swapped[0], swapped[1]);
    auto fewer = l.paths;
    fewer.pop_back();
    auto twice = l.paths;
    twice[0].insert(twice[0].begin() + 1, twice[0][0]);  // a cell twice
    for (const auto* bad : {&shortened, &swapped, &fewer, &twice}) {
        SolveOptions o;
        o.known = bad;
        EXPECT_EQ(solve(p, o).status, Status::Unique);
    }
}

// Open boards that the first round leaves unsettled: mended rough linkings
// and windows round the first solution give two real, different solutions
// (proof enough of "several") well inside a node limit the rounds alone
// often hit.
TEST(Search, RepairSettlesOpenBoards) {
    int repaired = 0;
    for (uint64_t seed = 0; seed < 12; ++seed) {
        int n = 14 + static_cast<int>(seed % 3);
        Level l = randomPartition(n, n - 1 + static_cast<int>(seed / 3 % 4), mixSeed(seed * 101 + 7));
        Puzzle p = l.puzzle();
        SolveOptions o;
        o.nodeLimit = 100000;
        SolveResult r = solve(p, o);
        if (r.nodes <= 300) continue;  // the first round settled it
        ++repaired;
        ASSERT_EQ(r.status, Status::Several) << formatLevel(l);
        expectRealSolution(p, r.solution);
        expectRealSolution(p, r.second);
        EXPECT_NE(linksOf(p, r.solution), linksOf(p, r.second)) << formatLevel(l);
    }
    EXPECT_GE(repaired, 6);
}

// The generator's proofs end as soon as the nodes the search must still visit
// pass the limit. On unique boards whose whole proof takes N nodes, a limit of
// N must still prove them and a limit of N - 1 must not, as without the
// shortcut; and under any limit the shortcut never turns the verdict.
TEST(Search, UniqueWithinLimitKeepsTheVerdictAtTheLimit) {
    int sharp = 0, shortened = 0;
    for (uint64_t seed = 0; seed < 120; ++seed) {
        const int n = 7 + static_cast<int>(seed % 5);
        Level l = randomPartition(n, n + 2 + static_cast<int>(seed % 7), mixSeed(seed * 29 + 11));
        const Puzzle p = l.puzzle();
        auto verdict = [&](uint64_t limit, bool shortcut, uint64_t* nodes = nullptr) {
            SolveOptions o;
            o.nodeLimit = limit;
            o.known = &l.paths;
            o.uniqueWithinLimit = shortcut;
            SolveResult r = solve(p, o);
            if (nodes) *nodes = r.nodes;
            return r.status == Status::Unique;
        };
        uint64_t whole = 0;
        const bool unique = verdict(300, false, &whole);
        if (unique && whole > 1) {
            ++sharp;
            EXPECT_TRUE(verdict(whole, true)) << formatLevel(l);
            EXPECT_FALSE(verdict(whole - 1, true)) << formatLevel(l);
        }
        for (uint64_t limit : {uint64_t{15}, uint64_t{40}, uint64_t{250}}) {
            uint64_t full = 0, cut = 0;
            const bool plain = verdict(limit, false, &full);
            EXPECT_EQ(verdict(limit, true, &cut), plain) << formatLevel(l) << " limit " << limit;
            EXPECT_LE(cut, full);
            shortened += cut < full;
        }
    }
    EXPECT_GT(sharp, 20) << "shortened " << shortened;
    EXPECT_GT(shortened, 20) << "sharp " << sharp;
}
