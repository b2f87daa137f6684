/*
 * Tests the colour-blind aid, which marks dots with a shape and the pair's number and paths with a
 * shape on every third cell, along with the colours and sizes of the dots' parts. A build takes
 * the aid from the preference store, so buildWithAid writes it there first; showMarks() switches
 * it on the board in play. The marks exist with the aid on or off and are only shown or hidden,
 * which is why the tests ask whether they are active and not whether they are there.
 */
#include "BoardFixture.h"
#include "board/PathLook.h"

#include "engine/Json.h"

using engine::Object;
using engine::SpriteRenderer;

// Level 0 (5×5): pair 1 on (0,0)-(4,0), pair 2 on (0,2)-(4,2), pair 3 on (0,4)-(2,4).
struct MarksTest : BoardTest {
    void buildWithAid(int aid) {
        hp.prefs->setInt("colorBlindAid", aid);
        build(0, 0);
    }
    // Takes the parents into account: a mark under an inactive object counts as hidden.
    bool shown(Object& o) { return o.activeInHierarchy(); }
    Object& pathMark(int x, int y) { return child(fill(x, y), "Mark"); }
    Object& dotMark(int x, int y) { return child(dotOf(x, y), "Mark"); }
};

TEST_F(MarksTest, WithTheAidOnDotsShowTheirColoursMarkInPlaceOfTheDecoration) {
    buildWithAid(1);
    // Each entry is a dot's x and y and its pair's id; the first one fixes the type for the rest.
    for (auto [x, y, id] : {std::tuple{0, 0, 1}, {4, 0, 1}, {0, 2, 2}, {2, 4, 3}}) {
        SCOPED_TRACE(id);
        Object& mark = dotMark(x, y);
        ASSERT_TRUE(shown(mark));
        EXPECT_FALSE(shown(child(dotOf(x, y), "Decoration")));
        EXPECT_FALSE(shown(child(dotOf(x, y), "DecorationShadow")));
        const engine::Color line = look::colorLook(id).line;
        auto& shape = mark.require<SpriteRenderer>();
        ASSERT_TRUE(shape.sprite);
        EXPECT_EQ(shape.sprite, brellow().markSprites.at(size_t(look::markShape(id))));
        // The shape takes the ink that goes with the line colour, and the number on top of it
        // takes the line colour itself.
        EXPECT_EQ(shape.color, look::inkOn(line));
        auto& number = child(mark, "Number").require<engine::Text>();
        EXPECT_EQ(number.text, std::to_string(id));
        EXPECT_EQ(number.color, line);
    }
}

TEST_F(MarksTest, WithTheAidOffNoMarkShowsOnDotsOrPaths) {
    buildWithAid(0);
    EXPECT_FALSE(shown(dotMark(0, 0)));
    EXPECT_TRUE(shown(child(dotOf(0, 0), "Decoration")));
    // Long enough to reach a third cell, the one that would be marked with the aid on.
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    for (int x = 0; x < 5; ++x) EXPECT_FALSE(shown(pathMark(x, 0))) << x;
}

// Pair 1's path is (0,0) (1,0) (2,0) (3,0) (4,0): its third cell is marked,
// its dots' cells are not.
TEST_F(MarksTest, APathIsMarkedEveryThirdCellAndLosesTheMarkWhenCutBack) {
    buildWithAid(1);
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    ASSERT_EQ(path(1), (std::vector<int>{id(0, 0), id(1, 0), id(2, 0), id(3, 0)}));
    std::vector<bool> marked;
    for (int x = 0; x < 5; ++x) marked.push_back(shown(pathMark(x, 0)));
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true, false, false}));
    auto& mark = pathMark(2, 0).require<SpriteRenderer>();
    EXPECT_EQ(mark.sprite, brellow().markSprites.at(size_t(look::markShape(1))));
    // On a path the ink is chosen against the fill, not against the line colour as on a dot.
    EXPECT_EQ(mark.color, look::inkOn(look::colorLook(1).fill));
    EXPECT_EQ(colorOf(fill(2, 0)), look::colorLook(1).fill);

    // Pair 2 takes (2,0) on its way down: the marks follow the new path.
    press(0, 2);
    drag(1, 2);
    drag(1, 1);
    drag(2, 1);
    drag(2, 0);   // cuts pair 1
    e.frame(kDt);  // then takes the cell
    release();
    // Pair 2 now runs (0,2) (1,2) (1,1) (2,1) (2,0), so its mark belongs on (1,1) and the one pair
    // 1 had on (2,0) must go.
    EXPECT_EQ(gd().ColorData[size_t(id(2, 0))], 2);
    EXPECT_FALSE(shown(pathMark(2, 0)));  // fourth cell of pair 2
    EXPECT_TRUE(shown(pathMark(1, 1)));   // third
    EXPECT_EQ(pathMark(1, 1).require<SpriteRenderer>().sprite, brellow().markSprites.at(size_t(look::markShape(2))));
}

TEST_F(MarksTest, TurningTheAidOnOrOffAppliesToTheBoardInPlayAtOnce) {
    buildWithAid(0);
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // The path was drawn with the aid off, so cells that are already filled have to get their
    // marks too.
    brellow().showMarks(true);
    EXPECT_TRUE(shown(dotMark(0, 0)));
    EXPECT_FALSE(shown(child(dotOf(0, 0), "Decoration")));
    EXPECT_TRUE(shown(pathMark(2, 0)));
    EXPECT_FALSE(shown(pathMark(1, 0)));
    brellow().showMarks(false);
    EXPECT_FALSE(shown(dotMark(0, 0)));
    EXPECT_TRUE(shown(child(dotOf(0, 0), "Decoration")));
    EXPECT_FALSE(shown(pathMark(2, 0)));
}

// The cells are drawn in the face the colours are chosen for, and a dark
// colour's dot is ringed with its tint.
TEST_F(MarksTest, CellsAndRingsAreDrawnInTheColoursOfTheLook) {
    buildWithAid(0);
    EXPECT_EQ(colorOf(child(cell(0, 0), "Face")), engine::Color::hex(look::kCell));
    // Makes sure that pair 3 is a colour with a tinted ring before its ring is compared.
    ASSERT_TRUE(look::colorLook(3).pale);
    EXPECT_EQ(colorOf(child(dotOf(0, 4), "Rim")), look::colorLook(3).ring);
    EXPECT_FLOAT_EQ(colorOf(child(dotOf(0, 0), "Rim")).a, 0.16f);
}

// On a 15×15 board a decoration is still 48 board units across (about 18
// CSS px on a 412 px wide phone); small boards keep the dots they had.
TEST_F(MarksTest, DecorationsStayLegibleOnTheBiggestBoards) {
    // Width in board units: the picture's own size times the scales of its dot and of the cell
    // that holds the dot.
    auto decoration = [&](int x, int y) {
        Object& dot = dotOf(x, y);
        const float cellScale = cell(x, y).localScale.x;
        return child(dot, "Decoration").require<SpriteRenderer>().drawSize().x * dot.localScale.x * cellScale;
    };
    // Writes a level of 15 pairs, each filling one row from x 0 to 14, so the dots sit in the
    // first and last columns.
    std::string line = R"({"r":15,"c":15,"l":[)";
    for (int y = 0; y < 15; ++y) {
        line += y ? ",{\"v\":[" : "{\"v\":[";
        for (int x = 0; x < 15; ++x)
            line += (x ? "," : "") + std::string(R"({"x":)") + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}";
        line += "]}";
    }
    line += "]}";
    // While this is set a build reads testData instead of a fixture level; it is set back before
    // the second build, which needs level 0.
    gd().isTesting = true;
    gd().testData = engine::Json::parse(line);
    build(4, 0);
    EXPECT_GE(decoration(0, 0), 47.9f);
    // A dot may grow to give its picture room, but its scale stops at 0.9.
    EXPECT_LE(dotOf(0, 0).localScale.x, 0.9f + 1e-5f);
    gd().isTesting = false;
    build(0, 0);
    EXPECT_FLOAT_EQ(dotOf(0, 0).localScale.x, 0.72f);
    // 968 / 5 = 193.6 units a cell, times 0.72 for the dot and 0.6 for the picture: about 83.6.
    EXPECT_NEAR(decoration(0, 0), 0.6f * 0.72f * 968 / 5, 0.01f);
}
