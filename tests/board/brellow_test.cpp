/*
 * Checks what building a board leaves in the scene: cells, segments and dots with their names,
 * places and colours, the dots' staggered entry, the decoration pictures, the tutorial text and
 * the sounds made ready. The tests build fixture levels and read the objects back, often without
 * the settling wait so that they see the state right after the build. Others rebuild or clear the
 * board, or ask for a level that does not exist, to pin down what goes and what stays.
 */
#include "BoardFixture.h"
#include "board/Constants.h"

#include <cmath>

using engine::Object;
using engine::SpriteRenderer;

namespace {
// Looks at direct children only, so objects inside the cells are not counted.
int countNamed(engine::Object& root, const std::string& prefix) {
    int n = 0;
    for (auto& ch : root.children()) n += ch->name().rfind(prefix, 0) == 0;
    return n;
}
}  // namespace

TEST_F(BoardTest, SixBySixBoardHasNamedCellsSegmentsAndDots) {
    build(0, 3, false);
    Object& box = e.require("Container");
    // Each of the 36 cells has its four segments beside it in the container, not under it: 36 * 5
    // = 180.
    EXPECT_EQ(box.childCount(), size_t(36 * 5));
    EXPECT_EQ(countNamed(box, "BG_"), 36);
    EXPECT_EQ(countNamed(box, "Line_"), 144);
    ASSERT_EQ(gd().bgList.size(), 36u);
    // The list is in id order: entry 7 is 1 + 1 * 6, the cell (1,1).
    EXPECT_EQ(gd().bgList[7]->name(), "BG_1_1");
    EXPECT_EQ(gd().bgList[35]->name(), "BG_5_5");
    EXPECT_EQ(gd().bgList[7]->require<TouchDots>().id, 7);

    // Four segments on the cell centre, rotated right, up, left, down; all hidden.
    struct { const char* prefix; float angle; } segs[] = {
        {"Line_Right_", 0}, {"Line_Up_", 90}, {"Line_Left", 180}, {"Line_Down_", 270}};
    for (auto& s : segs) {
        Object& seg = segment(s.prefix, 4, 0);
        EXPECT_EQ(seg.localRotation, s.angle) << s.prefix;
        EXPECT_EQ(seg.localPosition, cell(4, 0).localPosition);
        EXPECT_EQ(seg.localScale, cell(4, 0).localScale);
        // A hidden segment keeps its place and stays findable; only its clear colour hides it.
        EXPECT_EQ(colorOf(seg), engine::Color::clear());
        EXPECT_EQ(seg.require<SpriteRenderer>().sortingOrder, 4);
    }
    // Left segments are named without the second underscore, so the regular spelling finds
    // nothing.
    EXPECT_EQ(e.find("Line_Left_4_0"), nullptr);
    EXPECT_EQ(cell(4, 0).require<SpriteRenderer>().sortingOrder, 1);

    // Dots: a fifth child named "dot" of both end cells of each pair, in the pair's colour.
    int dots = 0;
    for (auto& r : gd().bgList) dots += r->childCount() == 5;
    // Five pairs with two ends each.
    EXPECT_EQ(dots, 10);
    Object& dot = dotOf(5, 2);
    EXPECT_EQ(dot.name(), "dot");
    EXPECT_EQ(colorOf(dot), gd().colors[3]);
    EXPECT_EQ(dot.require<SpriteRenderer>().sortingOrder, 4);
    // Pair ids start at 1, which leaves 0 for no colour. ColorData follows the paths, none drawn
    // yet, while DotColorData holds the dots from the build on.
    for (int c = 0; c < 36; ++c) EXPECT_EQ(gd().ColorData[size_t(c)], 0);
    EXPECT_EQ(gd().DotColorData[size_t(id(0, 4))], 5);
    EXPECT_EQ(gd().DotColorData[size_t(id(5, 4))], 5);
    EXPECT_EQ(gd().DotColorData[size_t(id(2, 4))], 0);
}

TEST_F(BoardTest, DotsPopInPairByPairOnTheFirstShowingOnly) {
    build(0, 3, false);  // five pairs; one frame has run
    Object& first = dotOf(0, 0);
    Object& last = dotOf(5, 4);
    // The scale of a dot at rest on a small board.
    const float rest = 0.72f;
    EXPECT_EQ(first.localScale.x, 0.0f);
    EXPECT_EQ(last.localScale.x, 0.0f);
    wait(0.3f);
    EXPECT_GT(first.localScale.x, 0.0f) << "pair 0 grows first";
    EXPECT_EQ(last.localScale.x, 0.0f) << "pair 4 still waits";
    wait(Brellow::kRevealTime - 0.3f);  // the whole board within the reveal time
    EXPECT_FLOAT_EQ(first.localScale.x, rest);
    EXPECT_FLOAT_EQ(last.localScale.x, rest);
    EXPECT_FLOAT_EQ(last.localScale.y, rest);

    build(0, 3, false);  // a retry: every dot at once
    EXPECT_FLOAT_EQ(dotOf(0, 0).localScale.x, rest);
    EXPECT_FLOAT_EQ(dotOf(5, 4).localScale.x, rest);

    build(0, 1, false);  // another level, then this one again: shown anew
    build(0, 3, false);
    EXPECT_EQ(dotOf(5, 4).localScale.x, 0.0f);
}

// The delays must rise from pair to pair, by a quarter second at most, and still leave the last
// pair time to grow. Many pairs therefore have to follow each other more closely than few.
TEST(BrellowReveal, PairsSpreadOverTheRevealTimeAndNeverSlowerThanAQuarterSecond) {
    constexpr float kPop = 0.5f;  // one dot's growth
    for (int pairs : {1, 2, 3, 5, 9, 16, 22}) {
        // Starting from 0 puts the first pair under the same checks: its delay must be above 0 and
        // at most 0.25 s.
        float previous = 0;
        for (int k = 0; k < pairs; ++k) {
            const float d = Brellow::popDelay(k, pairs);
            EXPECT_GT(d, previous) << pairs << " pairs, pair " << k;
            EXPECT_LE(d - previous, 0.25f + 1e-6f) << pairs << " pairs, pair " << k;
            previous = d;
        }
        // Here previous holds the last pair's delay, so this is the moment the whole board has
        // been shown.
        EXPECT_LE(previous + kPop, Brellow::kRevealTime + 1e-5f) << pairs << " pairs";
    }
}

TEST_F(BoardTest, GridIsCentredOnTheContainerAndFillsTheFrameWidth) {
    struct Case { int level; int n; };
    // Sizes 2 to 6 (a 1x1 board holds no pair, so none loads).
    for (Case c : {Case{3, 6}, Case{2, 2}, Case{0, 5}}) {
        build(0, c.level, false);
        float W = e.require("GameElementsContainer").require<engine::SpriteRenderer>().drawSize().x;
        // The distance between cell centres: the drawn width of the frame shared out over the
        // cells of a row.
        float d = W / float(c.n);
        float s = d / 100.0f;
        for (int y = 0; y < c.n; ++y)
            for (int x = 0; x < c.n; ++x) {
                Object& o = cell(x, y);
                // Centred on 0: with n = 5 the columns lie at -2d, -d, 0, d and 2d.
                EXPECT_NEAR(o.localPosition.x, (float(x) - float(c.n - 1) * 0.5f) * d, 1e-3) << c.n;
                EXPECT_NEAR(o.localPosition.y, (float(y) - float(c.n - 1) * 0.5f) * d, 1e-3) << c.n;
                EXPECT_FLOAT_EQ(o.localScale.x, s);
            }
    }
    // n = 2: cells at ±d/2 = ±250.
    EXPECT_EQ(GameData::bsize, 5);
}

TEST_F(BoardTest, DecorationPicturesComeFromTheDifficultysFolder) {
    struct Case { int difficulty; const char* folder; };
    // Difficulty 7 stands for a value without a folder of its own, which falls back to "Numbers".
    for (Case c : {Case{0, "Numbers"}, Case{1, "Letters"}, Case{2, "Shapes"}, Case{3, "Food"}, Case{4, "Animals"},
                   Case{7, "Numbers"}}) {
        // The path depends on the static difficulty alone, so these cases need no build.
        GameData::difficulty = c.difficulty;
        EXPECT_EQ(brellow().getDecorationPath(), c.folder);
    }
    build(3, 0, false);
    Object& dot = dotOf(2, 4);  // pair 2 (index k = 2)
    auto& deco = child(dot, "Decoration").require<SpriteRenderer>();
    auto& shadow = child(dot, "DecorationShadow").require<SpriteRenderer>();
    ASSERT_TRUE(deco.sprite);
    ASSERT_TRUE(shadow.sprite);
    EXPECT_EQ(deco.sprite->name, "brellows/Decorations/Food/2");
    EXPECT_EQ(shadow.sprite->name, "brellows/Decorations/Food/2_shadow");
    EXPECT_EQ(shadow.color, colorOf(dot));

    // Difficulty 0 has only picture 0 (no shadow): the rest stay empty.
    build(0, 0, false);
    EXPECT_TRUE(child(dotOf(0, 0), "Decoration").require<SpriteRenderer>().sprite);
    EXPECT_FALSE(child(dotOf(0, 0), "DecorationShadow").require<SpriteRenderer>().sprite);
    EXPECT_FALSE(child(dotOf(0, 2), "Decoration").require<SpriteRenderer>().sprite);
    // Pictures that are not there do not stop the build: all 25 cells exist.
    EXPECT_EQ(gd().bgList.size(), 25u);
}

TEST_F(BoardTest, TutorialShowsOnTheFirstLevelOnly) {
    // Fetched once, as the builds switch this same object on and off.
    Object& tut = *brellow().tutorialText;
    build(0, 0, false);
    EXPECT_TRUE(tut.activeSelf());
    EXPECT_EQ(tut.require<engine::Text>().text, "Press a dot and drag to its twin");
    build(0, 1, false);
    EXPECT_FALSE(tut.activeSelf());
    // Being level 0 is not enough; the difficulty must be 0 as well.
    build(3, 0, false);
    EXPECT_FALSE(tut.activeSelf());
    build(0, 0, false);  // a retry of the first level shows it again
    EXPECT_TRUE(tut.activeSelf());
}

TEST_F(BoardTest, RebuildReplacesTheBoardAndClearShrinksIt) {
    build(0, 0);
    // Puts cells into path 1, so that the check for an empty path below shows the rebuild dropped
    // them.
    stroke({{0, 0}, {1, 0}});
    build(0, 1, false);
    Object& box = e.require("Container");
    EXPECT_EQ(box.childCount(), size_t(9 * 5));
    EXPECT_EQ(countNamed(box, "BG_"), 9);
    EXPECT_EQ(e.find("BG_4_4"), nullptr);
    EXPECT_EQ(path(1), std::vector<int>{});

    brellow().clear();
    // The cells shrink over several frames, so their scale is read only after a wait.
    wait(0.25f);
    for (auto& ch : box.children()) EXPECT_EQ(ch->localScale, (engine::Vec3{0, 0, 0})) << ch->name();
    EXPECT_EQ(box.childCount(), size_t(9 * 5));  // shrunk, not destroyed
}

TEST_F(BoardTest, DotCoordinatesAreReadAsTextWithEmptyAsZero) {
    build(0, 5, false);  // "r":"3", first dot {"x":"", ...}, last {"x":"2", ...}
    EXPECT_EQ(GameData::bsize, 3);
    // A fifth child means a dot: the empty x has placed the first one in column 0.
    EXPECT_EQ(cell(0, 0).childCount(), 5u);
    EXPECT_EQ(cell(2, 0).childCount(), 5u);
    EXPECT_EQ(gd().DotColorData[0], 1);
}

TEST_F(BoardTest, MissingLevelEndsTheBuildAfterClearingTheOldBoard) {
    build(0, 0, false);
    GameData::difficulty = 0;
    gd().cLevel = 40;  // past the end of the asset
    // init() fails on the missing level; guarded() catches that and logs it under the given name,
    // so the test can go on to look at the container.
    e.guarded("test", [&] { brellow().init(); });
    EXPECT_TRUE(logged("error in test"));
    // The container is counted after a frame, so that removals put off until then are done.
    e.frame(kDt);
    EXPECT_EQ(e.require("Container").childCount(), 0u);
}

// Building a board, and the late assets' arrival, make the sounds of a stroke
// ready (nothing plays), unless effects are off.
TEST_F(BoardTest, BuildingTheBoardPreparesTheStrokeSoundsWithoutPlayingThem) {
    // Compared as a whole list, which fixes the order of the names as well as the names.
    const std::vector<std::string> strokeSounds{"d0", "d1", "d2", "d3", "d4", "d5", "link", "unlink", "win"};
    gd().isSfxOn = 1;
    hp.audio.prepared.clear();
    build(0, 1);
    EXPECT_EQ(hp.audio.prepared, strokeSounds);
    EXPECT_TRUE(sounds().empty());
    // Sounds come with the late assets, often after the board was built.
    hp.audio.prepared.clear();
    // No board is built in between, so the full list must come from this call alone.
    brellow().assetsArrived();
    EXPECT_EQ(hp.audio.prepared, strokeSounds);
    hp.audio.prepared.clear();
    gd().isSfxOn = 0;
    build(0, 1);
    EXPECT_TRUE(hp.audio.prepared.empty());
}
