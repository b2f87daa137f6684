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

namespace {
std::string nested(int depth, const std::string& open = "[", const std::string& close = "]") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}
}  // namespace

// Nesting is bounded wherever JSON is read or written; past the bound it is
// bad data, never a stack overflow.
TEST(Json, NestingPastTheBoundIsBadData) {
    const int bound = Json::kMaxDepth;
    EXPECT_EQ(Json::parse(nested(bound)).dump(), nested(bound));
    for (const std::string& text : {nested(bound + 1), nested(100000), "{\"x\":" + nested(100000) + "}",
                                    nested(100000, "{\"a\":", "}")}) {
        EXPECT_THROW(Json::parse(text), engine::BadData) << text.size();
        EXPECT_THROW(Json::parseLenient(text), engine::BadData) << text.size();
    }
    // Built by hand: too deep to write out, and freed without recursing.
    Json root = Json::array();
    Json at = root;
    for (int i = 0; i < 200000; ++i) {
        Json inner = Json::array();
        at.append(inner);
        at = inner;
    }
    EXPECT_THROW(root.dump(), engine::BadData);
}

// A key given twice keeps its first place and last value, in small objects and
// in large ones (looked up through an index).
TEST(Json, RepeatedKeysAndLargeObjects) {
    Json small = Json::parse(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(small.dump(), R"({"a":3,"b":2})");
    std::string text = "{";
    for (int i = 0; i < 1000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":-5}";
    Json big = Json::parse(text);
    EXPECT_EQ(big.count(), 1000);
    EXPECT_EQ(big["k5"].asInt(), -5);
    EXPECT_EQ(big["k999"].asInt(), 999);
    EXPECT_TRUE(big["k1000"].isEmpty());
    big.set("k7", Json::string("seven"));
    big.set("new", Json::number(int64_t(1)));
    EXPECT_EQ(big.keys()[7], "k7");
    EXPECT_EQ(big["k7"].asString(), "seven");
    EXPECT_EQ(big.keys().back(), "new");
    EXPECT_EQ(big.members()[999].second.asInt(), 999);
}

// The lenient reading drops only what holds text that is not UTF-8.
TEST(Json, LenientParseDropsOnlyBadText) {
    const std::string text = "{\"a\":1,\"b\xff\":{\"deep\":2},\"c\":\"x\xfe\",\"d\":[1,\"\xc0\xaf\",2],\"e\":\"\xc3\xa9\"}";
    EXPECT_THROW(Json::parse(text), engine::BadData);
    Json j = Json::parseLenient(text);
    EXPECT_EQ(j.dump(), "{\"a\":1,\"d\":[1,2],\"e\":\"\xc3\xa9\"}");
    EXPECT_THROW(Json::parseLenient("\"\xff\""), engine::BadData);
    EXPECT_THROW(Json::parseLenient("{\"a\":1,\xff}"), engine::BadData);  // outside a string: not JSON
}
