// The JSON facility: lookups with empty nodes, values as text and integer,
// building in insertion order and compact output.
#include "engine/Errors.h"
#include "engine/Json.h"

#include <gtest/gtest.h>

using engine::Json;

TEST(Json, LookupsAndEmptyNodes) {
    Json j = Json::parse(R"({"r":"5","c":5,"l":[{"v":[{"x":1,"y":"2"}]}],"f":2.75,"b":true,"n":null})");
    EXPECT_EQ(j["r"].asString(), "5");
    EXPECT_EQ(j["r"].asInt(), 5);
    EXPECT_EQ(j["c"].asString(), "5");
    EXPECT_EQ(j["l"].count(), 1);
    EXPECT_EQ(j["l"][0]["v"][0]["y"].asInt(), 2);
    EXPECT_EQ(j.count(), 6);
    struct Case {
        Json node;
        std::string text;
        int value;
    };
    const Case cases[] = {
        {j["missing"], "", 0},
        {j["l"][5], "", 0},
        {j["l"][0]["v"][0]["z"], "", 0},
        {j["r"]["deeper"], "", 0},
        {j["f"], "2.75", 2},
        {j["b"], "true", 0},
        {j["n"], "null", 0},
        {Json::parse(R"("12a")"), "12a", 0},
        {Json::parse(R"("-7")"), "-7", -7},
        {Json::parse("1e20"), "1e+20", 2147483647},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.node.asString(), c.text);
        EXPECT_EQ(c.node.asInt(), c.value) << c.text;
    }
    EXPECT_EQ(j["missing"].count(), 0);
    EXPECT_THROW(Json::parse("{not json"), engine::BadData);
}

TEST(Json, BuildsInInsertionOrderAndSerialisesCompactly) {
    Json v = Json::array();
    Json level = Json::object();
    level.set("r", Json::number(int64_t(3)));
    level.set("c", Json::number(int64_t(3)));
    level.set("l", v);
    Json cell = Json::object();
    cell.set("x", Json::number(int64_t(0)));
    cell.set("y", Json::number(int64_t(2)));
    Json pair = Json::object();
    Json path = Json::array();
    pair.set("v", path);
    v.append(pair);
    path.append(cell);  // the same node, not a copy: visible through level
    EXPECT_EQ(level.dump(), R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":2}]}]})");
    level.set("r", Json::number(int64_t(4)));  // existing key keeps its place
    EXPECT_EQ(level.dump().substr(0, 12), R"({"r":4,"c":3)");
    Json s = Json::object();
    s.set("t", Json::string("a\"b"));
    EXPECT_EQ(s.dump(), R"({"t":"a\"b"})");
}

TEST(Json, RoundTripKeepsKeyOrder) {
    const char* line =
        R"({"r":3,"c":3,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]},{"v":[{"x":0,"y":1},{"x":0,"y":2},{"x":1,"y":2},{"x":2,"y":2},{"x":2,"y":1},{"x":1,"y":1}]}]})";
    EXPECT_EQ(Json::parse(line).dump(), line);
    EXPECT_EQ(Json::parse(R"({"z":1,"a":2})").dump(), R"({"z":1,"a":2})");
}

TEST(Json, DecimalParsing) {
    int32_t v = 0;
    EXPECT_TRUE(engine::parseDecimal("22", v));
    EXPECT_EQ(v, 22);
    EXPECT_TRUE(engine::parseDecimal("-3", v));
    EXPECT_EQ(v, -3);
    for (const char* bad : {"", "5.0", "1e2", " 5", "5x", "99999999999", "+"})
        EXPECT_FALSE(engine::parseDecimal(bad, v)) << bad;
}
