/*
 * Checks the solver, the level text readers, the generator, the asset check and the language
 * files. Solver verdicts are compared with countByHand, a separate count by brute force, on small
 * boards, and the solver's paths are put through validate. The tests of the two readings turn a
 * line into one LevelText and hand it to both playableLevel, the game's reading, and parseLevel,
 * the shipped format's. The generator must repeat its levels from a seed and keep its rules on
 * size, pairs and path shape. File tests find their input under BRELLOWS_SOURCE_DIR, so they do
 * not depend on the working directory.
 */
#include "levels/Check.h"
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Solver.h"

#include "levels/Random.h"
#include "tests/levels/Answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace brellows::levels;
using brellows::levels::testing::countByHand;
using brellows::levels::testing::randomDots;
using brellows::levels::testing::verdict;

namespace {

// A grid that does not parse is recorded as a failure and gives a default Puzzle, so the calling
// test runs on rather than dereferencing an empty result.
Puzzle grid(const std::vector<std::string>& rows) {
    std::string error;
    auto p = parseGrid(rows, nullptr, &error);
    EXPECT_TRUE(p) << error;
    return p ? *p : Puzzle{};
}

// A solution is a set of disjoint paths linking each pair and covering the board.
void expectFullSolution(const Puzzle& p, const std::vector<Path>& paths) {
    // The paths are wrapped in a Level so that validate can check cover and overlap. The ASSERTs
    // leave only this function, so a caller goes on after they fail.
    Level l;
    l.size = p.size;
    l.paths = paths;
    ASSERT_EQ(paths.size(), p.ends.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        ASSERT_FALSE(paths[i].empty());
        EXPECT_EQ(paths[i].front(), p.ends[i].first);
        EXPECT_EQ(paths[i].back(), p.ends[i].second);
    }
    // validate also reports dots side by side and 2x2 blocks, which generated levels avoid but a
    // solver's answer may contain. They are picked out by words in the message, so a reworded
    // fault would fail here.
    for (const std::string& f : validate(l))
        if (f.find("adjacent") == std::string::npos && f.find("2x2") == std::string::npos) ADD_FAILURE() << f;
}

std::string source(const std::string& rel) { return std::string(BRELLOWS_SOURCE_DIR) + "/" + rel; }

}  // namespace

TEST(Solver, KnownAnswers) {
    struct Case {
        std::vector<std::string> rows;
        Status status;
        EmptyWin empty;
    };
    // In the last board the four corners share one checkerboard colour, which has 5 cells against
    // 4. A path between two corners covers one more cell of that colour than of the other, so two
    // paths would need a surplus of 2 where the board has 1. No full solution exists, though two
    // straight columns link both pairs.
    const std::vector<Case> cases = {
        {{"C.C", "B.B", "A.A"}, Status::Unique, EmptyWin::No},        // three straight rows, nothing else fits
        {{"A..", "...", "..A"}, Status::Several, EmptyWin::Yes},      // one pair across an open board
        {{"AB.", "...", ".BA"}, Status::None, EmptyWin::No},          // the pairs must cross
        {{"A.B", "...", "A.B"}, Status::None, EmptyWin::Yes},         // linkable only with the middle left empty
    };
    for (const Case& c : cases) {
        Puzzle p = grid(c.rows);
        SolveResult r = solve(p);
        EXPECT_EQ(r.status, c.status) << c.rows[0];
        if (c.status != Status::None) expectFullSolution(p, r.solution);
        if (c.status == Status::Several) {
            expectFullSolution(p, r.second);
            EXPECT_NE(r.second, r.solution);
        }
        EXPECT_EQ(winsWithEmptyCells(p, r.solution.empty() ? nullptr : &r.solution), c.empty) << c.rows[0];
    }
}

TEST(Solver, AgreesWithBruteForceOnRandomSmallBoards) {
    Random rng(11);
    int seen[3] = {0, 0, 0};
    for (int round = 0; round < 400; ++round) {
        int n = 4 + rng.below(2);
        int pairs = 2 + rng.below(3);
        Puzzle p = randomDots(n, pairs, rng);
        // Counting stops at 2, since none, one and several are the only verdicts needed; the
        // result also indexes seen, which has three slots.
        int expected = countByHand(p, 2);
        SolveResult r = solve(p);
        ASSERT_EQ(r.status, verdict(expected)) << drawGrid(n, [&] {
            std::vector<Path> dots;
            for (auto& e : p.ends) dots.push_back({e.first, e.second});
            return dots;
        }());
        ++seen[expected];
    }
    // The sample holds every verdict.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// Boards cut from a full linking always have a solution; the region and pocket
// rules must never lose it nor a second one.
TEST(Solver, AgreesWithBruteForceOnRandomLinkings) {
    int seen[3] = {0, 0, 0};
    for (uint64_t seed = 0; seed < 150; ++seed) {
        // Sides 5 to 7, with n pairs for even seeds and n + 1 for odd ones: seed 4 gives side 6
        // and 6 pairs, seed 5 gives side 7 and 8 pairs.
        int n = 5 + static_cast<int>(seed % 3);
        Level l = randomPartition(n, n + static_cast<int>(seed % 2), seed);
        Puzzle p = l.puzzle();
        int expected = countByHand(p, 2);
        // The partition is itself a solution, so 0 would mean that the count by hand or
        // randomPartition is wrong. It is also why seen[0] is not checked below.
        ASSERT_GE(expected, 1);
        Status want = expected == 1 ? Status::Unique : Status::Several;
        SolveResult r = solve(p);
        ASSERT_EQ(r.status, want) << formatLevel(l);
        expectFullSolution(p, r.solution);
        ++seen[expected];
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// The solver is given only the dots, so equal paths mean that it found the level's own again. The
// first path fills one row with 3 cells and the second winds through the other 6.
TEST(Solver, ProvesUniquenessOfTheLevelTextExample) {
    auto level = parseLevel(
        R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]},{"v":[{"x":0,"y":1},{"x":0,"y":2},{"x":1,"y":2},{"x":2,"y":2},{"x":2,"y":1},{"x":1,"y":1}]}]})");
    ASSERT_TRUE(level);
    SolveResult r = solve(level->puzzle());
    EXPECT_EQ(r.status, Status::Unique);
    EXPECT_EQ(r.solution, level->paths);
}

// Cells run from 0 to side - 1, so x = 3 is off a board of side 3. Such dots get the verdict None,
// as no linking exists, and not Unknown.
TEST(Solver, RejectsDotsOutsideOrOnTopOfEachOther) {
    Puzzle p{3, {{{0, 0}, {3, 0}}}};
    EXPECT_EQ(solve(p).status, Status::None);
    Puzzle q{3, {{{0, 0}, {2, 2}}, {{0, 0}, {1, 1}}}};
    EXPECT_EQ(solve(q).status, Status::None);
}

// Three nodes are far too few for a path through 49 cells. A search that is cut off must say
// Unknown, because None would claim that every possibility was ruled out.
TEST(Solver, NodeLimitGivesUnknownNotAVerdict) {
    Puzzle p = grid({"A......", ".......", ".......", ".......", ".......", ".......", "......A"});
    SolveOptions o;
    o.nodeLimit = 3;
    EXPECT_EQ(solve(p, o).status, Status::Unknown);
}

TEST(LevelText, ParsesNumbersOrStringsAndRoundTrips) {
    const std::string text =
        R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]},{"v":[{"x":0,"y":1},{"x":0,"y":2},{"x":1,"y":2},{"x":2,"y":2},{"x":2,"y":1},{"x":1,"y":1}]}]})";
    auto level = parseLevel(text);
    ASSERT_TRUE(level);
    EXPECT_EQ(formatLevel(*level), text);
    // Here "c" is left out and the numbers come both quoted and plain; the shipped format takes
    // all of this.
    auto quoted = parseLevel(R"({"r":"3","l":[{"v":[{"x":"0","y":"0"},{"x":"1","y":0}]}]})");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->size, 3);
    EXPECT_EQ(quoted->paths[0][1], (Cell{1, 0}));

    for (const char* bad : {"", "[1]", R"({"l":[]})", R"({"r":"3.5","l":[]})", R"({"r":0,"l":[]})",
                            R"({"r":3,"l":[{"v":[{"x":"a","y":0}]}]})"}) {
        // A new string for each text, so a message left by the one before cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(parseLevel(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// The game plays texts the shipped format does not allow and the other way
// round; each reading keeps its own faults. `played` is the game's level
// written back, else `gameFault` is part of its fault; `toolError` is part of
// the shipped format's error, "" when it takes the line.
TEST(LevelText, GameAndShippedReadingsOfOneLine) {
    struct Case {
        const char* played;
        const char* gameFault;
        const char* toolError;
    };
    // This list is spliced in after many values of "r"; two3 is the same pair as formatLevel
    // writes it at side 3.
    const std::string two = R"([{"v":[{"x":0,"y":0},{"x":1,"y":0}]}])";
    const char* two3 = R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0}]}]})";
    // The readings part on loose values. The game takes "+3" as 3, and in a middle cell reads 1.9
    // as 1 and null as 0, so the cells ("",0), (1.9,null) and ("+2","0") become (0,0), (1,0) and
    // (2,0). A null y in cell 0 is a fault all the same. A cell that is the bare number 1 reads as
    // (0,0), which makes [1,{"x":1}] the same pair as in two3.
    const std::vector<std::pair<std::string, Case>> cases = {
        {R"({"r":"+3","l":)" + two + "}", {two3, nullptr, "\"r\" is not an integer"}},
        {R"({"r":2.0,"l":)" + two + "}", {nullptr, "\"r\" is missing or not a decimal integer", "\"r\" is not an integer"}},
        {R"({"r":2e0,"l":)" + two + "}", {nullptr, "\"r\" is missing or not a decimal integer", "\"r\" is not an integer"}},
        {R"({"r":"2 ","l":)" + two + "}", {nullptr, "\"r\" is missing or not a decimal integer", "\"r\" is not an integer"}},
        {R"({"r":23,"l":)" + two + "}", {nullptr, "board size \"r\" 23 is outside 1..22", "\"r\" is 23, not 1..22"}},
        {R"({"r":2})", {nullptr, "no pairs", "no \"l\" array"}},
        {R"({"r":3,"l":[{"v":[{"x":"","y":0},{"x":1.9,"y":null},{"x":" 2","y":"0"}]}]})",
         {nullptr, "pair 1 cell 2 \"x\" is not a number:  2", "pair 1: a cell has a non-integer coordinate"}},
        {R"({"r":3,"l":[{"v":[{"x":"","y":0},{"x":1.9,"y":null},{"x":"+2","y":"0"}]}]})",
         {R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]}]})", nullptr,
          "pair 1: a cell has a non-integer coordinate"}},
        {R"({"r":3,"l":[{"v":[{"x":0,"y":null},{"x":1,"y":0}]}]})",
         {nullptr, "pair 1 cell 0 \"y\" is not a number: null", "non-integer coordinate"}},
        {R"({"r":3,"l":[{"v":[{"x":0},{"x":"1"}]},{"v":[{"x":2,"y":2}]}]})",
         {nullptr, "pair 2 has 1 cells in \"v\", needs at least 2", ""}},
        {R"({"r":3,"l":[{"v":[{"x":0,"y":0},{"x":3,"y":0}]}]})",
         {nullptr, "pair 1 cell 1 (3,0) is outside the 3x3 board", ""}},
        {R"({"r":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0}]},{"v":[{"x":2,"y":2},{"x":1}]}]})",
         {nullptr, "pair 2 end (1,0) is also an end of pair 1", ""}},
        {R"({"r":3,"l":[5,{"v":[]}]})", {nullptr, "pair 1 has 0 cells", "pair 1: no \"v\" array"}},
        {R"({"r":3,"l":[{"v":[1,{"x":1}]}]})", {two3, nullptr, "pair 1: a cell is not an object"}},
        {"[1]", {nullptr, "not a JSON object", "not a JSON object"}},
        {"{", {nullptr, "not JSON", "not a JSON object"}},
    };
    for (const auto& [line, c] : cases) {
        SCOPED_TRACE(line);
        const LevelText text = readLevel(line);
        std::string fault, error;
        auto played = playableLevel(text, &fault);
        if (c.played) {
            ASSERT_TRUE(played) << fault;
            EXPECT_EQ(formatLevel(*played), c.played);
        } else {
            EXPECT_FALSE(played);
            EXPECT_NE(fault.find(c.gameFault), std::string::npos) << fault;
        }
        auto shipped = parseLevel(text, &error);
        EXPECT_EQ(!shipped, *c.toolError != '\0') << error;
        // For a line the tool takes, toolError is "", which find matches at position 0, so only
        // the check above decides.
        EXPECT_NE(error.find(c.toolError), std::string::npos) << error;
    }
}

// Shipped content is in the format the game reads, and both readings give
// the same level.
TEST(LevelText, ShippedLevelsReadTheSameForTheGame) {
    for (int d = 0; d < kDifficulties; ++d) {
        std::ifstream in(source("assets/brellows/" + std::to_string(d) + ".txt"), std::ios::binary);
        ASSERT_TRUE(in) << d;
        std::string line;
        for (int n = 0; n < kLevelsPerDifficulty[d]; ++n) {
            ASSERT_TRUE(std::getline(in, line)) << d << ":" << n;
            const LevelText text = readLevel(line);
            std::string fault;
            auto played = playableLevel(text, &fault);
            auto shipped = parseLevel(text);
            ASSERT_TRUE(played) << d << ":" << n << ": " << fault;
            ASSERT_TRUE(shipped) << d << ":" << n;
            EXPECT_EQ(played->size, shipped->size);
            EXPECT_EQ(played->paths, shipped->paths) << d << ":" << n;
        }
    }
}

// Dots no linking can win with, whatever the paths.
TEST(LevelText, PuzzleFaultsNameTheDots) {
    // Texts are compared whole, and pairs are numbered from 1. Where a board has more than one
    // fault, the order of the checks shows: side 0 is named before the dots that lie outside it,
    // and 23 pairs before the cells they share.
    const std::vector<std::pair<Puzzle, std::string>> cases = {
        {Puzzle{3, {{{0, 0}, {2, 2}}, {{1, 0}, {1, 2}}}}, ""},
        {Puzzle{3, {}}, "no pairs"},
        {Puzzle{0, {{{0, 0}, {1, 0}}}}, "board size \"r\" 0 is outside 1..22"},
        {Puzzle{3, {{{0, 0}, {3, 0}}}}, "pair 1 end (3,0) is outside the 3x3 board"},
        {Puzzle{3, {{{0, 0}, {2, 2}}, {{1, 1}, {1, 1}}}}, "pair 2 has both ends on cell (1,1)"},
        {Puzzle{3, {{{0, 0}, {2, 2}}, {{1, 1}, {2, 2}}}}, "pair 2 end (2,2) is also an end of pair 1"},
        {Puzzle{22, std::vector<std::pair<Cell, Cell>>(23, {{0, 0}, {1, 0}})}, "23 pairs, at most 22"},
    };
    for (const auto& [puzzle, fault] : cases) EXPECT_EQ(puzzleFault(puzzle), fault) << fault;
}

TEST(LevelText, AsciiGridTopRowFirst) {
    std::string symbols;
    auto p = parseGrid({"1.2", "...", "1#2"}, &symbols);
    ASSERT_TRUE(p);
    EXPECT_EQ(symbols, "12");
    // The top row of text has the highest y: the 1 in the first of three rows is at y = 2, the one
    // in the last row at y = 0. The # is not among the symbols, so it does not count as a dot.
    EXPECT_EQ(p->ends[0].first, (Cell{0, 2}));
    EXPECT_EQ(p->ends[0].second, (Cell{0, 0}));
    std::string error;
    EXPECT_FALSE(parseGrid({"A.A", "..A", "..."}, nullptr, &error));
    EXPECT_NE(error.find("3 times"), std::string::npos);
    EXPECT_FALSE(parseGrid({"A.A", "..."}, nullptr, &error));
    EXPECT_NE(error.find("square"), std::string::npos);
}

TEST(Generator, LevelsKeepTheirGuaranteesAndRepeatFromTheSeed) {
    for (int size : {5, 6, 7, 9}) {
        for (uint64_t seed : {1u, 2u, 3u}) {
            LevelTarget target;
            target.size = size;
            target.minPairs = size - 1;
            target.maxPairs = size + 2;
            target.pairs = size;
            auto g = generateLevel(target, seed);
            ASSERT_TRUE(g) << size;
            EXPECT_TRUE(checkGenerated(g->level).empty()) << formatLevel(g->level);
            EXPECT_LE(g->level.paths.size(), static_cast<size_t>(kMaxPairs));
            for (const Path& path : g->level.paths) {
                EXPECT_GE(path.size(), 3u);
                EXPECT_FALSE(hasSquareBlock(path));
                EXPECT_FALSE(endpointsAdjacent(path));
            }
            // A second run from the same target and seed must give the same text, so the generator
            // may not draw on the time or on state kept between calls.
            auto again = generateLevel(target, seed);
            ASSERT_TRUE(again);
            EXPECT_EQ(formatLevel(again->level), formatLevel(g->level));
        }
    }
}

TEST(Generator, LadderSizesRiseAndPairsStayInRange) {
    for (int d = 0; d < kDifficulties; ++d) {
        auto targets = ladder(d, kLevelsPerDifficulty[d]);
        ASSERT_EQ(targets.size(), static_cast<size_t>(kLevelsPerDifficulty[d]));
        // Neighbouring difficulties share a side: difficulty 0 runs from 5 to 7 and difficulty 1
        // from 7 to 9.
        EXPECT_EQ(targets.front().size, 5 + 2 * d);
        EXPECT_EQ(targets.back().size, 7 + 2 * d);
        for (size_t i = 1; i < targets.size(); ++i) EXPECT_GE(targets[i].size, targets[i - 1].size);
        for (const LevelTarget& s : targets) {
            EXPECT_GE(s.pairs, s.size - 1);
            EXPECT_LE(s.pairs, std::min(s.size + 2, kMaxPairs));
        }
    }
}

TEST(Generator, DifficultyIsOrderedInsideEachSize) {
    auto levels = generateDifficulty(0, 9, 5, 2);
    ASSERT_EQ(levels.size(), 9u);
    for (size_t i = 1; i < levels.size(); ++i) {
        const auto& a = levels[i - 1];
        const auto& b = levels[i];
        EXPECT_LE(a.level.size, b.level.size);
        // Scores are ordered only within one side; the first level of a larger side may score
        // below the last of the smaller one.
        if (a.level.size == b.level.size) {
            EXPECT_LE(a.measure.score, b.measure.score);
        }
    }
    // The thread count does not change the levels.
    auto serial = generateDifficulty(0, 9, 5, 1);
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(formatLevel(serial[i].level), formatLevel(levels[i].level));
}

TEST(Check, BrokenFixtureReportsEachFaultOnce) {
    auto faults = checkAssets(source("tests/levels/fixtures/broken"));
    // Each entry is the start of a fault, in the order checkAssets reports them. The counts must
    // match as well, so a broken level may not bring further faults after its first.
    const std::vector<std::string> expected = {
        "brellows/0:2: does not parse",        "brellows/0:3: does not parse",
        "brellows/0:4: 23 pairs",              "brellows/0:5: pair 5: cell (5,4) is outside",
        "brellows/0:6: pair 5: \"v\" is not contiguous", "brellows/0:7: pair 5: \"v\" has 1 cells",
        "brellows/0:8: pair 6: cell (2,4) is already used", "brellows/0:9: 1 cells not covered",
        "brellows/0:10: pair 3: its two dots are adjacent", "brellows/0:11: solution is not unique",
        "brellows/0:12: pair 4: path fills a 2x2 block",     "brellows/4: 49 levels, expected at least 50",
    };
    ASSERT_EQ(faults.size(), expected.size());
    // rfind from position 0 can match only at the start, so this tests the prefix.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(faults[i].rfind(expected[i], 0), 0u) << faults[i];
    EXPECT_EQ(checkAssets(source("tests/levels/fixtures/none")).size(), 5u);  // every asset missing
}

TEST(Languages, BothFilesHaveTheSameKeysAndEveryKeyTheGameUses) {
    auto keys = [](const std::string& file) {
        std::ifstream in(source("assets/languages/" + file + ".txt"), std::ios::binary);
        EXPECT_TRUE(in) << file;
        std::map<std::string, std::string> table;
        for (std::string line; std::getline(in, line);) {
            // Splits at the first =, so a value may contain more of them; a line without one is
            // skipped.
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            // For a blank string both searches give npos: the first erase clears it, and npos + 1
            // wraps to 0, so the second has nothing left to erase. Binary mode can leave a \r at
            // the end of a line, which is stripped here too.
            auto trim = [](std::string s) {
                s.erase(0, s.find_first_not_of(" \t\r"));
                s.erase(s.find_last_not_of(" \t\r") + 1);
                return s;
            };
            std::string key = trim(line.substr(0, eq));
            // Must come before the assignment, which would overwrite the first entry and hide the
            // double.
            EXPECT_FALSE(table.count(key)) << file << ": " << key << " twice";
            table[key] = trim(line.substr(eq + 1));
            EXPECT_FALSE(table[key].empty()) << file << ": " << key;
        }
        return table;
    };
    auto en = keys("english"), es = keys("spanish");
    std::set<std::string> enKeys, esKeys;
    for (auto& [k, v] : en) enKeys.insert(k);
    for (auto& [k, v] : es) esKeys.insert(k);
    EXPECT_EQ(enKeys, esKeys);
    // Looking in the English table is enough, because the two key sets were compared above.
    for (const char* k :
         {"tutorialText", "easyLabel", "mediumLabel", "advancedLabel", "hardLabel", "expertLabel", "lb_ins",
          "levelComplete", "btnNext", "btnBack", "askTip", "tipWarning", "btnyes", "btnno", "buyTip", "tipRemain",
          "playLabel", "continue", "randomLabel", "settingsLabel", "soundLabel", "vibrationLabel", "btneasy",
          "btnmedium", "btnadvanced", "btnhard", "btnexpert", "levelTitle", "titleShop", "btnClose", "price0",
          "price1", "price2", "price0Tip", "price1Tip", "price2Tip", "free", "freeCoin", "rateText", "btnRate",
          "btnNoThanks", "btnLater", "settingsTitle", "musicLabel", "languageLabel", "levelsTitle", "levelProgress",
          "editorTitle", "btnCheck", "btnCopy", "btnPlay", "btnEdit", "sizeLabel", "colorsLabel", "checkUnique",
          "checkSeveral", "checkNone"})
        EXPECT_TRUE(en.count(k)) << k;
}

// A path fills a 2x2 block when all four cells are on it, wherever it lies;
// three of the four, or four in a row, are not a block.
TEST(Rules, SquareBlock) {
    struct Case {
        Path path;
        bool block;
    };
    // The fourth path bends through (5,4), (5,5), (6,5) and (6,4), so the block lies in its
    // middle. The last two paths differ in one cell: (-1,0) closes the block, while (1,0) leaves
    // three of its four.
    const std::vector<Case> cases = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}, false},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
        {{{5, 3}, {5, 4}, {5, 5}, {6, 5}, {6, 4}, {7, 4}}, true},
        {{{61, 20}, {62, 20}, {62, 21}, {61, 21}}, true},   // at the edge of the bitmap
        {{{62, 20}, {63, 20}, {63, 21}, {62, 21}}, true},   // past it
        {{{-1, -1}, {0, -1}, {0, 0}, {-1, 0}}, true},
        {{{-1, -1}, {0, -1}, {0, 0}, {1, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(hasSquareBlock(c.path), c.block) << c.path[0].x << "," << c.path[0].y;
}
