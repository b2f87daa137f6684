#include "BoardFixture.h"
#include "board/TestMouseTouch.h"

using engine::Color;
using engine::Object;
using engine::Vec3;
using V = std::vector<int>;

namespace {
constexpr int kSelection = 0, kWarning = 2, kLight = 4, kHeavy = 6;
}

// Level 0 (5×5): pair 1 on (0,0)-(4,0), pair 2 on (0,2)-(4,2), pair 3 on (0,4)-(2,4).
struct StrokeTest : BoardTest {
    StrokeTest() { build(0, 0); }
    float fillScale(int x, int y) { return fill(x, y).localScale.x; }
};

TEST_F(StrokeTest, PressOnEmptyCellStartsNothing) {
    press(1, 1);
    drag(0, 1);
    drag(0, 0);
    release();
    EXPECT_FALSE(gd().isHolding);
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(path(c).empty());
    EXPECT_TRUE(sounds().empty());
}

TEST_F(StrokeTest, PressOnADotStartsAOneCellPath) {
    press(0, 0);
    EXPECT_TRUE(gd().isHolding);
    EXPECT_EQ(gd().pickColor, 1);
    EXPECT_EQ(path(1), V{0});
    EXPECT_EQ(gd().ColorData[0], 1);
    EXPECT_EQ(gd().lasttx, 0);
    EXPECT_EQ(gd().lastty, 0);
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0].substr(0, 1), "d");
    EXPECT_EQ(haptics(), std::vector<int>{kLight});
    wait(0.25f);
    EXPECT_FLOAT_EQ(fillScale(0, 0), 1.4f);
    EXPECT_EQ(colorOf(fill(0, 0)), gd().colors[1]);
    for (const char* p : {"Line_Right_", "Line_Up_", "Line_Left", "Line_Down_"})
        EXPECT_EQ(colorOf(segment(p, 0, 0)), Color::clear());
}

TEST_F(StrokeTest, LinkingAPairShowsSegmentsAndPulsesBothDots) {
    press(0, 0);
    drag(1, 0);
    drag(2, 0);
    drag(3, 0);
    mark();
    drag(4, 0);
    EXPECT_EQ(path(1), (V{0, 1, 2, 3, 4}));
    EXPECT_EQ(gd().linkedLines[1], 1);
    EXPECT_EQ(gd().pickColor, 0);
    EXPECT_TRUE(gd().isHolding);
    EXPECT_EQ(countSound("link"), 1);
    EXPECT_EQ(haptics(), (std::vector<int>{kLight, kSelection}));

    Object& a = *cell(0, 0).childAt(4);
    Object& b = *cell(4, 0).childAt(4);
    auto& burst = a.requireChild(0).require<engine::ParticleSystem>();
    EXPECT_EQ(burst.playCount, 1);
    EXPECT_EQ(burst.startColor, colorOf(a));
    EXPECT_EQ(a.requireChild(0).requireChild(0).require<engine::ParticleSystem>().startColor, colorOf(a));
    EXPECT_EQ(b.requireChild(0).require<engine::ParticleSystem>().playCount, 1);
    float peak = 0;
    for (int i = 0; i < 33; ++i) {
        e.frame(kDt);
        peak = std::max(peak, b.localScale.x);
    }
    EXPECT_NEAR(peak, 0.72f * 1.2f, 1e-3);
    EXPECT_FLOAT_EQ(b.localScale.x, 0.72f);
    EXPECT_FLOAT_EQ(a.localScale.x, 0.72f);

    // One segment per link, on the earlier cell, full length after its grow.
    for (int x = 0; x < 4; ++x) {
        Object& seg = segment("Line_Right_", x, 0);
        EXPECT_EQ(colorOf(seg), gd().colors[1]);
        EXPECT_EQ(seg.localScale, cell(x, 0).localScale);
        EXPECT_EQ(colorOf(segment("Line_Left", x + 1, 0)), Color::clear());
    }
    for (int x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(fillScale(x, 0), 1.4f);

    // Linked: moving on over free cells adds nothing until the release.
    mark();
    drag(4, 1);
    drag(3, 1);
    EXPECT_EQ(path(1).size(), 5u);
    EXPECT_TRUE(sounds().empty());
    release();
    EXPECT_FALSE(gd().isHolding);
    EXPECT_EQ(path(1).size(), 5u);
    EXPECT_EQ(gd().linkedLines[1], 1);
}

TEST_F(StrokeTest, DiagonalAndSkippedCellsAddNothing) {
    press(0, 0);
    drag(1, 1);  // diagonal
    drag(2, 0);  // two cells away
    EXPECT_EQ(path(1), V{0});
    drag(1, 0);  // back next to the head
    EXPECT_EQ(path(1), (V{0, 1}));
}

TEST_F(StrokeTest, SteppingBackRemovesTheHeadOrSeveralCellsInOneFrame) {
    press(0, 0);
    drag(1, 0);
    drag(2, 0);
    drag(2, 1);
    drag(1, 1);
    mark();
    drag(1, 0);  // an older cell of the own path touching the head
    EXPECT_EQ(path(1), (V{0, 1}));
    EXPECT_EQ(haptics(), (std::vector<int>{kWarning, kWarning, kWarning}));
    EXPECT_EQ(gd().lasttx, 1);
    EXPECT_EQ(gd().lastty, 0);
    for (auto [x, y] : {std::pair{2, 0}, {2, 1}, {1, 1}}) EXPECT_EQ(gd().ColorData[size_t(id(x, y))], 0);
    EXPECT_EQ(colorOf(segment("Line_Right_", 1, 0)), Color::clear());  // pointed at the removed (2,0)
    EXPECT_EQ(colorOf(segment("Line_Right_", 0, 0)), gd().colors[1]);  // kept
    wait(0.25f);
    EXPECT_FLOAT_EQ(fillScale(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(fillScale(1, 0), 1.4f);

    drag(0, 0);  // back onto the start dot
    EXPECT_EQ(path(1), V{0});
    drag(0, 1);
    EXPECT_EQ(path(1), (V{0, id(0, 1)}));
}

TEST_F(StrokeTest, PressOnAMiddleCellCutsThePathBackAndContinues) {
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    ASSERT_EQ(gd().linkedLines[1], 1);
    press(2, 0);
    EXPECT_EQ(path(1), (V{0, 1, 2}));
    EXPECT_EQ(gd().linkedLines[1], 0);
    EXPECT_EQ(gd().pickColor, 1);
    EXPECT_TRUE(gd().isHolding);
    for (int x : {3, 4}) {
        EXPECT_EQ(gd().ColorData[size_t(x)], 0);
        EXPECT_EQ(colorOf(cell(x, 0)), Color::clear());
    }
    EXPECT_EQ(colorOf(segment("Line_Right_", 2, 0)), Color::clear());
    drag(2, 1);
    EXPECT_EQ(path(1), (V{0, 1, 2, id(2, 1)}));
}

TEST_F(StrokeTest, PressOnTheLastCellContinuesAndOnADotRestarts) {
    stroke({{0, 0}, {1, 0}, {2, 0}});
    mark();
    press(2, 0);
    EXPECT_EQ(path(1), (V{0, 1, 2}));
    EXPECT_TRUE(haptics().empty());
    drag(3, 0);
    release();
    EXPECT_EQ(path(1), (V{0, 1, 2, 3}));

    // Either dot of a colour with a path erases it and starts afresh.
    press(4, 0);
    EXPECT_EQ(path(1), V{4});
    EXPECT_EQ(gd().ColorData[0], 0);
    EXPECT_EQ(gd().ColorData[4], 1);
    release();
    stroke({{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}});
    ASSERT_EQ(gd().linkedLines[1], 1);
    press(0, 0);
    EXPECT_EQ(path(1), V{0});
    EXPECT_EQ(gd().linkedLines[1], 0);
}

TEST_F(StrokeTest, CrossingAnotherPathCutsItAndTakesTheCellNextFrame) {
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}});
    press(0, 0);
    drag(1, 0);
    mark();
    drag(1, 1);
    e.pointerMove(screenOf(cell(1, 2)));
    e.frame(kDt);  // enters pair 2's path at (1,2): cut from the far end down to (1,2)
    EXPECT_EQ(path(2), V{id(0, 2)});
    EXPECT_EQ(gd().ColorData[size_t(id(1, 2))], 0);
    EXPECT_EQ(gd().linkedLines[2], 0);
    EXPECT_EQ(countSound("unlink"), 1);
    EXPECT_EQ(path(1), (V{0, 1, id(1, 1)}));  // head unchanged this frame
    e.frame(kDt);  // still over it: now a free cell next to the head
    EXPECT_EQ(path(1), (V{0, 1, id(1, 1), id(1, 2)}));
    EXPECT_EQ(gd().ColorData[size_t(id(1, 2))], 1);
    EXPECT_EQ(colorOf(segment("Line_Right_", 0, 2)), Color::clear());
    wait(0.25f);
    EXPECT_FLOAT_EQ(fillScale(0, 2), 1.4f);
    EXPECT_FLOAT_EQ(fillScale(3, 2), 0.0f);
    EXPECT_EQ(colorOf(fill(1, 2)), gd().colors[1]);
}

TEST_F(StrokeTest, APathIsNeverCutAtADot) {
    stroke({{0, 2}, {1, 2}});
    press(0, 0);
    drag(0, 1);
    mark();
    frames(2);  // over (0,1); now next to pair 2's start dot
    drag(0, 2);
    e.frame(kDt);
    EXPECT_EQ(path(2), (V{id(0, 2), id(1, 2)}));
    EXPECT_EQ(path(1), (V{0, id(0, 1)}));
    EXPECT_EQ(countSound("unlink"), 2);  // once per frame over it

    // A dot of another colour without a path: nothing, silently.
    release();
    press(4, 0);
    drag(4, 1);
    mark();
    drag(4, 2);
    EXPECT_EQ(path(1), (V{4, id(4, 1)}));
    EXPECT_EQ(countSound("unlink"), 0);
}

TEST_F(StrokeTest, LockedColoursCannotBeStartedShortenedOrCut) {
    stroke({{0, 0}, {1, 0}, {2, 0}});
    gd().tipUsed = 1;
    mark();
    press(0, 0);
    EXPECT_FALSE(gd().isHolding);
    press(1, 0);
    EXPECT_FALSE(gd().isHolding);
    release();
    EXPECT_EQ(path(1), (V{0, 1, 2}));

    press(0, 2);
    drag(0, 1);
    drag(1, 1);
    mark();
    drag(1, 0);  // into the locked path: refused without a sound
    frames(2);
    EXPECT_EQ(path(1), (V{0, 1, 2}));
    EXPECT_EQ(path(2), (V{id(0, 2), id(0, 1), id(1, 1)}));
    EXPECT_TRUE(sounds().empty());
}

TEST_F(StrokeTest, TheSoundGapLetsOneAddSoundPlayPerFifthOfASecond) {
    press(0, 0);
    drag(1, 0);
    drag(2, 0);
    drag(3, 0);
    EXPECT_EQ(countSound("d"), 1);
    EXPECT_EQ(haptics(), (std::vector<int>{kLight, kLight, kLight, kLight}));
    EXPECT_FALSE(TouchDots::canPlatDotSfx);
    wait(0.2f);
    EXPECT_TRUE(TouchDots::canPlatDotSfx);
    drag(3, 1);
    EXPECT_EQ(countSound("d"), 2);
}

TEST_F(StrokeTest, TheSoundGapEndsWhenTheBoardIsRebuiltDuringIt) {
    press(0, 0);
    release();
    build(0, 0, false);  // the cell whose routine ran the gap is gone
    wait(0.3f);
    mark();
    press(0, 0);
    EXPECT_EQ(countSound("d"), 1);
}

TEST_F(StrokeTest, ASegmentShownAgainDuringItsGrowEndsAtFullLength) {
    press(0, 0);
    drag(1, 0);
    e.frame(kDt);    // the right segment of (0,0) grows for 0.1 s
    drag(0, 0);      // step back: hidden
    drag(1, 0);      // shown again mid-grow
    wait(0.3f);
    Object& seg = segment("Line_Right_", 0, 0);
    EXPECT_EQ(colorOf(seg), gd().colors[1]);
    EXPECT_EQ(seg.localScale, cell(0, 0).localScale);
}

TEST_F(StrokeTest, AFillShrunkAndReAddedQuicklyEndsGrown) {
    press(0, 0);
    drag(1, 0);
    wait(0.25f);
    drag(0, 0);   // (1,0) shrinks
    frames(3);
    drag(1, 0);   // and grows again while shrinking
    wait(0.3f);
    EXPECT_FLOAT_EQ(fillScale(1, 0), 1.4f);
}

TEST_F(StrokeTest, ABoardRebuiltUnderAHeldStrokeEndsTheStroke) {
    press(0, 0);
    drag(1, 0);
    ASSERT_TRUE(gd().isHolding);
    build(0, 0, false);
    EXPECT_FALSE(gd().isHolding);
    e.pointerUp(e.pointer().screen);
    e.frame(kDt);
    press(0, 2);
    EXPECT_TRUE(gd().isHolding);
    EXPECT_EQ(path(2), V{id(0, 2)});
}

// --- win --------------------------------------------------------------------

TEST_F(StrokeTest, LinkingEveryPairWinsWithEmptyCellsLeft) {
    Object& harness = e.create("Harness");
    harness.add<engine::SpriteRenderer>().color = Color::white();
    harness.add<TestMouseTouch>();

    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    press(0, 4);
    drag(1, 4);
    EXPECT_FALSE(gd().isWin);
    mark();
    drag(2, 4);
    EXPECT_TRUE(gd().isWin);
    EXPECT_FALSE(gd().isHolding);
    EXPECT_TRUE(logged("win the game"));
    EXPECT_EQ(colorOf(harness), Color(1, 0, 0, 1));

    // Input is over; the celebration follows 0.75 s after the win.
    drag(2, 3);
    release();
    press(0, 0);
    EXPECT_EQ(path(3).size(), 3u);
    EXPECT_EQ(path(1).size(), 5u);
    EXPECT_FALSE(gd().isHolding);
    auto& left = e.require("LeftConfetti").requireChild(0).require<engine::ParticleSystem>();
    auto& right = e.require("RightConfetti").requireChild(0).require<engine::ParticleSystem>();
    wait(0.6f);
    EXPECT_EQ(left.playCount, 0);
    EXPECT_EQ(countSound("win"), 0);
    wait(0.2f);
    EXPECT_EQ(left.playCount, 1);
    EXPECT_EQ(right.playCount, 1);
    EXPECT_EQ(countSound("win"), 1);
    EXPECT_EQ(haptics().back(), kHeavy);
}

TEST_F(StrokeTest, TheWinMessageLeavesTheHarnessAloneInTheEditorsTestView) {
    Object& harness = e.create("Harness");
    harness.add<engine::SpriteRenderer>().color = Color::white();
    harness.add<TestMouseTouch>();
    gd().isTesting = true;
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    stroke({{0, 4}, {1, 4}, {2, 4}});
    gd().isTesting = false;
    EXPECT_TRUE(gd().isWin);
    EXPECT_TRUE(logged("win the game"));
    EXPECT_EQ(colorOf(harness), Color::white());
}

TEST_F(BoardTest, NoWinWhileAPairIsOpenThoughEveryFreeCellIsFilled) {
    build(0, 1);  // 3×3: pair 1 on (0,0)-(2,0), pair 2 on (0,1)-(1,1)
    stroke({{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 1}});
    stroke({{0, 0}, {1, 0}});
    EXPECT_FALSE(gd().isWin);
    EXPECT_EQ(gd().linkedLines[2], 1);
    press(1, 0);
    drag(2, 0);
    EXPECT_TRUE(gd().isWin);
}

TEST_F(BoardTest, TestHarnessBuildsTheFirstLevelWhenPressed) {
    Object& harness = e.create("Harness");
    harness.localPosition = {0, 800, 0};
    harness.add<engine::SpriteRenderer>().sprite = e.assets().sprite("builtin/square");
    harness.get<engine::SpriteRenderer>()->color = Color(1, 0, 0, 1);
    harness.add<engine::BoxCollider>();
    harness.add<TestMouseTouch>().brellowgame = e.require("GameElementsContainer");
    GameData::difficulty = 2;
    e.pointerDown(screenOf(harness));
    e.frame(kDt);
    EXPECT_EQ(GameData::difficulty, 0);
    EXPECT_EQ(gd().cLevel, 0);
    EXPECT_EQ(gd().bgList.size(), 25u);
    EXPECT_EQ(colorOf(harness), Color::white());
}
