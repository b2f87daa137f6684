/*
 * Plays strokes on a 5×5 board through pointer events and checks how the cells answer: fills that
 * grow and shrink, segments that show and hide, sounds, haptics and the win celebration. Paths and
 * segment colours change in the frame of the event, while sizes follow over later frames, so the
 * tests read the first at once and wait before they read the second. Entering another pair's path
 * takes two frames, one to cut it and one to take the cell, hence the extra frame after such
 * drags.
 */
#include "BoardFixture.h"
#include "board/PathLook.h"
#include "board/TestMouseTouch.h"

using engine::Color;
using engine::Object;
using engine::Vec2;
using engine::Vec3;
using V = std::vector<int>;

namespace {
// Haptic kinds as the headless platform records them.
constexpr int kSelection = 0, kWarning = 2, kLight = 4, kHeavy = 6;
}

// Level 0 (5×5): pair 1 on (0,0)-(4,0), pair 2 on (0,2)-(4,2), pair 3 on (0,4)-(2,4).
struct StrokeTest : BoardTest {
    // Builds with the settling wait, so each test starts with the dots at rest and nothing
    // recorded.
    StrokeTest() { build(0, 0); }
    float fillScale(int x, int y) { return fill(x, y).localScale.x; }
};

// What the cells show and play; the rules of the paths themselves are
// tested on plain boards in tests/rules.

TEST_F(StrokeTest, PressOnADotShowsItsFillAndNoSegment) {
    press(0, 0);
    // Asserted, because the next line reads the first entry.
    ASSERT_EQ(sounds().size(), 1u);
    // Any of d0 to d5 will do, so only the first letter is compared.
    EXPECT_EQ(sounds()[0].substr(0, 1), "d");
    EXPECT_EQ(haptics(), std::vector<int>{kLight});
    wait(0.25f);
    // 1.4 is the scale of a full fill and 0 that of an emptied one; the change between them ends
    // within this wait.
    EXPECT_FLOAT_EQ(fillScale(0, 0), 1.4f);
    EXPECT_EQ(colorOf(fill(0, 0)), look::colorLook(1).fill);
    for (const char* p : {"Line_Right_", "Line_Up_", "Line_Left", "Line_Down_"})
        EXPECT_EQ(colorOf(segment(p, 0, 0)), Color::clear());
}

TEST_F(StrokeTest, LinkingAPairShowsSegmentsAndPulsesBothDots) {
    press(0, 0);
    drag(1, 0);
    drag(2, 0);
    drag(3, 0);
    // From here only the linking step is recorded.
    mark();
    drag(4, 0);
    ASSERT_EQ(gd().linkedLines[1], 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"link"});  // within the sound gap: no add sound
    // The last cell gives the light tap of any added cell, then the link gives its own.
    EXPECT_EQ(haptics(), (std::vector<int>{kLight, kSelection}));

    Object& a = dotOf(0, 0);
    Object& b = dotOf(4, 0);
    Object& burst = child(a, "Burst");
    auto& ps = burst.require<engine::ParticleSystem>();
    EXPECT_EQ(ps.playCount, 1);
    EXPECT_EQ(ps.startColor, colorOf(a));
    EXPECT_EQ(child(burst, "Glow").require<engine::ParticleSystem>().startColor, colorOf(a));
    EXPECT_EQ(child(b, "Burst").require<engine::ParticleSystem>().playCount, 1);
    float peak = 0;
    // 33 frames are 0.55 s, enough for the dot to rise to 0.72 * 1.2 = 0.864 and come back to
    // rest; the highest value on the way is kept.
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
        // The later cell's segment back towards the earlier one stays hidden, or the link would be
        // drawn twice.
        EXPECT_EQ(colorOf(segment("Line_Left", x + 1, 0)), Color::clear());
    }
    for (int x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(fillScale(x, 0), 1.4f);
}

TEST_F(StrokeTest, SteppingBackShrinksTheRemovedFillsAndHidesTheirSegments) {
    press(0, 0);
    drag(1, 0);
    drag(2, 0);
    drag(2, 1);
    drag(1, 1);
    mark();
    drag(1, 0);  // an older cell of the own path touching the head
    ASSERT_EQ(path(1), (V{0, 1}));
    // One warning for each removed cell, (2,0), (2,1) and (1,1); going back adds no light tap.
    EXPECT_EQ(haptics(), (std::vector<int>{kWarning, kWarning, kWarning}));
    EXPECT_EQ(colorOf(segment("Line_Right_", 1, 0)), Color::clear());  // pointed at the removed (2,0)
    EXPECT_EQ(colorOf(segment("Line_Up_", 2, 0)), Color::clear());
    EXPECT_EQ(colorOf(segment("Line_Right_", 0, 0)), gd().colors[1]);  // kept
    wait(0.25f);
    for (auto [x, y] : {std::pair{2, 0}, {2, 1}, {1, 1}}) EXPECT_FLOAT_EQ(fillScale(x, y), 0.0f);
    EXPECT_FLOAT_EQ(fillScale(1, 0), 1.4f);
}

TEST_F(StrokeTest, APressThatCutsAPathBackClearsTheCellsItRemoves) {
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // The pressed cell stays as the new end of the path, and the cells after it go, the linked far
    // dot included.
    press(2, 0);
    ASSERT_EQ(path(1), (V{0, 1, 2}));
    for (int x : {3, 4}) EXPECT_EQ(colorOf(cell(x, 0)), Color::clear());
    // This segment led to the removed (3,0); the one of (1,0) leads to the pressed cell and stays.
    EXPECT_EQ(colorOf(segment("Line_Right_", 2, 0)), Color::clear());
    EXPECT_EQ(colorOf(segment("Line_Right_", 1, 0)), gd().colors[1]);
    wait(0.25f);
    EXPECT_FLOAT_EQ(fillScale(4, 0), 0.0f);
    EXPECT_FLOAT_EQ(fillScale(2, 0), 1.4f);
}

TEST_F(StrokeTest, CrossingAnotherPathPlaysUnlinkAndRecoloursTheCellItTakes) {
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}});
    press(0, 0);
    drag(1, 0);
    mark();
    drag(1, 1);
    drag(1, 2);  // enters pair 2's path at (1,2): cut
    EXPECT_EQ(countSound("unlink"), 1);
    // Pair 2 is cut down to (0,2), so the segment from there to the lost cell must go as well.
    EXPECT_EQ(colorOf(segment("Line_Right_", 0, 2)), Color::clear());
    e.frame(kDt);  // still over it: now a free cell next to the head
    ASSERT_EQ(path(1), (V{0, 1, id(1, 1), id(1, 2)}));
    EXPECT_EQ(colorOf(segment("Line_Up_", 1, 1)), gd().colors[1]);
    wait(0.25f);
    EXPECT_FLOAT_EQ(fillScale(0, 2), 1.4f);
    EXPECT_FLOAT_EQ(fillScale(3, 2), 0.0f);
    EXPECT_FLOAT_EQ(fillScale(1, 2), 1.4f);
    EXPECT_EQ(colorOf(fill(1, 2)), look::colorLook(1).fill);
}

TEST_F(StrokeTest, AFarSampleFillsTheCellsBetweenWithTheirSegments) {
    press(0, 0);
    drag(0, 1);
    drag(3, 1);  // two cells skipped
    // The cells between the head (0,1) and the sample (3,1) join in walking order, as if each had
    // been dragged over.
    ASSERT_EQ(path(1), (V{0, id(0, 1), id(1, 1), id(2, 1), id(3, 1)}));
    wait(0.25f);
    for (int x = 0; x < 3; ++x) {
        Object& seg = segment("Line_Right_", x, 1);
        EXPECT_EQ(colorOf(seg), gd().colors[1]);
        EXPECT_EQ(seg.localScale, cell(x, 1).localScale);
    }
    for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(fillScale(x, 1), 1.4f);

    // A sample off the board, past the right edge: the walk fills up to it.
    Vec2 a = screenOf(cell(0, 1)), b = screenOf(cell(1, 1));
    // Carries the distance between two neighbouring cells on to 6.5 cells right of column 0, well
    // past the last column, 4.
    e.pointerMove({a.x + (b.x - a.x) * 6.5f, a.y});
    e.frame(kDt);
    EXPECT_EQ(path(1), (V{0, id(0, 1), id(1, 1), id(2, 1), id(3, 1), id(4, 1)}));
    EXPECT_EQ(colorOf(segment("Line_Right_", 3, 1)), gd().colors[1]);
}

TEST_F(StrokeTest, BackingOutOfACutPathRedrawsItAndPulsesItsDotsWhenItWasLinked) {
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    auto& burst = child(dotOf(4, 2), "Burst").require<engine::ParticleSystem>();
    // Linking pair 2 has already played the burst, so later ones are counted from here.
    int pulses = burst.playCount;
    press(0, 0);
    drag(1, 0);
    drag(1, 1);
    drag(1, 2);    // cuts pair 2 down to (0,2)
    e.frame(kDt);  // and takes (1,2)
    ASSERT_EQ(path(2), V{id(0, 2)});
    // Lets the cut cells shrink away first, so that full fills later on show they were drawn again
    // and not just left standing.
    wait(0.3f);
    mark();
    drag(1, 1);  // out again
    EXPECT_EQ(path(1), (V{0, 1, id(1, 1)}));
    // With (1,2) free again, pair 2 gets back all the cells it lost, not only that one, and its
    // linked state too.
    EXPECT_EQ(path(2), (V{id(0, 2), id(1, 2), id(2, 2), id(3, 2), id(4, 2)}));
    EXPECT_EQ(gd().linkedLines[2], 1);
    EXPECT_EQ(countSound("link"), 1);
    EXPECT_EQ(burst.playCount, pulses + 1);
    wait(0.3f);
    for (int x = 0; x < 5; ++x) {
        EXPECT_FLOAT_EQ(fillScale(x, 2), 1.4f);
        EXPECT_EQ(colorOf(fill(x, 2)), look::colorLook(2).fill);
    }
    for (int x = 0; x < 4; ++x) {
        Object& seg = segment("Line_Right_", x, 2);
        EXPECT_EQ(colorOf(seg), gd().colors[2]);
        EXPECT_EQ(seg.localScale, cell(x, 2).localScale);
    }
    EXPECT_EQ(colorOf(segment("Line_Up_", 1, 1)), Color::clear());  // the stroke's, towards (1,2)
    EXPECT_EQ(colorOf(segment("Line_Up_", 1, 0)), gd().colors[1]);

    // Released while cut: it stays cut.
    drag(1, 2);
    e.frame(kDt);
    release();
    // The release made the cut final. This stroke picks pair 1 up at its head, and stepping back
    // off (1,2) returns nothing to pair 2.
    press(1, 2);
    drag(1, 1);
    EXPECT_EQ(path(2), V{id(0, 2)});
}

TEST_F(StrokeTest, TheSoundGapLetsOneAddSoundPlayPerFifthOfASecond) {
    press(0, 0);
    drag(1, 0);
    drag(2, 0);
    drag(3, 0);
    // The press and three drags take four frames, about 0.07 s, well inside the gap of 0.2 s: one
    // sound, but a haptic for every cell.
    EXPECT_EQ(countSound("d"), 1);
    EXPECT_EQ(haptics(), (std::vector<int>{kLight, kLight, kLight, kLight}));
    EXPECT_FALSE(TouchDots::canPlatDotSfx);
    wait(0.2f);
    EXPECT_TRUE(TouchDots::canPlatDotSfx);
    drag(3, 1);
    EXPECT_EQ(countSound("d"), 2);
}

// The flag for the gap is static, while the routine that sets it back runs on the pressed cell. A
// rebuild that removes the cell must not leave the flag false, or no add sound would play again.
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
    // The second grow must aim at the cell's scale and not at the partly grown length it finds, or
    // the segment would stay short.
    EXPECT_EQ(seg.localScale, cell(0, 0).localScale);
}

TEST_F(StrokeTest, AFillShrunkAndReAddedQuicklyEndsGrown) {
    press(0, 0);
    drag(1, 0);
    wait(0.25f);
    drag(0, 0);   // (1,0) shrinks
    // Three frames are 0.05 s, so the shrink is still running when the cell is added again; left
    // alone, it would take the fill to 0.
    frames(3);
    drag(1, 0);   // and grows again while shrinking
    wait(0.3f);
    EXPECT_FLOAT_EQ(fillScale(1, 0), 1.4f);
}

TEST_F(StrokeTest, PressingADotOfItsOwnPathGrowsItsFillAgain) {
    // The press clears the path (the dot's fill starts to shrink) and adds
    // the dot again in the same frame, while its fill still reads 1.4: the
    // start dot of an open path, and the far dot of a linked one.
    stroke({{0, 0}, {1, 0}, {2, 0}});
    wait(0.3f);
    press(0, 0);
    release();
    wait(0.3f);
    EXPECT_FLOAT_EQ(fillScale(0, 0), 1.4f);
    EXPECT_FLOAT_EQ(fillScale(1, 0), 0.0f);

    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    wait(0.3f);
    // Pressing the far dot starts the path anew from that end, so the fill of (0,0) has to go.
    press(4, 0);
    release();
    wait(0.3f);
    EXPECT_FLOAT_EQ(fillScale(4, 0), 1.4f);
    EXPECT_EQ(colorOf(fill(4, 0)), look::colorLook(1).fill);
    EXPECT_FLOAT_EQ(fillScale(0, 0), 0.0f);

    // At rest at full size, a longer path adds no tweens to the cells it holds.
    stroke({{0, 0}, {1, 0}});
    wait(0.3f);
    press(1, 0);
    drag(2, 0);
    // Cells already at full size get no tween, so a step on a long path animates the new cell
    // only.
    EXPECT_EQ(e.tweens().runningOn(fill(0, 0)), 0u);
    EXPECT_EQ(e.tweens().runningOn(fill(1, 0)), 0u);
    EXPECT_EQ(e.tweens().runningOn(fill(2, 0)), 1u);
}

TEST_F(StrokeTest, ABoardRebuiltUnderAHeldStrokeEndsTheStroke) {
    press(0, 0);
    drag(1, 0);
    ASSERT_TRUE(gd().isHolding);
    build(0, 0, false);
    EXPECT_FALSE(gd().isHolding);
    // Lifts the pointer still held from the old board, so that the press below counts as a new
    // one.
    e.pointerUp(e.pointer().screen);
    e.frame(kDt);
    press(0, 2);
    EXPECT_TRUE(gd().isHolding);
    EXPECT_EQ(path(2), V{id(0, 2)});
}

// --- win --------------------------------------------------------------------

TEST_F(StrokeTest, LinkingEveryPairWinsWithEmptyCellsLeft) {
    Object& harness = e.create("Harness");
    // Starts white, so that the red set on the win message can be seen.
    harness.add<engine::SpriteRenderer>().color = Color::white();
    harness.add<TestMouseTouch>();

    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    // Rows 1 and 3 are left empty: the win asks for linked pairs, not for a full board.
    press(0, 4);
    drag(1, 4);
    EXPECT_FALSE(gd().isWin);
    mark();
    drag(2, 4);
    EXPECT_TRUE(gd().isWin);
    // The win ends the stroke by itself, with the pointer still down.
    EXPECT_FALSE(gd().isHolding);
    EXPECT_TRUE(logged("win the game"));
    EXPECT_EQ(colorOf(harness), Color(1, 0, 0, 1));

    // The celebration follows 0.75 s after the win; input plays nothing.
    drag(2, 3);
    release();
    press(0, 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"link"});
    auto& left = child(e.require("LeftConfetti"), "Confetti").require<engine::ParticleSystem>();
    auto& right = child(e.require("RightConfetti"), "Confetti").require<engine::ParticleSystem>();
    // Three frames have passed since the win, so this wait ends at about 0.65 s, short of the
    // celebration; the next 0.2 s carry it past 0.75 s.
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
    // Set only after the fixture level was built, since a build in this mode would read testData.
    gd().isTesting = true;
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    stroke({{0, 4}, {1, 4}, {2, 4}});
    // The strokes are over and the win has been handled, so the mode can be set back before the
    // checks.
    gd().isTesting = false;
    EXPECT_TRUE(gd().isWin);
    EXPECT_TRUE(logged("win the game"));
    EXPECT_EQ(colorOf(harness), Color::white());
}

TEST_F(BoardTest, TestHarnessBuildsTheFirstLevelWhenPressed) {
    Object& harness = e.create("Harness");
    harness.localPosition = {0, 800, 0};
    harness.add<engine::SpriteRenderer>().sprite = e.assets().sprite("builtin/square");
    // Starts red, the colour a win gives it, so that white afterwards shows the press was handled.
    harness.get<engine::SpriteRenderer>()->color = Color(1, 0, 0, 1);
    harness.add<engine::BoxCollider>();
    // The harness builds the board through this reference, so it has to be the object that carries
    // Brellow.
    harness.add<TestMouseTouch>().brellowgame = e.require("GameElementsContainer");
    // Any value but 0 would do: the press has to reset it.
    GameData::difficulty = 2;
    e.pointerDown(screenOf(harness));
    e.frame(kDt);
    EXPECT_EQ(GameData::difficulty, 0);
    EXPECT_EQ(gd().cLevel, 0);
    // This test never calls build(), so the 25 cells come from the press alone.
    EXPECT_EQ(gd().bgList.size(), 25u);
    EXPECT_EQ(colorOf(harness), Color::white());
}
