// The editor's rules and its check, without an engine.
#include "editor/EditorRules.h"
#include "editor/LevelCheck.h"
#include "levels/Generator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using EditorRules::Counts;

// Counts holds the size first and the colours second. Each row presses one button on a pair and
// compares the whole result, so a change to the number the button should leave alone fails too. No
// value means the press is refused.
TEST(EditorRules, SizeAndColourButtonsKeepTheirBoundsAndCoupling) {
    struct Case {
        const char* what;
        // All four rules share this signature, taking and returning the counts by value, which
        // lets one table hold them.
        std::optional<Counts> (*press)(Counts);
        Counts from;
        std::optional<Counts> to;
    };
    // The size stays within 5 to 20 and the colours within 5 to the size. Only minus can break the
    // second bound by itself: from {8, 8} the size drops to 7, so the colours must follow to 7.
    const Case cases[] = {
        {"plus", EditorRules::plus, {5, 5}, Counts{6, 5}},
        {"plus at 20", EditorRules::plus, {20, 7}, std::nullopt},
        {"minus", EditorRules::minus, {9, 5}, Counts{8, 5}},
        {"minus at 5", EditorRules::minus, {5, 5}, std::nullopt},
        {"minus pulls the colours down", EditorRules::minus, {8, 8}, Counts{7, 7}},
        {"add colour", EditorRules::addColor, {8, 5}, Counts{8, 6}},
        {"add colour at the size", EditorRules::addColor, {6, 6}, std::nullopt},
        {"minus colour", EditorRules::minusColor, {8, 7}, Counts{8, 6}},
        {"minus colour at 5", EditorRules::minusColor, {8, 5}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.press(c.from), c.to) << c.what;
}

TEST(EditorRules, TheExportSkipsColoursWithoutAPathInColourOrder) {
    // One slot per colour, the index being the colour. Slot 2 is filled before slot 0, so the
    // expected order can come only from the index.
    std::vector<EditorRules::Path> paths(5);
    paths[2] = {{4, 0}, {4, 1}};
    paths[0] = {{0, 0}, {1, 0}, {2, 0}};
    // The text is compared as a whole, so the order of the keys counts as well as the values.
    EXPECT_EQ(EditorRules::levelRecord(5, 5, paths).dump(),
              R"({"r":5,"c":5,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]},{"v":[{"x":4,"y":0},{"x":4,"y":1}]}]})");
    // With nothing drawn, "l" is still there as an empty array.
    EXPECT_EQ(EditorRules::levelRecord(7, 7, std::vector<EditorRules::Path>(7)).dump(), R"({"r":7,"c":7,"l":[]})");
}

TEST(EditorRules, OnlyPointsOnTheBoardHaveACell) {
    // A 5 × 5 board of 100-unit cells with its lower-left corner at (-250, 10).
    const engine::Vec2 corner{-250, 10};
    struct Case {
        engine::Vec2 at;
        std::optional<int> cell;
    };
    // Cells count along x first, then up: (-150, 10) is column 1 of row 0, cell 1, and (249.9,
    // 509.9) is column 4 of row 4, so 4 * 5 + 4 = 24. The left and lower edges belong to the
    // board, the right and upper ones do not: x = -250 + 500 = 250 is already outside.
    const Case cases[] = {
        {{-250, 10}, 0},       {{-151, 109}, 0},   {{-150, 10}, 1},   {{249.9f, 509.9f}, 24},
        {{-250.1f, 50}, std::nullopt}, {{250, 50}, std::nullopt},  // left, right
        {{0, 9.9f}, std::nullopt},     {{0, 510}, std::nullopt},   // below, above
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorRules::cellAt(c.at, corner, 500, 500, 5, 5), c.cell) << c.at.x << ", " << c.at.y;
}

TEST(EditorRules, AStrokeTakesEmptyNeighboursOnly) {
    using EditorRules::DragStep;
    // A colour of -1 is an empty cell. hasLast tells whether the stroke already has a cell to go
    // on from; without one, distance has nothing to measure and is 0.
    struct Case {
        const char* what;
        int color;
        bool hasLast, isLast;
        float distance;
        DragStep step;
    };
    // With cells 100 wide, a distance of 100.005 still counts as a neighbour and 100.01 no longer
    // does. The slack absorbs rounding and stays far below the diagonal's 141.42.
    const float w = 100;
    const Case cases[] = {
        {"first empty cell", -1, false, false, 0, DragStep::Start},
        {"first cell of another colour", 2, false, false, 0, DragStep::Ignore},
        {"orthogonal neighbour", -1, true, false, 100.005f, DragStep::Extend},
        {"diagonal", -1, true, false, 141.42f, DragStep::Ignore},
        {"two cells on", -1, true, false, 200, DragStep::Ignore},
        {"own cell", 0, true, false, 100, DragStep::Ignore},
        {"another colour's cell", 3, true, false, 100, DragStep::Ignore},
        {"just outside the tolerance", -1, true, false, 100.01f, DragStep::Ignore},
    };
    for (const Case& c : cases) EXPECT_EQ(EditorRules::dragStep(c.color, c.hasLast, c.isLast, c.distance, w), c.step) << c.what;
}

namespace {

// Steps the check until it is done. The cap of 100 steps keeps a check that never ends from
// hanging the test; the answer is then read as it stands.
CheckAnswer runCheck(const std::string& text, int* steps = nullptr) {
    LevelCheck check(text);
    int n = 0;
    while (!check.done() && n < 100) {
        check.step();
        ++n;
    }
    if (steps) *steps = n;
    return check.answer();
}

}  // namespace

TEST(LevelCheck, AnswersWithTheSolversVerdictOrRefusesBrokenPaths) {
    struct Case {
        const char* what;
        const char* level;
        CheckAnswer answer;
    };
    // The verdict is about the pairs of end points, not about how much was drawn: the 4 × 4 row
    // draws 2 of 16 cells and still has several solutions. Broken comes from the drawing itself,
    // such as two paths sharing (1, 1), or a step from (0, 0) to (1, 1), which are not neighbours.
    const Case cases[] = {
        {"the 3 × 3 example",
         R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]},{"v":[{"x":0,"y":1},{"x":0,"y":2},{"x":1,"y":2},{"x":2,"y":2},{"x":2,"y":1},{"x":1,"y":1}]}]})",
         CheckAnswer::Unique},
        {"one pair on an open 4 × 4", R"({"r":4,"c":4,"l":[{"v":[{"x":0,"y":0},{"x":0,"y":1}]}]})",
         CheckAnswer::Several},
        // Nine cells in one path would end on two cells of one shade.
        {"no full cover", R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0}]}]})", CheckAnswer::None},
        {"a path crossing another",
         R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":1},{"x":1,"y":1},{"x":2,"y":1}]},{"v":[{"x":1,"y":0},{"x":1,"y":1},{"x":1,"y":2}]}]})",
         CheckAnswer::Broken},
        {"a one-cell path", R"({"r":5,"c":5,"l":[{"v":[{"x":2,"y":2}]}]})", CheckAnswer::Broken},
        {"a path with a gap", R"({"r":5,"c":5,"l":[{"v":[{"x":0,"y":0},{"x":2,"y":0}]}]})", CheckAnswer::Broken},
        {"a cell off the board", R"({"r":3,"c":3,"l":[{"v":[{"x":2,"y":0},{"x":3,"y":0}]}]})", CheckAnswer::Broken},
        {"no level", "level map is empty or not correct", CheckAnswer::Broken},
        {"two pairs walled in", R"({"r":2,"c":2,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":1}]},{"v":[{"x":1,"y":0},{"x":0,"y":1}]}]})",
         CheckAnswer::Broken},
    };
    for (const Case& c : cases) EXPECT_EQ(runCheck(c.level), c.answer) << c.what;
}

// Open drawn boards the first searches leave undecided: the frontier count
// takes many slices, each at most a slice's work, and answers as the solver.
TEST(LevelCheck, SpreadsTheProofOverSlicesOfBoundedWork) {
    struct Case {
        int size, pairs;
        uint64_t seed;
        CheckAnswer answer;
    };
    const Case cases[] = {{11, 8, 34, CheckAnswer::Unique}, {11, 5, 26, CheckAnswer::Unique}};
    for (const Case& c : cases) {
        const brellows::levels::Level level = brellows::levels::randomPartition(c.size, c.pairs, c.seed);
        // The level goes in as text, the same way a drawn one does.
        LevelCheck check(brellows::levels::formatLevel(level));
        int frontierSteps = 0;
        // The cap only bounds a check that does not finish; the expected answer below then fails
        // the test.
        for (int steps = 0; !check.done() && steps < 100000; ++steps) {
            check.step();
            // Only the frontier's steps are held to the slice bound; steps of the searches are
            // passed over.
            if (!check.lastStepFrontier()) continue;
            ++frontierSteps;
            EXPECT_LE(check.lastStepWork(), LevelCheck::kSliceWork);
        }
        // The answer must come from the frontier count, not from searches taken up after it.
        EXPECT_FALSE(check.searching()) << "seed " << c.seed;
        // More than two slices show that the work really was spread.
        EXPECT_GT(frontierSteps, 2) << "seed " << c.seed;
        EXPECT_EQ(check.answer(), c.answer) << "seed " << c.seed;
    }
}

// Past the frontier's memory bound the searches go on doubling until one
// settles the board, whatever its size: every drawing gets an answer, and
// the same answer as the solver's.
TEST(LevelCheck, AnswersPastTheFrontiersBound) {
    struct Case {
        int size, pairs;
        uint64_t seed;
    };
    const Case cases[] = {{11, 5, 26}, {12, 6, 3}, {10, 7, 9}};
    int searched = 0;
    for (const Case& c : cases) {
        const brellows::levels::Level level = brellows::levels::randomPartition(c.size, c.pairs, c.seed);
        // The second argument is the frontier's memory bound, set to 65536 here so that these
        // boards can exceed it.
        LevelCheck check(brellows::levels::formatLevel(level), size_t(1) << 16);
        while (!check.done()) check.step();
        // The solver works from the puzzle alone and gives the reference answer, so no verdicts
        // are written into the table.
        const brellows::levels::Status solved = brellows::levels::solve(level.puzzle()).status;
        const CheckAnswer expected = solved == brellows::levels::Status::Unique    ? CheckAnswer::Unique
                                     : solved == brellows::levels::Status::Several ? CheckAnswer::Several
                                                                                   : CheckAnswer::None;
        EXPECT_EQ(check.answer(), expected) << "seed " << c.seed;
        // A board is settled either by the early searches, within kFrontierAfter, or by the
        // searches resumed after the frontier gave up.
        EXPECT_TRUE(check.budget() <= LevelCheck::kFrontierAfter || check.searching()) << "seed " << c.seed;
        searched += check.searching();
    }
    // At least one board must reach the resumed searches, or the test would pass without trying
    // them.
    EXPECT_GT(searched, 0);
}
