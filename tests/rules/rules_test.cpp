// The path rules on plain boards: a table of boards and moves, each checked
// against the paths, the stroke and the list of changes the moves made.
#include "board/PathRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// --- boards -------------------------------------------------------------------

struct Level {
    int n;
    std::vector<std::pair<int, int>> pairs;  // the two dot cells of colours 1, 2, ...
};

// 5×5: colour 1 on (0,0)-(4,0), 2 on (0,2)-(4,2), 3 on (0,4)-(2,4).
const Level kFive{5, {{0, 4}, {10, 14}, {20, 22}}};
// 3×3: colour 1 on (0,0)-(2,0), 2 on (0,1)-(1,1).
const Level kThree{3, {{0, 2}, {3, 4}}};

// The path fields of the game state, as a level load leaves them.
struct Board {
    int n;
    std::vector<std::vector<int32_t>> paths;
    std::vector<int32_t> ColorData, DotColorData, linkedLines;
    int32_t pickColor = -1, lasttx = -1, lastty = -1;
    bool isHolding = false, isWin = false;
    std::vector<PathCut> cuts;
    int32_t tipUsed = 0, winLinkCount = 0;
    PathCell over;  // the cell under the pointer
    std::vector<std::string> moves;  // the changes of each move, formatted

    explicit Board(const Level& l) : n(l.n) {
        ColorData.assign(size_t(n * n), 0);
        DotColorData.assign(size_t(n * n), 0);
        paths.resize(l.pairs.size() + 1);
        linkedLines.assign(paths.size() + 1, 0);
        winLinkCount = int32_t(l.pairs.size());
        for (size_t k = 0; k < l.pairs.size(); ++k) {
            DotColorData[size_t(l.pairs[k].first)] = int32_t(k + 1);
            DotColorData[size_t(l.pairs[k].second)] = int32_t(k + 1);
        }
    }
    PathState view() {
        return {paths, ColorData, DotColorData, linkedLines, pickColor, lasttx,
                lastty, isHolding, isWin, cuts, tipUsed, winLinkCount, n};
    }
    PathCell at(int x, int y) const { return {x, y, x + y * n}; }

    // One move per ';': "press x y", "drag x y", "frame", "release", "lock c".
    // Like the engine's frame, a press and a release are followed by the
    // hover of the cell under the pointer.
    void play(const std::string& script) {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line, ';')) {
            std::istringstream w(line);
            std::string op;
            if (!(w >> op)) continue;
            PathEffects out;
            PathState s = view();
            int x = 0, y = 0;
            if (op == "press" || op == "drag") {
                ASSERT_TRUE(w >> x >> y) << line;
                over = at(x, y);
                if (op == "press") PathRules::press(s, over, out);
                PathRules::hover(s, over, out);
            } else if (op == "frame") {
                PathRules::hover(s, over, out);
            } else if (op == "release") {
                PathRules::release(s);
                PathRules::hover(s, over, out);
            } else if (op == "lock") {
                ASSERT_TRUE(w >> tipUsed) << line;
                continue;
            } else {
                FAIL() << "unknown move: " << line;
            }
            moves.push_back(format(out));
            checkInvariants(line);
        }
    }

    static std::string format(const PathEffects& fx) {
        static const char* kDir = "RULD";
        std::string s;
        for (const PathEffect& e : fx) {
            if (!s.empty()) s += ' ';
            auto cc = [&] { return std::to_string(e.cell) + ":" + std::to_string(e.color); };
            switch (e.kind) {
                case PathEffect::AddSound: s += "d"; break;
                case PathEffect::LinkSound: s += "link"; break;
                case PathEffect::UnlinkSound: s += "unlink"; break;
                case PathEffect::Haptic: s += "h" + std::to_string(e.value); break;
                case PathEffect::Fill: s += "fill" + cc(); break;
                case PathEffect::Unfill: s += "unfill" + std::to_string(e.cell); break;
                case PathEffect::ShowSegment:
                    s += "seg" + std::to_string(e.cell) + kDir[e.value] + ":" + std::to_string(e.color);
                    break;
                case PathEffect::HideSegments: s += "hide" + std::to_string(e.cell); break;
                case PathEffect::ClearCell: s += "clear" + std::to_string(e.cell); break;
                case PathEffect::StrokeCell: s += "stroke" + cc(); break;
                case PathEffect::PairLinked: s += "pulse" + std::to_string(e.cell); break;
                case PathEffect::Held: s += "held" + std::to_string(e.cell); break;
                case PathEffect::Won: s += "won"; break;
            }
        }
        return s.empty() ? "-" : s;
    }
    std::string pathsText() const {
        std::string s;
        for (size_t c = 1; c < paths.size(); ++c) {
            if (paths[c].empty()) continue;
            s += (s.empty() ? "" : " | ") + std::to_string(c) + ":";
            for (size_t i = 0; i < paths[c].size(); ++i) s += (i ? "," : "") + std::to_string(paths[c][i]);
        }
        return s;
    }
    std::string linkedText() const {
        std::string s;
        for (size_t c = 0; c < linkedLines.size(); ++c)
            if (linkedLines[c] == 1) s += (s.empty() ? "" : " ") + std::to_string(c);
        return s;
    }
    std::string strokeText() const {
        return std::string(isWin ? "won" : isHolding ? "held" : "idle") + " pick" + std::to_string(pickColor) + " @" +
               std::to_string(lasttx) + "," + std::to_string(lastty);
    }
    std::string effectsText() const {
        std::string s;
        for (size_t i = 0; i < moves.size(); ++i) s += (i ? " | " : "") + moves[i];
        return s;
    }

    // What every move keeps true: a path starts on one of its dots, runs
    // through neighbours and holds a cell once; ColorData is exactly the
    // paths; a colour is linked exactly while its path joins its two dots.
    void checkInvariants(const std::string& after) const {
        std::vector<int32_t> owner(size_t(n * n), 0);
        for (size_t c = 1; c < paths.size(); ++c) {
            const auto& p = paths[c];
            for (size_t i = 0; i < p.size(); ++i) {
                ASSERT_TRUE(p[i] >= 0 && p[i] < n * n) << after;
                EXPECT_EQ(owner[size_t(p[i])], 0) << "cell " << p[i] << " twice, after " << after;
                owner[size_t(p[i])] = int32_t(c);
                if (i) {
                    int dx = p[i] % n - p[i - 1] % n, dy = p[i] / n - p[i - 1] / n;
                    EXPECT_EQ(std::abs(dx) + std::abs(dy), 1) << "colour " << c << " after " << after;
                }
            }
            if (!p.empty()) {
                EXPECT_EQ(DotColorData[size_t(p.front())], int32_t(c)) << after;
            }
            bool joined = p.size() >= 2 && DotColorData[size_t(p.back())] == int32_t(c);
            EXPECT_EQ(linkedLines[c] == 1, joined) << "colour " << c << " after " << after;
        }
        EXPECT_EQ(ColorData, owner) << after;
    }
};

// --- the table ------------------------------------------------------------------

struct Case {
    const char* name;
    const Level* level;
    const char* setup;    // moves whose changes are not checked
    const char* moves;    // moves whose changes are checked, one " | " group each
    const char* paths;    // "colour:cells" of every non-empty path
    const char* linked;   // linked colours
    const char* stroke;   // won/held/idle, pickColor, head
    const char* effects;
};

// Cells are x + 5y on the 5×5 board. Changes: d (a cell-add sound), h<kind>,
// fill<cell>:<colour>, unfill, seg<cell><R|U|L|D>:<colour>, hide (the four
// segments), clear (the cell's sprite), stroke (joined the stroke), pulse,
// held, won; "-" for a move that changes nothing.
const Case kCases[] = {
    {"a press on an empty cell starts nothing; moving on changes nothing", &kFive, "",
     "press 1 1; drag 0 1; drag 0 0; release", "", "", "idle pick-1 @-1,-1", "- | - | - | -"},

    {"a press on a dot starts a path of that one cell", &kFive, "", "press 0 0", "1:0", "", "held pick1 @0,0",
     "d h4 fill0:1 stroke0:1 held0"},

    {"a second press while a stroke is held is ignored", &kFive, "press 0 0", "press 0 2", "1:0", "",
     "held pick1 @0,0", "-"},

    {"reaching the other dot links the pair; nothing is added until the release", &kFive,
     "press 0 0; drag 1 0; drag 2 0; drag 3 0", "drag 4 0; drag 4 1; drag 3 1; release", "1:0,1,2,3,4", "1",
     "idle pick0 @4,0",
     "d h4 fill0:1 fill1:1 fill2:1 fill3:1 fill4:1 seg3R:1 stroke4:1 h0 link pulse0 pulse4 | - | - | -"},

    {"a diagonal cell or one two away adds nothing", &kFive, "press 0 0", "drag 1 1; drag 2 0; drag 1 0", "1:0,1", "",
     "held pick1 @1,0", "- | - | d h4 fill0:1 fill1:1 seg0R:1 stroke1:1"},

    {"stepping back onto an older cell next to the head removes all after it in one frame", &kFive,
     "press 0 0; drag 1 0; drag 2 0; drag 2 1; drag 1 1", "drag 1 0; drag 0 0; drag 0 1", "1:0,5", "",
     "held pick1 @0,1",
     "hide6 h2 unfill6 hide7 hide7 h2 unfill7 hide2 hide2 h2 unfill2 hide1 | hide1 h2 unfill1 hide0 | "
     "d h4 fill0:1 fill5:1 seg0U:1 stroke5:1"},

    {"a press on a middle cell of a linked path cuts it back, clears the cells and continues", &kFive,
     "press 0 0; drag 1 0; drag 2 0; drag 3 0; drag 4 0; release", "press 2 0; drag 2 1", "1:0,1,2,7", "",
     "held pick1 @2,1",
     "clear4 hide4 h2 unfill4 hide3 clear3 hide3 h2 unfill3 hide2 held2 | "
     "d h4 fill0:1 fill1:1 fill2:1 fill7:1 seg2U:1 stroke7:1"},

    {"a press on the last cell of an unfinished path continues it", &kFive, "press 0 0; drag 1 0; drag 2 0; release",
     "press 2 0; drag 3 0; release", "1:0,1,2,3", "", "idle pick1 @3,0",
     "held2 | d h4 fill0:1 fill1:1 fill2:1 fill3:1 seg2R:1 stroke3:1 | -"},

    {"a press on the other dot of an unfinished path erases it and starts there", &kFive,
     "press 0 0; drag 1 0; drag 2 0; drag 3 0; release", "press 4 0", "1:4", "", "held pick1 @4,0",
     "hide3 h2 unfill3 hide2 hide2 h2 unfill2 hide1 hide1 h2 unfill1 hide0 hide0 h2 unfill0 "
     "d h4 fill4:1 stroke4:1 held4"},

    {"a press on a dot of a linked path erases it and unlinks the colour", &kFive,
     "press 4 0; drag 3 0; drag 2 0; drag 1 0; drag 0 0; release", "press 0 0", "1:0", "", "held pick1 @0,0",
     "hide0 h2 unfill0 hide1 hide1 h2 unfill1 hide2 hide2 h2 unfill2 hide3 hide3 h2 unfill3 hide4 hide4 h2 unfill4 "
     "d h4 fill0:1 stroke0:1 held0"},

    {"crossing another path cuts it from its far end to the crossed cell, taken a frame later", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 0; drag 1 0; drag 1 1", "drag 1 2; frame",
     "1:0,1,6,11 | 2:10", "", "held pick1 @1,2",
     "unlink hide13 h2 unfill13 hide12 hide12 h2 unfill12 hide11 hide11 h2 unfill11 hide10 | "
     "d h4 fill0:1 fill1:1 fill6:1 fill11:1 seg6U:1 stroke11:1"},

    {"a path is never cut at a dot; unlink plays on every frame next to it", &kFive,
     "press 0 2; drag 1 2; release; press 0 0; drag 0 1", "frame; drag 0 2; frame", "1:0,5 | 2:10,11", "",
     "held pick1 @0,1", "- | unlink | unlink"},

    {"a dot of another colour without a path stops the stroke silently", &kFive, "press 4 0; drag 4 1", "drag 4 2",
     "1:4,9", "", "held pick1 @4,1", "-"},

    {"a hinted colour cannot be started, shortened or cut", &kFive, "press 0 0; drag 1 0; drag 2 0; release; lock 1",
     "press 0 0; press 1 0; release; press 0 2; drag 0 1; drag 1 1; drag 1 0; frame", "1:0,1,2 | 2:10,5,6", "",
     "held pick2 @1,1",
     "- | - | - | d h4 fill10:2 stroke10:2 held10 | d h4 fill10:2 fill5:2 seg10D:2 stroke5:2 | "
     "d h4 fill10:2 fill5:2 fill6:2 seg5R:2 stroke6:2 | - | -"},

    {"linking the last pair wins with cells left empty; then input does nothing", &kFive,
     "press 0 0; drag 1 0; drag 2 0; drag 3 0; drag 4 0; release; "
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; drag 4 2; release; press 0 4; drag 1 4",
     "drag 2 4; drag 2 3; release; press 0 0", "1:0,1,2,3,4 | 2:10,11,12,13,14 | 3:20,21,22", "1 2 3",
     "won pick0 @2,4",
     "d h4 fill20:3 fill21:3 fill22:3 seg21R:3 stroke22:3 h0 link pulse20 pulse22 won | - | - | -"},

    {"no win while a pair is open though every free cell is filled", &kThree,
     "press 0 1; drag 0 2; drag 1 2; drag 2 2; drag 2 1; drag 1 1; release; press 0 0; drag 1 0; release",
     "press 1 0; drag 2 0", "1:0,1,2 | 2:3,6,7,8,5,4", "1 2", "won pick0 @2,0",
     "held1 | d h4 fill0:1 fill1:1 fill2:1 seg1R:1 stroke2:1 h0 link pulse0 pulse2 won"},
};

TEST(PathRules, MovesOnATableOfBoards) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Board b(*c.level);
        b.play(c.setup);
        b.moves.clear();
        b.play(c.moves);
        EXPECT_EQ(b.pathsText(), c.paths);
        EXPECT_EQ(b.linkedText(), c.linked);
        EXPECT_EQ(b.strokeText(), c.stroke);
        EXPECT_EQ(b.effectsText(), c.effects);
    }
}

// --- content outside the arrays -------------------------------------------------

TEST(PathRules, ACellOutsideTheBoardIsIgnored) {
    Board b(kFive);
    PathState s = b.view();
    PathEffects out;
    for (PathCell c : {PathCell{0, 5, 25}, PathCell{-1, 0, -1}}) {
        PathRules::press(s, c, out);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(b.isHolding);
    }
    b.play("press 0 0");
    PathRules::hover(s, PathCell{0, 5, 25}, out);
    EXPECT_EQ(Board::format(out), "-");
    EXPECT_EQ(b.pathsText(), "1:0");
}

TEST(PathRules, AColourOutsideThePathListsThrows) {
    // A dot whose colour has no path list.
    Board b(kFive);
    b.DotColorData[6] = 9;
    PathState s = b.view();
    PathEffects out;
    EXPECT_THROW(PathRules::press(s, b.at(1, 1), out), std::out_of_range);
    EXPECT_FALSE(b.isHolding);

    // A path cell of a colour outside the arrays, crossed by a stroke: the
    // cut fails before anything is removed.
    Board c(kFive);
    c.play("press 0 0; drag 1 0");
    c.ColorData[6] = 9;
    PathState t = c.view();
    EXPECT_THROW(PathRules::hover(t, c.at(1, 1), out), std::out_of_range);
    EXPECT_EQ(c.pathsText(), "1:0,1");

    // A removal past the end of a path.
    EXPECT_THROW(PathRules::removePath(t, 1, 2, 2, out), std::out_of_range);
    EXPECT_THROW(PathRules::removePath(t, 1, -1, 0, out), std::out_of_range);
    EXPECT_EQ(c.pathsText(), "1:0,1");
}

TEST(PathRules, AStrokeOfAColourWithoutAPathListChangesNothing) {
    Board b(kFive);
    b.isHolding = true;
    b.pickColor = 7;  // outside paths
    b.lasttx = 0;
    b.lastty = 1;
    PathState s = b.view();
    PathEffects out;
    PathRules::hover(s, b.at(0, 0), out);
    EXPECT_EQ(Board::format(out), "-");
    EXPECT_EQ(b.pathsText(), "");
}

// --- hints --------------------------------------------------------------------

TEST(PathRules, HintsDrawTheStoredSolutionsOfTheFirstColours) {
    // kThree's solutions: colour 1 along row 0, colour 2 round the top.
    const std::vector<std::vector<PathCell>> solutions{
        {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}},
        {{0, 1, -1}, {0, 2, -1}, {1, 2, -1}, {2, 2, -1}, {2, 1, -1}, {1, 1, -1}},
    };
    struct HintCase {
        int upTo;
        const char *paths, *linked, *effects;
    };
    for (HintCase c : {HintCase{1, "1:1,2", "1", "seg0R:1 fill1:1 seg1R:1 fill2:1"},
                       HintCase{2, "1:1,2 | 2:6,7,8,5,4", "1 2",
                        "seg0R:1 fill1:1 seg1R:1 fill2:1 seg3U:2 fill6:2 seg6R:2 fill7:2 seg7R:2 fill8:2 seg8D:2 "
                        "fill5:2 seg5L:2 fill4:2"}}) {
        SCOPED_TRACE(c.upTo);
        Board b(kThree);  // as the level load before a hint leaves it
        PathState s = b.view();
        PathEffects out;
        PathRules::drawHints(s, solutions, c.upTo, out);
        EXPECT_EQ(b.pathsText(), c.paths);
        EXPECT_EQ(b.linkedText(), c.linked);
        EXPECT_EQ(Board::format(out), c.effects);
        EXPECT_EQ(b.ColorData[0], 0);  // the dot a solution starts on stays out
    }
}

TEST(PathRules, HintsRefuseAColourWithoutASolutionAndCellsOffTheBoard) {
    Board b(kThree);
    PathState s = b.view();
    PathEffects out;
    EXPECT_THROW(PathRules::drawHints(s, {{{0, 0, -1}, {1, 0, -1}}}, 2, out), std::out_of_range);
    EXPECT_THROW(PathRules::drawHints(s, {{{2, 0, -1}, {3, 0, -1}}}, 1, out), std::out_of_range);
    // Cells that are not neighbours join the path without a segment.
    Board c(kThree);
    PathState t = c.view();
    out.clear();
    PathRules::drawHints(t, {{{0, 0, -1}, {2, 0, -1}}}, 1, out);
    EXPECT_EQ(Board::format(out), "fill2:1");
}

}  // namespace
