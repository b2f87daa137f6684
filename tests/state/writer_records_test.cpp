/*
 * Pins down the JSON that the level records write: the exact text, with its key order and no
 * spaces, and the fact that a saved record shares its child nodes instead of copying them. The
 * tests go from single positions to lists of positions to a whole level, which must also match the
 * level library's own writer.
 */
#include "StateFixture.h"

#include "state/Datas.h"
#include "state/dotArr.h"
#include "state/dotLevel.h"
#include "state/dotPosition.h"

#include <utility>
#include <vector>

TEST_F(StateTest, EmptyLevelSerialisesCompactly) {
    dotLevel level;
    level.r = 5;
    level.c = 5;
    EXPECT_EQ(level.SaveToJSON().dump(), R"({"r":5,"c":5,"l":[]})");
    EXPECT_EQ((dotPosition{3, -1}.SaveToJSON().dump()), R"({"x":3,"y":-1})");
}

TEST_F(StateTest, RecordsPutTheirNodesInNotCopies) {
    dotArr pair;
    engine::Json saved = pair.SaveToJSON();
    // Appended after the save on purpose: the text dumped from `saved` can show this position only
    // if it holds the same array node as `pair.v`.
    pair.v.append(dotPosition{1, 2}.SaveToJSON());
    EXPECT_EQ(saved.dump(), R"({"v":[{"x":1,"y":2}]})");

    dotLevel level;
    level.l = engine::Json::array();
    engine::Json out = level.SaveToJSON();
    level.l.append(saved);
    EXPECT_TRUE(out["l"].same(level.l));
    EXPECT_EQ(out.dump(), R"({"r":0,"c":0,"l":[{"v":[{"x":1,"y":2}]}]})");
}

// The editor's way of building a level gives the level text the game loads.
TEST_F(StateTest, ThreeByThreeExampleRoundTrip) {
    const std::vector<std::vector<std::pair<int, int>>> paths = {
        {{0, 0}, {1, 0}, {2, 0}},
        {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 1}},
    };
    engine::Json pairs = engine::Json::array();
    for (auto& path : paths) {
        dotArr a;
        for (auto [x, y] : path) a.v.append(dotPosition{x, y}.SaveToJSON());
        pairs.append(a.SaveToJSON());
    }
    dotLevel level;
    level.l = pairs;
    level.r = 3;
    level.c = 3;
    const std::string text = level.SaveToJSON().dump();
    // The comparison is byte for byte, so the order of the paths and of the cells within each (3 +
    // 6 = 9 cells) matters.
    EXPECT_EQ(text, Datas().getData("brellows")[0]);
    EXPECT_EQ(engine::Json::parse(text).dump(), text);

    // The level library writes the same text for the same level.
    brellows::levels::Level model;
    model.size = 3;
    for (auto& path : paths) {
        auto& cells = model.paths.emplace_back();
        for (auto [x, y] : path) cells.push_back({x, y});
    }
    EXPECT_EQ(brellows::levels::formatLevel(model), text);
}
