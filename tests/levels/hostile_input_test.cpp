// Hostile level input: nesting that would overflow a recursive walk, and files
// without end.
#include "levels/Check.h"
#include "levels/Level.h"

#include <gtest/gtest.h>

#include <string>

using namespace brellows::levels;

namespace {
std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }
}  // namespace

TEST(HostileInput, DeepNestingIsNotJson) {
    const std::string cell = R"({"x":0,"y":0})";
    struct Case {
        std::string line;
        LevelText::Shape shape;
    };
    // A depth of 100 still reads as JSON, so that line is an object and is refused only later, as
    // a level. At 100000 the reader has to give up by itself and call the line NotJson.
    const Case cases[] = {
        {"{\"r\":" + nested(100) + "}", LevelText::Shape::Object},
        {"{\"r\":" + nested(100000) + "}", LevelText::Shape::NotJson},
        {"{\"r\":3,\"l\":[{\"v\":[" + cell + ",{\"x\":" + nested(100000) + "}]}]}", LevelText::Shape::NotJson},
        {nested(100000), LevelText::Shape::NotJson},
    };
    for (const Case& c : cases) {
        const LevelText text = readLevel(c.line);
        EXPECT_EQ(int(text.shape), int(c.shape)) << c.line.size();
        std::string fault;
        EXPECT_FALSE(playableLevel(text, &fault));
        EXPECT_FALSE(parseLevel(c.line, &fault));
    }
}

TEST(HostileInput, LevelFilesAreReadUpToABound) {
    std::string error;
    // /dev/zero has no end, so the bound must be applied while reading.
    EXPECT_FALSE(readLevelFile("/dev/zero", &error));
    EXPECT_EQ(error, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    error.clear();
    EXPECT_FALSE(readLevelFile("/nonexistent/level.txt", &error));
    // A file that cannot be opened gives no message, which tells it from one that is too large;
    // error was cleared above so that the old text cannot stay.
    EXPECT_EQ(error, "");
    EXPECT_TRUE(readLevelFile(std::string(BRELLOWS_SOURCE_DIR) + "/assets/brellows/0.txt", &error));
}
