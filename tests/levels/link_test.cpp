// Level codes for addresses: every shipped level goes there and back, the
// figures the format promises, and a table of refused codes with their reasons.
#include "levels/Link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace brellows::levels;

namespace {

std::string source(const std::string& rel) { return std::string(BRELLOWS_SOURCE_DIR) + "/" + rel; }

// A line that parseLevel refuses still uses up one of the counted lines, and a file that can't be
// opened gives an empty list. Either way the result comes out short instead of raising an error,
// so a caller that relies on the full set has to check its size.
std::vector<Level> shipped(int difficulty) {
    std::ifstream in(source("assets/brellows/" + std::to_string(difficulty) + ".txt"), std::ios::binary);
    std::vector<Level> out;
    std::string line;
    for (int n = 0; n < kLevelsPerDifficulty[size_t(difficulty)] && std::getline(in, line); ++n)
        if (auto l = parseLevel(line)) out.push_back(*l);
    return out;
}

// A full n x n board cut into `pairs` runs of the row-by-row snake.
Level snake(int n, int pairs) {
    Path order;
    // Odd rows run from right to left, so each cell is a neighbour of the one before it, even
    // across a row change. On 3x3, (2, 0) is followed by (2, 1). Any slice of this order is
    // therefore a connected path.
    for (int y = 0; y < n; ++y)
        for (int i = 0; i < n; ++i) order.push_back({y % 2 ? n - 1 - i : i, y});
    Level l{n, {}};
    const size_t cells = order.size();
    // Run p ends at the same rounded-down index where run p + 1 starts, so the runs cover each
    // cell exactly once. With 225 cells and 22 pairs the cuts fall at 0, 10, 20, 30, 40, 51 and so
    // on, which makes runs of 10 or 11 cells. More pairs than cells would give empty runs.
    for (int p = 0; p < pairs; ++p)
        l.paths.emplace_back(order.begin() + long(cells * size_t(p) / size_t(pairs)),
                             order.begin() + long(cells * size_t(p + 1) / size_t(pairs)));
    return l;
}

// A code from fields given as (value, bits), packed as the format packs them.
std::string code(const std::vector<std::pair<uint32_t, int>>& fields, char version = '1') {
    std::vector<int> bits;
    // The highest bit goes first: {24, 5} becomes 1 1 0 0 0. Bits of a value above its width are
    // dropped, so the width must fit the value.
    for (auto [v, w] : fields)
        for (int i = w - 1; i >= 0; --i) bits.push_back(int(v >> i) & 1);
    while (bits.size() % 8) bits.push_back(0);
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out(1, version);
    // Six bits make one character, and zeros fill up the last group. A header alone has 5 + 5 + 1
    // = 11 bits, padded to 16, which gives three characters after the version.
    for (size_t i = 0; i < bits.size(); i += 6) {
        int v = 0;
        for (size_t k = i; k < i + 6; ++k) v = v * 2 + (k < bits.size() ? bits[k] : 0);
        out.push_back(kAlphabet[v]);
    }
    return out;
}

// The dots keep the order of the pairs and the direction of each path, so comparing two results
// also notices swapped pairs or a reversed path. Each path must have at least one cell.
std::vector<Cell> ends(const Level& l) {
    std::vector<Cell> out;
    for (const Path& p : l.paths) {
        out.push_back(p.front());
        out.push_back(p.back());
    }
    return out;
}

}  // namespace

TEST(LevelLink, EveryShippedLevelGoesThereAndBack) {
    size_t longest = 0;
    for (int d = 0; d < kDifficulties; ++d) {
        const std::vector<Level> levels = shipped(d);
        // Without this check, a missing file or an unreadable line would just shorten the loop
        // below and the test would still pass.
        ASSERT_EQ(int(levels.size()), kLevelsPerDifficulty[size_t(d)]);
        for (size_t n = 0; n < levels.size(); ++n) {
            const std::string c = encodeLink(levels[n]);
            longest = std::max(longest, c.size());
            std::string fault;
            const std::optional<Level> back = decodeLink(c, &fault);
            ASSERT_TRUE(back) << d << ":" << n << " " << c << ": " << fault;
            EXPECT_EQ(back->size, levels[n].size);
            EXPECT_EQ(back->paths, levels[n].paths) << d << ":" << n;
        }
    }
    EXPECT_LE(longest, kMaxLinkChars);
}

// Without paths the dots come back and the solver draws paths between them.
TEST(LevelLink, DotsAloneAreSolvedForTheirPaths) {
    for (int d = 0; d < kDifficulties; ++d) {
        const std::vector<Level> levels = shipped(d);
        for (size_t n = 0; n < 3; ++n) {
            const std::string c = encodeLink(levels[n], false);
            EXPECT_LT(c.size(), encodeLink(levels[n]).size());
            std::string fault;
            const std::optional<Level> back = decodeLink(c, &fault);
            ASSERT_TRUE(back) << d << ":" << n << ": " << fault;
            // The paths themselves are not compared here, just the dots; the checks that follow
            // establish that what was drawn is a full, valid level.
            EXPECT_EQ(ends(*back), ends(levels[n]));
            size_t cells = 0;
            for (const Path& p : back->paths) cells += p.size();
            EXPECT_EQ(cells, size_t(back->size * back->size));
            EXPECT_TRUE(validate(*back).empty());
        }
    }
}

TEST(LevelLink, CodeLengths) {
    // The header takes 11 bits. Each of the 22 pairs has an 8-bit start cell and an 8-bit step
    // count, 352 bits, and the 225 - 22 = 203 steps take 2 bits each, 406. The 769 bits fill 97
    // bytes, which need 130 characters, plus one for the version.
    EXPECT_EQ(encodeLink(snake(15, 22)).size(), 131u);
    // Two 8-bit cells per pair and no steps: 11 + 352 = 363 bits, 46 bytes, 62 characters and the
    // version.
    EXPECT_EQ(encodeLink(snake(15, 22), false).size(), 63u);
    // 484 cells need 9 bits each: 11 + 22 * 18 + 462 * 2 = 1331 bits, 167 bytes, 223 characters
    // and the version.
    EXPECT_EQ(encodeLink(snake(kMaxSize, kMaxPairs)).size(), 224u);
    // The sizes reach both extremes: {2, 2} has paths of a single step, while {22, 1} is one path
    // of 483 steps, which needs the full 9-bit count.
    for (auto [n, pairs] : {std::pair{1, 1}, {2, 1}, {2, 2}, {15, 22}, {22, 22}, {22, 1}}) {
        const Level l = snake(n, pairs);
        if (n == 1) {
            EXPECT_EQ(encodeLink(l), "");  // a path of one cell has no code
            continue;
        }
        const std::optional<Level> back = decodeLink(encodeLink(l));
        ASSERT_TRUE(back) << n << "/" << pairs;
        EXPECT_EQ(back->paths, l.paths);
    }
}

TEST(LevelLink, RefusedCodesSayWhy) {
    // 5x5 with two pairs; cells take 5 bits.
    const std::pair<uint32_t, int> size5{5, 5}, two{2, 5}, dots{0, 1}, paths{1, 1};
    // Fields run: size, pair count, a flag for paths, then the pairs. Cells count row by row, so
    // on 5x5 cell 24 is (4, 4) and 25 is the first one off the board. Each row breaks one rule and
    // keeps those tested before it, so that the expected reason is the one reported.
    const struct {
        std::string code;
        const char* fault;
    } cases[] = {
        {"", "not a level link"},
        {"level", "not a level link"},
        {"1AB*C", "not a level link"},
        {"1ABCDE", "not a level link"},  // a length base64 cannot have
        {"1AB", "not a level link"},     // stray bits in the last character
        {"2AAAA", "unknown link version 2"},
        {"1" + std::string(kMaxLinkChars, 'A'), "too long: 401 characters, at most 400"},
        {"1AA", "cut short"},
        {code({size5, two, dots, {0, 5}, {24, 5}}), "cut short"},
        {code({{0, 5}, two, dots}), "board size 0 is outside 1..22"},
        {code({{23, 5}, two, dots}), "board size 23 is outside 1..22"},
        {code({size5, {0, 5}, dots}), "pair count 0 is outside 1..22"},
        {code({size5, {23, 5}, dots}), "pair count 23 is outside 1..22"},
        {code({size5, two, dots, {0, 5}, {25, 5}, {1, 5}, {2, 5}}), "cell 25 is off the 5x5 board"},
        {code({size5, two, dots, {0, 5}, {24, 5}, {24, 5}, {2, 5}}), "two dots on cell (4, 4)"},
        {code({size5, two, dots, {3, 5}, {3, 5}, {1, 5}, {2, 5}}), "two dots on cell (3, 0)"},
        {code({size5, two, dots, {0, 5}, {24, 5}, {1, 5}, {2, 5}, {0, 8}, {0, 8}}), "extra data"},
        {code({size5, {1, 5}, paths, {0, 5}, {0, 5}}), "has 0 steps, outside 1..24"},
        {code({size5, {1, 5}, paths, {0, 5}, {1, 5}, {3, 2}}), "path of pair 1 leaves the board"},
        // Right, up, left, down, right: back through its second cell.
        {code({size5, {1, 5}, paths, {0, 5}, {5, 5}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 2}}),
         "runs twice through (1, 0)"},
        // Pair 1 along row 1, pair 2 up column 1.
        {code({size5, two, paths, {5, 5}, {2, 5}, {0, 2}, {0, 2}, {1, 5}, {2, 5}, {1, 2}, {1, 2}}),
         "paths of pairs 1 and 2 meet at (1, 1)"},
        // Corners linked crosswise on 3x3.
        {code({{3, 5}, two, dots, {0, 4}, {8, 4}, {2, 4}, {6, 4}}), "cannot be won"},
    };
    for (const auto& c : cases) {
        std::string fault;
        EXPECT_FALSE(decodeLink(c.code, &fault)) << c.code;
        // The expected text may be just a part of the message, which lets a row leave out the
        // wording around it.
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.code << ": " << fault;
    }
}

// The browser's page leaves the search to its level worker: without a solver
// a code of dots alone is refused, and the worker's code with paths opens the
// level the solver found; a refused code keeps decodeLink's reason.
TEST(LevelLink, TheWorkerGivesPathsToACodeOfDots) {
    const Level level = shipped(1)[0];
    const std::string dots = encodeLink(level, false);
    std::string fault;
    EXPECT_FALSE(decodeLink(dots, &fault, nullptr));
    EXPECT_NE(fault.find("paths could not be found"), std::string::npos) << fault;
    EXPECT_TRUE(decodeLink(encodeLink(level), nullptr, nullptr));

    const std::optional<std::string> found = linkWithPaths(dots, &fault);
    ASSERT_TRUE(found) << fault;
    // The first call solves the dots again, while the second gets no solver and must take its
    // paths from the code. Equal paths show that the worker's code carries the same solution.
    const std::optional<Level> solved = decodeLink(dots), carried = decodeLink(*found, nullptr, nullptr);
    ASSERT_TRUE(solved && carried);
    EXPECT_EQ(carried->paths, solved->paths);
    // A code that already has paths comes back unchanged.
    EXPECT_EQ(linkWithPaths(encodeLink(level), nullptr), encodeLink(level));

    // The crosswise 3x3 board from the refused codes, with the flag at 0 for dots alone. The
    // reason must come through linkWithPaths too.
    const std::string crossed = code({{3, 5}, {2, 5}, {0, 1}, {0, 4}, {8, 4}, {2, 4}, {6, 4}});
    EXPECT_FALSE(linkWithPaths(crossed, &fault));
    EXPECT_NE(fault.find("cannot be won"), std::string::npos) << fault;
    EXPECT_FALSE(linkWithPaths("2AAAA", &fault));
    EXPECT_NE(fault.find("unknown link version 2"), std::string::npos) << fault;
}

TEST(LevelLink, TheCodeIsFoundInAnAddress) {
    const struct {
        const char* text;
        const char* code;
    } cases[] = {
        {"1ABC", "1ABC"},
        {"  1ABC\n", "1ABC"},
        {"https://example.org/play/?level=1ABC", "1ABC"},
        {"https://example.org/?seed=3&level=1ABC&x=1#top", "1ABC"},
        {"https://example.org/?level=1ABC#level=2", "1ABC"},
        {"https://example.org/?levels=1ABC", ""},
        {"https://example.org/?editor", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(linkCode(c.text), c.code) << c.text;
    const Level l = snake(5, 3);
    // The old query and fragment must both go, or the new address would keep opening the editor.
    const std::string address = linkAddress("https://example.org/game/?editor#x", l);
    EXPECT_EQ(address, "https://example.org/game/?level=" + encodeLink(l));
    EXPECT_EQ(linkCode(address), encodeLink(l));
}
