/*
 * Loads lines of the level assets and checks the board that GameData::init builds from them. The
 * difficulty selects the asset, Datas splits it into lines, cLevel picks one, and init parses and
 * checks it before replacing the board fields. Good levels are judged by their sizes and dot
 * positions, bad ones by the kind and text of the failure and by the earlier board staying in
 * place. Both difficulty and cLevel must be set before init, which the fixture's load does.
 */
#include "StateFixture.h"

#include "engine/Errors.h"
#include "state/Datas.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Returns the indexes of the cells holding `id`, in ascending order. A board is stored row by row,
// so cell (x,y) has index y * size + x: on a 3x3 board (2,1) is 5.
std::vector<int32_t> cellsWith(const std::vector<int32_t>& board, int32_t id) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < board.size(); ++i)
        if (board[i] == id) out.push_back(int32_t(i));
    return out;
}

}  // namespace

TEST_F(StateTest, DatasSplitsAssetAtLineFeeds) {
    Datas store;
    auto lines = store.getData("brellows");
    ASSERT_EQ(lines.size(), 17u);  // 16 levels and the empty line after the final line feed
    EXPECT_EQ(lines[4], "not a level");
    EXPECT_EQ(lines.back(), "");
    // Joining the lines again must give the text kept in datas, so any other character, such as a
    // carriage return or a space, has to stay in its line.
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    EXPECT_EQ(joined, store.datas);  // only the line feeds are removed

    GameData::difficulty = 1;  // no final line feed: exactly the 99 levels
    lines = Datas().getData("brellows");
    ASSERT_EQ(lines.size(), 99u);
    EXPECT_EQ(lines[98].substr(0, 7), "{\"r\":2,");

    GameData::difficulty = 2;
    EXPECT_THROW(Datas().getData("brellows"), engine::Missing);
}

// With two pairs, paths has 3 entries and linkedLines 4, one and two more than the pair count,
// while winLinkCount is the count itself.
TEST_F(StateTest, InitLoadsTheThreeByThreeExample) {
    auto& g = load(0, 0);
    EXPECT_EQ(GameData::bsize, 3);
    EXPECT_EQ(g.winLinkCount, 2);
    ASSERT_EQ(g.paths.size(), 3u);
    for (auto& p : g.paths) EXPECT_TRUE(p.empty());
    EXPECT_EQ(g.linkedLines, std::vector<int32_t>(4, 0));
    EXPECT_EQ(g.ColorData, std::vector<int32_t>(9, 0));
    // Read in rows of three: pair 1 has its ends at (0,0) and (2,0), pair 2 at (0,1) and (1,1).
    // Cells between the ends stay 0.
    EXPECT_EQ(g.DotColorData, (std::vector<int32_t>{1, 0, 1, 2, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(g.levelData.isObject());
    EXPECT_TRUE(g.dotPoses.same(g.levelData["l"]));
    EXPECT_EQ(g.colors.size(), 23u);
    // The level model the board takes its dots from.
    EXPECT_EQ(g.level.size, 3);
    // The model counts pairs from 0, so paths[1] is the pair whose dots have id 2 on the board.
    ASSERT_EQ(g.level.paths.size(), 2u);
    EXPECT_EQ(g.level.paths[1].size(), 6u);
    EXPECT_EQ(g.level.paths[1].front(), (brellows::levels::Cell{0, 1}));
    EXPECT_EQ(g.level.paths[1].back(), (brellows::levels::Cell{1, 1}));
}

TEST_F(StateTest, RAsStringOrNumberGivesTheSameBoard) {
    auto& g = load(0, 1);
    // This has to be a copy, because the second load writes to the same instance that g refers to.
    const auto dots = g.DotColorData;
    const auto paths = g.paths.size();
    EXPECT_EQ(GameData::bsize, 5);
    load(0, 2);
    EXPECT_EQ(GameData::bsize, 5);
    EXPECT_EQ(g.DotColorData, dots);
    EXPECT_EQ(g.paths.size(), paths);
    // On the 5x5 board 19 is (4,3) and 24 is (4,4).
    EXPECT_EQ(cellsWith(dots, 2), (std::vector<int32_t>{19, 24}));
}

// Four pairs give 5 paths and 6 linkedLines, so both sizes follow the pair count and not the board
// size.
TEST_F(StateTest, FourPairLevelSizesAndPalette) {
    auto& g = load(0, 3);
    EXPECT_EQ(g.paths.size(), 5u);
    EXPECT_EQ(g.linkedLines.size(), 6u);
    EXPECT_EQ(g.winLinkCount, 4);
    EXPECT_EQ(g.colors[0], engine::Color(0, 0, 0, 0));
    EXPECT_EQ(g.colors[4], engine::Color(187 / 255.0f, 220 / 255.0f, 89 / 255.0f, 255.0f));
}

TEST_F(StateTest, LevelNumbersAreLinesFromZero) {
    load(1, 0);
    EXPECT_EQ(GameData::bsize, 3);
    load(1, 98);  // the last level of difficulty 1
    EXPECT_EQ(GameData::bsize, 2);
    EXPECT_EQ(gd().winLinkCount, 2);
}

TEST_F(StateTest, MissingOrTextualCoordinatesReadAsIntegers) {
    auto& g = load(0, 14);  // {"y":"1"} → (0,1); {"x":"2","y":1}; {} → (0,0)
    EXPECT_EQ(cellsWith(g.DotColorData, 1), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(cellsWith(g.DotColorData, 2), (std::vector<int32_t>{0, 8}));
}

// The model reads every cell as the engine's JSON facility reads it; "r" may
// be "+5" as text.
TEST_F(StateTest, ModelCellsReadAsTheJsonFacilityReadsThem) {
    auto& g = load(3, 3);
    EXPECT_EQ(GameData::bsize, 5);
    const engine::Json v = g.dotPoses[0]["v"];
    // The model is compared cell by cell with the raw "v" array it came from, so a change in how
    // either side reads text or missing coordinates shows up here.
    ASSERT_EQ(g.level.paths.size(), 1u);
    const auto& path = g.level.paths[0];
    ASSERT_EQ(int(path.size()), v.count());
    int threes = 0;
    for (int i = 0; i < v.count(); ++i) {
        EXPECT_EQ(path[size_t(i)].x, v[i]["x"].asInt()) << v[i].dump();
        EXPECT_EQ(path[size_t(i)].y, v[i]["y"].asInt()) << v[i].dump();
        threes += path[size_t(i)].x == 3;
    }
    // Keeps the loop from passing on agreement alone: the six spellings must really be read as 3.
    EXPECT_EQ(threes, 6);  // 3, "3", " 3", "\t3 ", "+3", 3.0
    EXPECT_EQ(cellsWith(g.DotColorData, 1), (std::vector<int32_t>{0, 24}));
}

// Unlike resetData, which clears isWin and bgList, init must not touch them. The values set here
// differ from the initial ones, so a reset inside init would be noticed.
TEST_F(StateTest, InitLeavesStrokeAndScreenFieldsAlone) {
    auto& g = gd();
    engine::Object& cell = e.create("cell");
    g.bgList = {cell};
    g.isHolding = true;
    g.pickColor = 2;
    g.lasttx = 1;
    g.lastty = 2;
    g.tipUsed = 1;
    g.isWin = true;
    load(0, 0);
    EXPECT_TRUE(g.isHolding);
    EXPECT_EQ(g.pickColor, 2);
    EXPECT_EQ(g.lasttx, 1);
    EXPECT_EQ(g.lastty, 2);
    EXPECT_EQ(g.tipUsed, 1);
    EXPECT_TRUE(g.isWin);
    ASSERT_EQ(g.bgList.size(), 1u);
}

// A bad level ends the load at its step: the board of the level loaded before
// stays whole and matching bsize; levelData is replaced only once the line parsed.
TEST_F(StateTest, BadLevelsEndTheLoadAndKeepTheEarlierBoard) {
    // One rejected level. `line` is the zero-based cLevel, while the failure text also gives the
    // line number counted from one.
    struct Case {
        int difficulty, line;
        bool missing;         // Missing rather than BadData
        bool parsed;          // levelData replaced
        const char* message;  // part of the failure text
    };
    // In the messages pairs count from 1 and cells from 0, so "pair 1 cell 3" is the fourth cell
    // of the first pair. Text that is valid JSON but not an object still counts as not parsed, and
    // levelData stays as it was.
    const Case cases[] = {
        {2, 0, true, false, "level asset \"brellows/2\" not found"},
        {1, 99, true, false, "level \"brellows/1\" line 100 (cLevel 99): no such line"},
        {0, -1, true, false, "no such line"},
        {0, 4, false, false, "line 5 (cLevel 4): not JSON: not a level"},
        {0, 16, true, false, "line 17 (cLevel 16): no such line, the asset has 16 levels"},  // after the last line feed
        {0, 5, false, false, "not a JSON object"},
        {0, 6, false, true, "\"r\" is missing or not a decimal integer"},
        {0, 7, false, true, "\"r\" is missing or not a decimal integer"},
        {0, 8, false, true, "board size \"r\" 0 is outside 1..22"},
        {0, 9, false, true, "board size \"r\" 23 is outside 1..22"},
        {0, 10, false, true, "pair 1 cell 3 (3,0) is outside the 3x3 board"},
        {0, 11, false, true, "pair 1 cell 1 (0,-1) is outside the 3x3 board"},
        {0, 15, false, true, "pair 1 cell 1 (1,3) is outside the 3x3 board"},
        {0, 12, false, true, "pair 2 has 1 cells in \"v\", needs at least 2"},
        {0, 13, false, true, "23 pairs, at most 22"},
        {3, 0, false, true, "line 1 (cLevel 0): \"r\" is missing or not a decimal integer"},  // 2.0
        {3, 1, false, true, "line 2 (cLevel 1): \"r\" is missing or not a decimal integer"},  // 2e0
        {3, 2, false, true, "pair 1 cell 0 \"x\" is not a number: 1.5"},  // a dot the board cannot place
        // Dots no linking can win with.
        {3, 4, false, true, "line 5 (cLevel 4): pair 2 end (2,0) is also an end of pair 1"},
        {3, 5, false, true, "pair 1 has both ends on cell (0,0)"},  // "0" and {} read as one cell
        {3, 6, false, true, "no pairs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + " line " + std::to_string(c.line));
        // The new engine becomes the current one, so load and the statics below work on its own
        // GameData and nothing carries over from the case before.
        engine::Engine run{hp.platform()};  // each case a run of its own
        // The good 3x3 level with two pairs is the earlier board; the sizes 3, 3, 4 and 2 checked
        // below are its values.
        auto& g = load(0, 0);
        const engine::Json before = g.levelData;
        const auto dots = g.DotColorData;
        std::string what;
        // If the load throws nothing, `what` stays empty and the message check fails, so a bad
        // level that is accepted cannot pass unnoticed.
        bool gotMissing = false;
        try {
            load(c.difficulty, c.line);
        } catch (const engine::Missing& m) {
            gotMissing = true;
            what = m.what();
        } catch (const engine::BadData& b) {
            what = b.what();
        }
        EXPECT_EQ(gotMissing, c.missing);
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        EXPECT_EQ(GameData::bsize, 3);
        EXPECT_EQ(g.DotColorData, dots);
        EXPECT_EQ(g.paths.size(), 3u);
        EXPECT_EQ(g.linkedLines.size(), 4u);
        EXPECT_EQ(g.winLinkCount, 2);
        EXPECT_EQ(g.level.size, 3);
        EXPECT_EQ(g.level.paths.size(), 2u);
        // A line rejected for its contents has already replaced levelData, so after such a failure
        // levelData and the board describe different levels.
        EXPECT_EQ(g.levelData.same(before), !c.parsed);
        // cLevel is set before init and is not rolled back, so it keeps the number of the rejected
        // level.
        EXPECT_EQ(g.cLevel, c.line);
    }
}

namespace {
// Runs init from a message handler, so that a failure is thrown inside the engine's dispatch and
// not in the test body. Returning false marks other messages as not handled.
struct LevelLoader : engine::Behaviour<LevelLoader> {
    bool receive(std::string_view m) override {
        if (m != "load") return false;
        GameData::getInstance().init();
        return true;
    }
};
}  // namespace

TEST_F(StateTest, RejectedLevelIsLoggedWithAssetLineAndReason) {
    auto& loader = e.create("loader").add<LevelLoader>();
    // The fixture's load is not used because it would call init directly and throw here.
    GameData::difficulty = 0;
    gd().cLevel = 10;
    // The load happens while the engine delivers the message, and the failure has to end up in the
    // log: an exception escaping from a frame would fail the test.
    e.invoke(loader, "load", 0);
    e.frame(1 / 60.f);
    e.frame(1 / 60.f);
    EXPECT_TRUE(logged("level \"brellows/0\" line 11 (cLevel 10): pair 1 cell 3 (3,0) is outside the 3x3 board"));
}
