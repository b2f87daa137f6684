/*
 * Holds the generator, the seed functions and the date parser to exact results, so that a change
 * in what players are given shows as a failed comparison. The main path turns a date or a base
 * seed into a 64-bit seed, lets generateSized make a level from it, and compares the text that
 * encodeLink or formatLevel gives. A build with BRELLOWS_LEVELS_TOOL also runs the command line
 * tool through a shell and compares its output with the same library calls.
 */
#include "levels/Daily.h"
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef BRELLOWS_LEVELS_TOOL
#include <sys/wait.h>
#endif

using namespace brellows::levels;

namespace {

// Generator V2 must give these levels on every compiler and library; some of
// them differ from V1 (ties in the join order fall otherwise there).
TEST(GeneratorV2, FixedSeedsGivePinnedLevels) {
    struct Case {
        int size;
        uint64_t seed;
        const char* code;
    };
    const Case cases[] = {
        {5, 3, "1KWlHVKwEzBXcx90hSA"},
        {8, 77, "1Qi0T-ADUUf4CfnVVX_--KtaggjYF8RMoADIf4A"},
        {9, 3, "1SnDE9_4KBqKH_cLK4AiKq1VvA33coH2ACKkkZf4feHBC4BcA"},
        {12, 3, "1Y2NAx4JUCAaeBUQAtVgwegCqqsDjoAqqqtXn_1PwH8-hKH_QaHKAKAqeA4C03AYAcMdKoAq1KAw4VV_4AA"},
        {14, 77,
         "1c6IB2AKqiBw6qACqoAH3d1oFVVVQ0CorUj2AAAH_d3X-DQCIAiEAtU4hygf_VKIFwUVtKAKiqrVVVVf_gqoDAKkoOHgxAJVEANV8"},
    };
    for (const Case& c : cases) {
        // The codes belong to this target as much as to the seed: side 5 allows 4 to 6 pairs and
        // asks for 5. Changing a bound here can change the level even when the generator stays the
        // same.
        LevelTarget t;
        t.size = c.size;
        t.minPairs = c.size - 1;
        t.maxPairs = c.size + 1;
        t.pairs = c.size;
        auto g = generateLevel(t, c.seed, GeneratorVersion::V2);
        ASSERT_TRUE(g) << c.size;
        EXPECT_EQ(encodeLink(g->level), c.code) << c.size << "x" << c.size << " seed " << c.seed;
    }
}

// Endless level 0 of one base seed at every side: a player's sequence must not
// change under a new build or a faster search (the generator's proofs stop at
// a node count, so a search that settles other boards within it gives other levels).
TEST(GeneratorV2, FirstEndlessLevelOfEverySizeIsPinned) {
    // One code for each side, found by size - kMinSizedSide, so the smallest side is entry 0. The
    // last two literals have no comma between them and join into one code. A wider range of sides
    // needs more entries, or the loop reads past the end.
    const char* const codes[] = {
        "1KWcSIFkCfgEKoZch-A",
        "1MaCQAKpAdZITKFC1fhQqqJhI",
        "1Oe2EpAYLgqgKhDcp33XgALLwTYEX34A",
        "1QjkNf-qPeAmhiBirLMnSzV__g_hXcJLblf1SwA",
        "1SmvDX-JB_-AsopkF0gFisTKoeYBJJGgH_960Wgh_w4ZgKrKA",
        "1UrIHSgAeDJD9SqkGGwG331VJEOKLUiIB999NYwVyxF9VlB5gCiiAcICg",
        "1WulRCHngqqq1VfVbkk1_-ChgODYAlBCyyuhSAoeMCKBsEM4eAKAf-9D11OUHTmBtAA",
        "1YyJiCtVMqsYg0qpUGVVfgwgkH_mAH-QgqqwQddfSqEOCf4IBTEBn_gCjMNqCB9__91TBoOgBtYT__8A",
        "1a2RC4KtVKCtVTIH4AhgAqoEQDVUhQcCqqqsaFLX-AAKIAqq1_8giaqqAAH-lBPV_iEEqoAMIcAH_9ZqF3gKqYA1eYA",
        "1c6siwIf9XdUsmg1fTqC38zhItLQ4G-AAiEiHrVeH_JBNKLSqAB-eB__1xyDSqEANShaA3TQSHgqqrUrgJ9WYeh___-Gi0qqq1NKA",
        "1fCXhKgKAkCgCqjKqygf__-CTCeCsqsqjXh5___4BWHqqqrUmQEykBNEB0qoAAWwoAf9fV_-6HAf___NA1fROFNXTJ"
        "CF3gABLiyoAH_n_TTigH19X_-A",
    };
    for (int size = kMinSizedSide; size <= kMaxSizedSide; ++size) {
        auto level = generateSized(size, endlessSeed(1, size, 0));
        ASSERT_TRUE(level) << size;
        EXPECT_EQ(encodeLink(*level), codes[size - kMinSizedSide]) << size << "x" << size;
    }
}

TEST(Daily, SeedsOfFixedDatesArePinned) {
    struct Case {
        int year, month, day;
        uint64_t seeds[3];  // 7x7, 10x10, 13x13
    };
    const Case cases[] = {
        {2026, 1, 5, {0x73728c0c00d9dac1ull, 0x7a239d4d11c7e077ull, 0xa4b4b846e168329dull}},
        {2028, 2, 29, {0xaf7c9383fef69982ull, 0x8d6351d64d1eb824ull, 0x62d23adc7d7e6ccaull}},
        {2031, 12, 31, {0xf1202bea34a59d0aull, 0xf3dc2be05e119f6cull, 0xca9114e68f8616b2ull}},
    };
    // k picks both the side and the expected seed, so the seeds in a row must keep the order of
    // kDailySizes.
    for (const Case& c : cases)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(dailySeed(c.year, c.month, c.day, kDailySizes[k]), c.seeds[k])
                << c.year << "-" << c.month << "-" << c.day << " " << kDailySizes[k];
}

// Uses the date of the first row above, so when the seeds still match and this fails, the change
// lies in the generator or in formatLevel. The paths are compared cell by cell, not the dots
// alone.
TEST(Daily, LevelOfAFixedDateIsPinned) {
    auto level = generateSized(7, dailySeed(2026, 1, 5, 7));
    ASSERT_TRUE(level);
    EXPECT_EQ(formatLevel(*level),
              R"({"r":7,"c":7,"l":[{"v":[{"x":6,"y":5},{"x":6,"y":6},{"x":5,"y":6},{"x":4,"y":6},{"x":3,"y":6},{"x":3,"y":5}]},)"
              R"({"v":[{"x":5,"y":1},{"x":4,"y":1},{"x":3,"y":1},{"x":3,"y":2},{"x":2,"y":2},{"x":1,"y":2},{"x":1,"y":1}]},)"
              R"({"v":[{"x":1,"y":5},{"x":1,"y":4},{"x":1,"y":3},{"x":2,"y":3},{"x":3,"y":3},{"x":4,"y":3},{"x":5,"y":3}]},)"
              R"({"v":[{"x":4,"y":2},{"x":5,"y":2},{"x":6,"y":2},{"x":6,"y":3},{"x":6,"y":4},{"x":5,"y":4},{"x":5,"y":5}]},)"
              R"({"v":[{"x":0,"y":2},{"x":0,"y":1},{"x":0,"y":0},{"x":1,"y":0}]},)"
              R"({"v":[{"x":2,"y":1},{"x":2,"y":0},{"x":3,"y":0},{"x":4,"y":0},{"x":5,"y":0},{"x":6,"y":0},{"x":6,"y":1}]},)"
              R"({"v":[{"x":0,"y":3},{"x":0,"y":4},{"x":0,"y":5},{"x":0,"y":6},{"x":1,"y":6},{"x":2,"y":6},{"x":2,"y":5},)"
              R"({"x":2,"y":4},{"x":3,"y":4},{"x":4,"y":4},{"x":4,"y":5}]}]})");
}

TEST(Daily, DatesParseOnlyWhenTheyExist) {
    struct Case {
        const char* text;
        bool ok;
    };
    // 1900 is divisible by 100 but not by 400 and has no 29 February, while 2000 has one. The form
    // is strict too: a one-digit month, a slash or an eleventh character is refused.
    const Case cases[] = {
        {"2026-01-05", true},  {"2024-02-29", true},  {"2000-02-29", true},  {"9999-12-31", true},
        {"1900-02-29", false}, {"2026-02-29", false}, {"2026-04-31", false}, {"2026-13-01", false},
        {"2026-00-10", false}, {"2026-01-00", false}, {"0000-01-01", false}, {"2026-1-05", false},
        {"2026-01-5x", false}, {"2026/01/05", false}, {"2026-01-050", false}, {"", false},
    };
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(parseDate(c.text, &y, &m, &d), c.ok) << c.text;
    }
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(parseDate("2028-02-29", &y, &m, &d));
    // One number checks the three fields and their order: 20280000 + 200 + 29 is 20280229, while
    // month and day swapped would give 20282902.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20280229);
}

TEST(Daily, SizedLevelsAreUniqueAndOfTheirSize) {
    for (int size : {5, 8, 11, 15}) {
        auto level = generateSized(size, 1000 + size);
        ASSERT_TRUE(level) << size;
        EXPECT_EQ(level->size, size);
        EXPECT_TRUE(checkGenerated(*level).empty()) << formatLevel(*level);
        const int pairs = static_cast<int>(level->paths.size());
        EXPECT_GE(pairs, 2) << size;
        EXPECT_LE(pairs, kMaxPairs) << size;
    }
    EXPECT_FALSE(generateSized(4, 1));
    EXPECT_FALSE(generateSized(16, 1));
}

#ifdef BRELLOWS_LEVELS_TOOL
struct ToolRun {
    int code;
    std::string out;
};

// args goes to the shell unquoted so that it splits into words; pass fixed text only. Error output
// is dropped, so out holds standard output alone. A code of -1 means that the pipe did not open or
// that the command did not exit normally.
ToolRun runTool(const std::string& args) {
    const std::string command = std::string("\"") + BRELLOWS_LEVELS_TOOL + "\" " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, {}};
    std::string out;
    char buf[4096];
    // Reads to the end before pclose, so that a tool with much to print is not cut off by a closed
    // pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The tool prints what the library gives, which is what the game shows.
TEST(LevelsTool, SizedAndDailyLevelsMatchTheLibrary) {
    std::string sized;
    // The levels must be printed in the order 0, 1, 2, also with --jobs 2.
    for (uint64_t i = 0; i < 3; ++i) sized += formatLevel(*generateSized(6, endlessSeed(42, 6, i))) + "\n";
    ToolRun r = runTool("generate --size 6 --count 3 --seed 42 --jobs 2");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, sized);

    std::string daily;
    for (int size : kDailySizes) daily += formatLevel(*generateSized(size, dailySeed(2026, 1, 5, size))) + "\n";
    r = runTool("daily 2026-01-05");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, daily);
}

// The shell itself exits with 127 for a command it cannot find, so a missing tool fails here
// instead of passing for a refusal. Standard output must stay empty, so that no partial result
// comes with the error.
TEST(LevelsTool, BadArgumentsExitWithTwo) {
    for (const char* args : {"daily 2026-02-30", "daily 26-01-05", "generate --size 4 --count 1 --seed 1",
                             "generate --size 16 --count 1 --seed 1", "generate --size 7 --count 0 --seed 1",
                             "generate --size 7 --count 10001 --seed 1", "generate --count 1 --seed 1",
                             "generate --difficulty 5 --count 1 --seed 1"}) {
        ToolRun r = runTool(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}
#endif

}  // namespace
