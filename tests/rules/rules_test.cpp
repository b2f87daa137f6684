// The path rules on plain boards: a table of boards and moves, each checked
// against the paths, the stroke and the list of changes the moves made.
#include "board/PathHistory.h"
#include "board/PathRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// --- boards -------------------------------------------------------------------

struct Level {
    // Side length of the square board. A cell's id is x + y * n, so on a side of 5 cell 14 is
    // column 4 of row 2.
    int n;
    // Colour numbers come from the position here plus one, which leaves 0 free to mean no colour.
    std::vector<std::pair<int, int>> pairs;  // the two dot cells of colours 1, 2, ...
};

// 5×5: colour 1 on (0,0)-(4,0), 2 on (0,2)-(4,2), 3 on (0,4)-(2,4).
const Level kFive{5, {{0, 4}, {10, 14}, {20, 22}}};
// 3×3: colour 1 on (0,0)-(2,0), 2 on (0,1)-(1,1).
const Level kThree{3, {{0, 2}, {3, 4}}};

// The path fields of the game state, as a level load leaves them.
struct Board {
    // Copied from the level; it turns ids into coordinates and back and bounds the pointer's cell.
    int n;
    // Indexed by colour, with slot 0 unused. The cells of a path stand in the order drawn, from
    // the dot the stroke began on to its head, so the last entry is where a stroke can go on.
    std::vector<std::vector<int32_t>> paths;
    // The first two are indexed by cell and hold a colour, or 0 for none; linkedLines is indexed
    // by colour and holds 1 for a linked pair. A cell's dot stays in DotColorData whether or not a
    // path covers it.
    std::vector<int32_t> ColorData, DotColorData, linkedLines;
    // All -1 until a first stroke starts. A release leaves the colour and the head in place, while
    // a link sets pickColor to 0: the table expects "idle pick1 @3,0" after an unfinished stroke
    // and "idle pick0 @4,0" after a linked one.
    int32_t pickColor = -1, lasttx = -1, lastty = -1;
    bool isHolding = false, isWin = false;
    // Has to outlive a single move: a path cut by one drag is brought back by a later one when the
    // stroke backs out of it.
    std::vector<PathCut> cuts;
    // tipUsed is what the script's "lock" sets; winLinkCount is how many linked pairs win the
    // board, whatever cells are still empty.
    int32_t tipUsed = 0, winLinkCount = 0;
    PathCell over;     // the cell under the pointer; id -1 off the board
    // The next sample's segment starts here, so a press has to set it as well as a drag.
    BoardPoint point;  // the pointer's last sample
    std::vector<std::string> moves;  // the changes of each move, formatted
    PathHistory history;             // fed by every press and release

    // Sizes the arrays for the level and puts the dots down; no path is drawn and no pair is
    // linked yet.
    explicit Board(const Level& l) : n(l.n) {
        ColorData.assign(size_t(n * n), 0);
        DotColorData.assign(size_t(n * n), 0);
        // One list more than there are pairs, because colours count from 1. kFive has three pairs
        // and so four lists, 0 to 3.
        paths.resize(l.pairs.size() + 1);
        linkedLines.assign(paths.size() + 1, 0);
        // All pairs of the level have to be linked for a win.
        winLinkCount = int32_t(l.pairs.size());
        for (size_t k = 0; k < l.pairs.size(); ++k) {
            // For the third pair of kFive, k is 2, so cells 20 and 22 both get colour 3.
            DotColorData[size_t(l.pairs[k].first)] = int32_t(k + 1);
            DotColorData[size_t(l.pairs[k].second)] = int32_t(k + 1);
        }
    }
    // Hands the rules the board's own fields, not a snapshot: what a rule call changes through the
    // view is what the text methods and the invariant check read afterwards. The fields must stay
    // in the order PathState declares them.
    PathState view() {
        return {paths, ColorData, DotColorData, linkedLines, pickColor, lasttx,
                lastty, isHolding, isWin, cuts, tipUsed, winLinkCount, n};
    }
    // Does no range check, so callers test the coordinates first: on a 5×5 board (5,0) would come
    // out as cell 5, which is really (0,1).
    PathCell at(int x, int y) const { return {x, y, x + y * n}; }

    // One move per ';': "press x y", "drag x y" (a sample on the cell's
    // centre), "to x y" (a sample at that board point, maybe off the board),
    // "frame", "release", "lock c", "undo", "redo" ("-" when refused). Like the engine's frame, a press and a
    // release are followed by the hover of the cell under the pointer.
    void play(const std::string& script) {
        // Splits the script at ';' and runs the moves one after another. Board, pointer and
        // history carry over between calls, so a test can play a setup first and go on from there.
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line, ';')) {
            std::istringstream w(line);
            std::string op;
            // A blank piece is no move: it leaves no entry in moves, and an empty script does
            // nothing at all.
            if (!(w >> op)) continue;
            PathEffects out;
            PathState s = view();
            double x = 0, y = 0;
            // The hover a frame makes for a resting pointer. It reads over when called, so a press
            // must update over first; off the board there is no cell to hover.
            auto hoverOver = [&] {
                if (over.id >= 0) PathRules::hover(s, over, out);
            };
            if (op == "press" || op == "drag" || op == "to") {
                // A failed ASSERT returns from play, so the rest of the script is not run and the
                // caller goes on with the board as it stands.
                ASSERT_TRUE(w >> x >> y) << line;
                // "drag 2 0" becomes the point (2.5, 0.5), the middle of the cell, while "to"
                // takes its numbers as they are, so it can aim at an edge or outside.
                BoardPoint to = op == "to" ? BoardPoint{x, y} : BoardPoint{x + 0.5, y + 0.5};
                // Rounds down rather than towards zero: -0.5 has to give -1, off the board, where
                // a plain cast would give 0 and land in the first row or column.
                int cx = int(std::floor(to.x)), cy = int(std::floor(to.y));
                // Both coordinates are tested before an id is made, since a column past the right
                // edge would otherwise wrap into the next row.
                over = cx >= 0 && cy >= 0 && cx < n && cy < n ? at(cx, cy) : PathCell{cx, cy, -1};
                if (op == "press") {
                    // Told before the press acts, while the paths are untouched; the press itself
                    // may already erase a path or cut it back, and an undo has to return to the
                    // state before that.
                    history.strokeStarted(s, over);
                    PathRules::press(s, over, out);
                    // With a stroke already held this is the one step that could still add a cell.
                    // In the table's second press the pointer is on (0,2), not next to the head
                    // (0,0), so nothing comes of it.
                    hoverOver();
                } else {
                    // Walks from the last sample to this one, with no extra hover afterwards. That
                    // is why a path cut on the last cell of a drag is only cut, and a following
                    // "frame" is needed for the stroke to take the cell.
                    PathRules::sample(s, point, to, out);
                }
                // Moved only now, because the sample above still needed the old point as its
                // start.
                point = to;
            } else if (op == "frame") {
                hoverOver();
            } else if (op == "release") {
                PathRules::release(s);
                // Comes after the release, so the history gets the board with the stroke finished
                // and its cuts final.
                history.strokeEnded(s);
                // The stroke is over by now, so this must change nothing; the tables expect "-"
                // for releases.
                hoverOver();
            } else if (op == "undo") {
                // A refused undo writes no changes, which is how it comes out as "-" in the list.
                history.undo(s, out);
            } else if (op == "redo") {
                history.redo(s, out);
            } else if (op == "lock") {
                // Sets up the board rather than playing on it: the continue below skips the log
                // and the check, so a lock has no group of its own among the expected changes.
                ASSERT_TRUE(w >> tipUsed) << line;
                continue;
            } else {
                FAIL() << "unknown move: " << line;
            }
            // One entry for a move even when it changed nothing, so the groups in a table line up
            // with the moves.
            moves.push_back(format(out));
            // Checked after setup moves too, so a broken state is reported at the move that made
            // it, with that move's text.
            checkInvariants(line);
        }
    }

    // Writes the changes in the order they were made, separated by spaces. The tables compare this
    // text whole, so a change in order fails a case just as a missing change does.
    static std::string format(const PathEffects& fx) {
        // Indexed by a segment's value: 0 right, 1 up, 2 left, 3 down. Up is towards larger y, so
        // the step from cell 1 to cell 6 on the 5×5 board is "seg1U".
        static const char* kDir = "RULD";
        std::string s;
        for (const PathEffect& e : fx) {
            if (!s.empty()) s += ' ';
            // Cell and colour together, as in "fill11:2" for cell 11 filled with colour 2.
            auto cc = [&] { return std::to_string(e.cell) + ":" + std::to_string(e.color); };
            switch (e.kind) {
                case PathEffect::AddSound: s += "d"; break;
                case PathEffect::LinkSound: s += "link"; break;
                case PathEffect::UnlinkSound: s += "unlink"; break;
                // The kind goes with the event in the tables: h4 with an added cell, h2 with a
                // removed one, h0 with a link.
                case PathEffect::Haptic: s += "h" + std::to_string(e.value); break;
                case PathEffect::Fill: s += "fill" + cc(); break;
                case PathEffect::Unfill: s += "unfill" + std::to_string(e.cell); break;
                case PathEffect::ShowSegment:
                    // The cell is the one the segment leaves, not the one it reaches: adding cell
                    // 4 after cell 3 shows "seg3R", and a path's last cell has no segment.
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
        // Keeps a move without changes visible as a group of its own once the moves are joined
        // with " | ".
        return s.empty() ? "-" : s;
    }
    // Lists the non-empty paths in colour order, such as "1:0,5 | 2:10". The order of the cells
    // counts: a pair drawn from its other dot gives a different text.
    std::string pathsText() const {
        std::string s;
        for (size_t c = 1; c < paths.size(); ++c) {
            // A colour that was erased looks the same here as one that was never drawn.
            if (paths[c].empty()) continue;
            s += (s.empty() ? "" : " | ") + std::to_string(c) + ":";
            for (size_t i = 0; i < paths[c].size(); ++i) s += (i ? "," : "") + std::to_string(paths[c][i]);
        }
        return s;
    }
    // Walks the whole array, including slot 0 and the spare last one, so a mark set outside the
    // level's colours would show up in the text.
    std::string linkedText() const {
        std::string s;
        for (size_t c = 0; c < linkedLines.size(); ++c)
            if (linkedLines[c] == 1) s += (s.empty() ? "" : " ") + std::to_string(c);
        return s;
    }
    // A win is named before a held stroke. The colour and the head follow in any state, which lets
    // a case check what a release or a link leaves behind.
    std::string strokeText() const {
        return std::string(isWin ? "won" : isHolding ? "held" : "idle") + " pick" + std::to_string(pickColor) + " @" +
               std::to_string(lasttx) + "," + std::to_string(lastty);
    }
    // Gives an empty text when no move was played, which is what a history case without checked
    // moves expects.
    std::string effectsText() const {
        std::string s;
        for (size_t i = 0; i < moves.size(); ++i) s += (i ? " | " : "") + moves[i];
        return s;
    }

    // What every move keeps true: a path starts on one of its dots, runs
    // through neighbours and holds a cell once; ColorData is exactly the
    // paths; a colour is linked exactly while its path joins its two dots.
    void checkInvariants(const std::string& after) const {
        // Built afresh from the paths alone, then compared with ColorData at the end. 0 marks a
        // cell no path holds.
        std::vector<int32_t> owner(size_t(n * n), 0);
        for (size_t c = 1; c < paths.size(); ++c) {
            const auto& p = paths[c];
            for (size_t i = 0; i < p.size(); ++i) {
                // Has to stop the check, as the id is used as an index right below.
                ASSERT_TRUE(p[i] >= 0 && p[i] < n * n) << after;
                // Catches a cell held twice by one path as well as a cell shared by two, since
                // both find an owner already entered.
                EXPECT_EQ(owner[size_t(p[i])], 0) << "cell " << p[i] << " twice, after " << after;
                owner[size_t(p[i])] = int32_t(c);
                // The first cell has no cell before it to be next to.
                if (i) {
                    int dx = p[i] % n - p[i - 1] % n, dy = p[i] / n - p[i - 1] / n;
                    // Compares columns and rows, not ids: 4 and 5 are consecutive ids on the 5×5
                    // board, but dx is -4 and dy 1, so the sum of 5 shows they do not touch.
                    EXPECT_EQ(std::abs(dx) + std::abs(dy), 1) << "colour " << c << " after " << after;
                }
            }
            // An unstarted or erased colour has no first cell to look at.
            if (!p.empty()) {
                EXPECT_EQ(DotColorData[size_t(p.front())], int32_t(c)) << after;
            }
            // The size test keeps a path of one cell from counting its starting dot as both ends.
            // With invariant neighbours and no repeats, a longer path ending on a dot of its
            // colour ends on the other one.
            bool joined = p.size() >= 2 && DotColorData[size_t(p.back())] == int32_t(c);
            // Compared in both directions: a mark without a joined path fails, and so does a
            // joined path without its mark.
            EXPECT_EQ(linkedLines[c] == 1, joined) << "colour " << c << " after " << after;
        }
        // Also finds what a removal forgot, such as a colour still entered for a cell its path no
        // longer holds.
        EXPECT_EQ(ColorData, owner) << after;
    }
};

// --- the table ------------------------------------------------------------------

struct Case {
    const char* name;
    // A pointer to the shared constant; play works on a Board made from it, so cases cannot affect
    // one another.
    const Level* level;
    const char* setup;    // moves whose changes are not checked
    const char* moves;    // moves whose changes are checked, one " | " group each
    const char* paths;    // "colour:cells" of every non-empty path
    const char* linked;   // linked colours
    // As strokeText writes it, for example "held pick1 @2,0".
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

    // Samples farther than a neighbour: every cell of the segment is a hover.
    {"a sample two cells on fills the cell between", &kFive, "press 0 0", "drag 2 0", "1:0,1,2", "",
     "held pick1 @2,0",
     "d h4 fill0:1 fill1:1 seg0R:1 stroke1:1 d h4 fill0:1 fill1:1 fill2:1 seg1R:1 stroke2:1"},

    {"a diagonal sample goes through the side cell along x", &kFive, "press 0 0", "drag 1 1", "1:0,1,6", "",
     "held pick1 @1,1",
     "d h4 fill0:1 fill1:1 seg0R:1 stroke1:1 d h4 fill0:1 fill1:1 fill6:1 seg1U:1 stroke6:1"},

    {"a far sample back over the own path steps back cell by cell", &kFive, "press 0 0; drag 1 0; drag 2 0; drag 3 0",
     "drag 0 0", "1:0", "", "held pick1 @0,0",
     "hide3 h2 unfill3 hide2 hide2 h2 unfill2 hide1 hide1 h2 unfill1 hide0"},

    {"a far sample stops at a dot in its way; the cells past it are not neighbours of the head", &kFive,
     "press 4 0", "drag 4 3; drag 4 4", "1:4,9", "", "held pick1 @4,1",
     "d h4 fill4:1 fill9:1 seg4U:1 stroke9:1 | -"},

    {"a sample off the board fills up to the edge; back on the board it goes on only next to the head", &kFive,
     "press 0 0; drag 1 0", "to 3.5 -0.5; to 6.5 -0.5; to 6.5 1.5; to 3.5 1.5; to 2.5 1.5", "1:0,1,2,7", "",
     "held pick1 @2,1",
     "d h4 fill0:1 fill1:1 fill2:1 seg1R:1 stroke2:1 | - | - | - | "
     "d h4 fill0:1 fill1:1 fill2:1 fill7:1 seg2U:1 stroke7:1"},

    {"a far sample across another path cuts it and goes on through the cut cell", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 0; drag 1 0", "drag 1 3", "1:0,1,6,11,16 | 2:10", "",
     "held pick1 @1,3",
     "d h4 fill0:1 fill1:1 fill6:1 seg1U:1 stroke6:1 "
     "unlink hide13 h2 unfill13 hide12 hide12 h2 unfill12 hide11 hide11 h2 unfill11 hide10 "
     "d h4 fill0:1 fill1:1 fill6:1 fill11:1 seg6U:1 stroke11:1 "
     "d h4 fill0:1 fill1:1 fill6:1 fill11:1 fill16:1 seg11U:1 stroke16:1"},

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

    // A cut path comes back when the stroke backs out of it before the release.
    {"backing out of a cut path brings it back as it was", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 0; drag 1 0; drag 1 1; drag 1 2; frame", "drag 1 1",
     "1:0,1,6 | 2:10,11,12,13", "", "held pick1 @1,1",
     "hide11 h2 unfill11 hide6 fill11:2 seg10R:2 fill12:2 seg11R:2 fill13:2 seg12R:2"},

    {"a cut the stroke never took comes back when the pointer leaves it", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 0; drag 1 0; drag 1 1; drag 1 2",
     "drag 1 1", "1:0,1,6 | 2:10,11,12,13", "", "held pick1 @1,1",
     "fill11:2 seg10R:2 fill12:2 seg11R:2 fill13:2 seg12R:2"},

    {"a cut is final at the release", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 0; drag 1 0; drag 1 1; drag 1 2; frame",
     "release; press 1 2; drag 1 1", "1:0,1,6 | 2:10", "", "held pick1 @1,1", "- | held11 | hide11 h2 unfill11 hide6"},

    {"two paths cut in one stroke come back one by one; the linked one links again with its sound and pulse",
     &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 4; drag 1 4; drag 2 4; release; "
     "press 0 0; drag 1 0; drag 1 1; drag 1 2; frame; drag 1 3; drag 1 4; frame",
     "drag 1 3; drag 1 1", "1:0,1,6 | 2:10,11,12,13 | 3:20,21,22", "3", "held pick1 @1,1",
     "hide21 h2 unfill21 hide16 fill21:3 seg20R:3 fill22:3 seg21R:3 h0 link pulse20 pulse22 | "
     "hide16 h2 unfill16 hide11 hide11 h2 unfill11 hide6 fill11:2 seg10R:2 fill12:2 seg11R:2 fill13:2 seg12R:2"},

    {"a linked pair that comes back as the stroke links its own pair wins the board", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; drag 3 1; drag 4 1; drag 4 2; release; "
     "press 0 4; drag 1 4; drag 2 4; release; press 0 0; drag 1 0; drag 2 0; drag 3 0",
     "drag 3 1; drag 4 1; drag 4 0", "1:0,1,2,3,4 | 2:10,11,12,13,8,9,14 | 3:20,21,22", "1 2 3", "won pick0 @4,0",
     "unlink hide14 h2 unfill14 hide9 hide9 h2 unfill9 hide8 hide8 h2 unfill8 hide13 | - | "
     "d h4 fill0:1 fill1:1 fill2:1 fill3:1 fill4:1 seg3R:1 stroke4:1 h0 link pulse0 pulse4 "
     "fill8:2 seg13D:2 fill9:2 seg8R:2 fill14:2 seg9U:2 h0 link pulse10 pulse14 won"},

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
        // Adds the case's name to any failure below, including those inside play and the invariant
        // check.
        SCOPED_TRACE(c.name);
        Board b(*c.level);
        b.play(c.setup);
        // Drops only the log. A stroke the setup left held goes on in the checked moves, from the
        // same pointer position.
        b.moves.clear();
        b.play(c.moves);
        EXPECT_EQ(b.pathsText(), c.paths);
        EXPECT_EQ(b.linkedText(), c.linked);
        EXPECT_EQ(b.strokeText(), c.stroke);
        // Compared last: when the paths above match and this fails, the board is right and the
        // sounds, haptics or drawing differ.
        EXPECT_EQ(b.effectsText(), c.effects);
    }
}

// --- undo and redo ----------------------------------------------------------------

struct HistoryCase {
    const char* name;
    const Level* level;
    const char* setup;    // moves whose changes are not checked
    const char* moves;    // moves whose changes are checked
    const char* paths;
    const char* linked;
    const char* history;  // moves on the board, whether undo and redo are open
    const char* effects;
};

// A step through the history redraws the paths it changes: it hides their old segments, unfills
// cells that no path holds afterwards, then fills the new paths from start to end. In the first
// case cells 0 to 3 are hidden, only 3 is unfilled, and 0 to 2 are filled again. Strokes that go
// on with the same colour count as one move, yet an undo takes back a single stroke.
const HistoryCase kHistoryCases[] = {
    {"undo after a stroke that went on from the path's end brings back the shorter path", &kFive,
     "press 0 0; drag 1 0; drag 2 0; release; press 2 0; drag 3 0; release", "undo", "1:0,1,2", "",
     "moves 1 undo redo", "hide0 hide1 hide2 hide3 unfill3 fill0:1 seg0R:1 fill1:1 seg1R:1 fill2:1"},

    {"undo after a cut brings back the path it cut", &kFive,
     "press 0 2; drag 1 2; drag 2 2; drag 3 2; release; press 0 0; drag 1 0; drag 1 1; drag 1 2; frame; release",
     "undo", "2:10,11,12,13", "", "moves 1 undo redo",
     "hide0 unfill0 hide1 unfill1 hide6 unfill6 hide11 hide10 "
     "fill10:2 seg10R:2 fill11:2 seg11R:2 fill12:2 seg12R:2 fill13:2"},

    {"undo after a link unlinks the pair; redo links it again with its pulse", &kFive,
     "press 0 0; drag 1 0; drag 2 0; drag 3 0; drag 4 0; release", "undo; redo", "1:0,1,2,3,4", "1",
     "moves 1 undo redo-",
     "hide0 unfill0 hide1 unfill1 hide2 unfill2 hide3 unfill3 hide4 unfill4 unlink | "
     "fill0:1 seg0R:1 fill1:1 seg1R:1 fill2:1 seg2R:1 fill3:1 seg3R:1 fill4:1 h0 link pulse0 pulse4"},

    {"undo after a step back brings back the cells stepped off", &kFive,
     "press 0 0; drag 1 0; drag 2 0; release; press 2 0; drag 1 0; release", "undo", "1:0,1,2", "",
     "moves 1 undo redo", "hide0 hide1 fill0:1 seg0R:1 fill1:1 seg1R:1 fill2:1"},

    {"undo as far as it goes, then redo as far as it goes", &kFive,
     "press 0 0; drag 1 0; release; press 0 2; drag 1 2; release", "undo; undo; undo; redo; redo; redo",
     "1:0,1 | 2:10,11", "", "moves 2 undo redo-",
     "hide10 unfill10 hide11 unfill11 | hide0 unfill0 hide1 unfill1 | - | fill0:1 seg0R:1 fill1:1 | "
     "fill10:2 seg10R:2 fill11:2 | -"},

    {"a new stroke after an undo clears the redo list", &kFive,
     "press 0 0; drag 1 0; release; press 0 2; drag 1 2; release; undo", "press 0 4; drag 1 4; release; redo",
     "1:0,1 | 3:20,21", "", "moves 2 undo redo-",
     "d h4 fill20:3 stroke20:3 held20 | d h4 fill20:3 fill21:3 seg20R:3 stroke21:3 | - | -"},

    {"a won board is final: no undo", &kThree,
     "press 0 1; drag 0 2; drag 1 2; drag 2 2; drag 2 1; drag 1 1; release; press 0 0; drag 1 0; drag 2 0; release",
     "undo; redo", "1:0,1,2 | 2:3,6,7,8,5,4", "1 2", "moves 2 undo- redo-", "- | -"},

    {"a stroke that changed nothing is no move and leaves the redo list", &kFive,
     "press 0 0; drag 1 0; release; press 0 2; drag 1 2; release; undo", "press 1 0; release; press 3 3; release",
     "1:0,1", "", "moves 1 undo redo", "held1 | - | - | -"},

    {"a stroke of another colour in between makes the next stroke of the first a new move", &kFive,
     "press 0 0; drag 1 0; release; press 0 2; drag 1 2; release; press 1 0; drag 2 0; release; "
     "press 2 0; drag 3 0; release", "", "1:0,1,2,3 | 2:10,11", "", "moves 3 undo redo-", ""},

    {"undoing a stroke that went on takes back that stroke only; the move stays", &kFive,
     "press 0 0; drag 1 0; release; press 1 0; drag 2 0; release; press 2 0; drag 3 0; release", "undo",
     "1:0,1,2", "", "moves 1 undo redo", "hide0 hide1 hide2 hide3 unfill3 fill0:1 seg0R:1 fill1:1 seg1R:1 fill2:1"},
};

TEST(PathRules, UndoAndRedoOnATableOfBoards) {
    for (const HistoryCase& c : kHistoryCases) {
        SCOPED_TRACE(c.name);
        Board b(*c.level);
        b.play(c.setup);
        b.moves.clear();
        b.play(c.moves);
        // Asking about undo and redo needs the board as well as the history, because a win closes
        // both even though moves were recorded.
        PathState s = b.view();
        // A "-" follows whichever of the two is closed: "moves 1 undo redo-" is a board that can
        // step back but not forward.
        std::string history = "moves " + std::to_string(b.history.moves()) + " undo" +
                              (b.history.canUndo(s) ? "" : "-") + " redo" + (b.history.canRedo(s) ? "" : "-");
        EXPECT_EQ(b.pathsText(), c.paths);
        EXPECT_EQ(b.linkedText(), c.linked);
        EXPECT_EQ(history, c.history);
        EXPECT_EQ(b.effectsText(), c.effects);
        // These scripts all end between strokes, so neither a stroke nor a step through the
        // history may leave one held.
        EXPECT_FALSE(b.isHolding);
    }
}

TEST(PathRules, AHistoryKeepsItsTextAndRefusesDamagedText) {
    // Gives the saved text one of each thing to keep: a linked path, an unfinished one, a stroke
    // that goes on with its colour, and an undone stroke that can be redone.
    Board b(kFive);
    b.play("press 0 0; drag 1 0; drag 2 0; drag 3 0; drag 4 0; release; press 0 2; drag 1 2; release; "
           "press 1 2; drag 2 2; release; undo");
    const std::string text = b.history.save();
    // After "h1" comes 2, the strokes in force once the third was undone. Then the strokes: colour
    // 1 and colour 2 as new moves with "+", colour 2 going on with "=". Last come four boards, one
    // before the first stroke and one after each of the three. A board lists its paths by colour
    // between slashes, and the linked one has a "*".
    EXPECT_EQ(text, "h1 2 1+,2+,2= b// b*0,1,2,3,4// b*0,1,2,3,4/10,11/ b*0,1,2,3,4/10,11,12/");
    std::string fault;
    // The text does not carry the level, so the caller gives it: three colours and a side of 5, as
    // in kFive.
    std::optional<PathHistory> back = PathHistory::load(text, 3, 5, &fault);
    // Must stop here on failure, since the lines below read through the optional.
    ASSERT_TRUE(back) << fault;
    // Saving again compares the whole content in one go, the undone stroke included.
    EXPECT_EQ(back->save(), text);
    // The undone third stroke does not count, and the two left are of different colours.
    EXPECT_EQ(back->moves(), 2);
    EXPECT_EQ(back->steps(), b.history.steps());
    // An empty history has no header either. Its text is refused by load below, so a caller has to
    // treat an empty save as nothing to load.
    EXPECT_EQ(PathHistory().save(), "");

    // In turn: no text, another header, a position past the only stroke, a board too few, a
    // colour's path too few, colour 4 of 3, a stroke without its mark, cells that are not
    // neighbours, a cell twice, cell 25 of a board that ends at 24, and letters for a cell and for
    // the position.
    for (const char* damaged : {"", "h2 0 1+ b// b0//", "h1 3 1+ b// b0//", "h1 0 1+ b//", "h1 0 1+ b// b0/",
                                "h1 0 4+ b// b0//", "h1 0 1 b// b0//", "h1 0 1+ b// b0,2//", "h1 0 1+ b// b0,0//",
                                "h1 0 1+ b// b0,25//", "h1 0 1+ b// x//", "h1 x 1+ b// b0//"}) {
        SCOPED_TRACE(damaged);
        // Emptied so that a reason left by the text before cannot pass for this one's.
        fault.clear();
        EXPECT_FALSE(PathHistory::load(damaged, 3, 5, &fault));
        EXPECT_FALSE(fault.empty());
    }
}

// --- the cells of a segment ------------------------------------------------------

TEST(PathRules, SegmentCellsWalkEveryCellCrossedInOrder) {
    // Stands for a pointer position that is not a number; the walk has to give no cells for it.
    const double nan = std::nan("");
    struct SegmentCase {
        const char* name;
        BoardPoint a, b;
        const char* cells;  // "x,y" each
        // The default matches no cell on the board, so most cases leave the walk free to choose
        // its turns.
        int closed = -1;    // a cell the walk is to keep out of
    };
    // The corner cases use halves, quarters and sixteenths, which a double holds exactly, so those
    // lines really meet the corner. In the shallow case y reaches 1 at x = 2.5, so the walk goes
    // up in column 2, from (2,0) to (2,1).
    const SegmentCase cases[] = {
        {"one point", {1.2, 1.7}, {1.2, 1.7}, "1,1"},
        {"horizontal", {0.5, 0.5}, {3.5, 0.5}, "0,0 1,0 2,0 3,0"},
        {"vertical, downwards", {2.5, 3.5}, {2.5, 0.5}, "2,3 2,2 2,1 2,0"},
        {"shallow", {0.5, 0.5}, {4.5, 1.5}, "0,0 1,0 2,0 2,1 3,1 4,1"},
        {"steep, reversed", {1.5, 4.5}, {0.5, 0.5}, "1,4 1,3 1,2 0,2 0,1 0,0"},
        {"exact diagonal: the side cell along x", {0.5, 0.5}, {2.5, 2.5}, "0,0 1,0 1,1 2,1 2,2"},
        {"exact diagonal, reversed", {2.5, 2.5}, {0.5, 0.5}, "2,2 1,2 1,1 0,1 0,0"},
        {"exact diagonal up and left", {2.5, 0.5}, {0.5, 2.5}, "2,0 1,0 1,1 0,1 0,2"},
        {"steep through a corner: the side cell along y", {0.5, 0.5}, {1.5, 3.5}, "0,0 0,1 0,2 1,2 1,3"},
        {"through a corner: where a and b lie in their cells decides", {0.5, 0.75}, {1.125, 1.0625}, "0,0 0,1 1,1"},
        {"near a corner, not through it", {0.5, 0.5}, {1.5, 1.4}, "0,0 1,0 1,1"},
        {"from a cell's edge", {2.0, 0.5}, {0.5, 0.5}, "2,0 1,0 0,0"},
        {"leaving the board", {3.5, 2.5}, {7.5, 2.5}, "3,2 4,2"},
        {"entering the board", {-2.5, 0.5}, {1.5, 0.5}, "0,0 1,0"},
        {"entering across a corner", {-1.5, 6.5}, {1.5, 3.5}, "0,4 1,4 1,3"},
        {"past the board", {-1.0, -0.5}, {6.0, -0.5}, ""},
        {"from far off", {-1e9, 2.5}, {1.5, 2.5}, "0,2 1,2"},
        {"not a number", {nan, 0.5}, {1.5, 0.5}, ""},
        // Near a corner: a and b on the middle lines of the turn's legs.
        {"near a corner, along a's row first", {1.5, 0.5}, {2.5, 1.5625}, "1,0 2,0 2,1"},
        {"near a corner, along a's column first", {1.5, 0.4375}, {2.5625, 1.5}, "1,0 1,1 2,1"},
        {"near a corner, out of a closed cell", {1.5, 0.5}, {2.5, 1.5625}, "1,0 1,1 2,1", 2},
        {"through a corner, out of a closed cell", {0.5, 0.5}, {2.5, 2.5}, "0,0 0,1 1,1 2,1 2,2", 1},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        // The last argument tells the walk which cells to keep out of. With cell 2 closed, the way
        // from (1,0) to (2,1) turns through (1,1) instead of (2,0).
        std::vector<PathCell> cells =
            PathRules::segmentCells(c.a, c.b, 5, [&](PathCell v) { return v.id == c.closed; });
        for (size_t i = 0; i < cells.size(); ++i) {
            const PathCell& v = cells[i];
            got += (i ? " " : "") + std::to_string(v.tx) + "," + std::to_string(v.ty);
            // The ids must agree with the coordinates, as the rules index their arrays by id.
            EXPECT_EQ(v.id, v.tx + 5 * v.ty);
            if (i) {
                // A diagonal step would give 2 here. The stroke can only go on to a neighbour of
                // its head, so a skipped side cell would leave it behind.
                EXPECT_EQ(std::abs(v.tx - cells[i - 1].tx) + std::abs(v.ty - cells[i - 1].ty), 1) << got;
            }
        }
        // Compared after the loop, so the order and the ends are checked along with the cells, and
        // an empty walk matches "".
        EXPECT_EQ(got, c.cells);
    }
}

// --- content outside the arrays -------------------------------------------------

TEST(PathRules, ACellOutsideTheBoardIsIgnored) {
    Board b(kFive);
    // Taken once and used again after the press further down, which works because the view refers
    // to the board's fields.
    PathState s = b.view();
    PathEffects out;
    // One id just past the last cell, 24, and one with the -1 that marks a pointer off the board,
    // so both ends of the range are covered.
    for (PathCell c : {PathCell{0, 5, 25}, PathCell{-1, 0, -1}}) {
        PathRules::press(s, c, out);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(b.isHolding);
    }
    // Starts a stroke at (0,0), since a hover without one would do nothing for any cell. Its
    // changes go to the board's own log, so out is still empty for the hover.
    b.play("press 0 0");
    // Only out of range by its row: (0,5) is the cell above the 5×5 board's top left one.
    PathRules::hover(s, PathCell{0, 5, 25}, out);
    EXPECT_EQ(Board::format(out), "-");
    EXPECT_EQ(b.pathsText(), "1:0");
}

TEST(PathRules, AColourOutsideThePathListsThrows) {
    // A dot whose colour has no path list.
    Board b(kFive);
    // Cell 6 is (1,1). kFive's path lists end at colour 3, so 9 has none.
    b.DotColorData[6] = 9;
    PathState s = b.view();
    PathEffects out;
    // The standard exception for a bad index, so a level with such content stops the press instead
    // of touching memory outside the lists.
    EXPECT_THROW(PathRules::press(s, b.at(1, 1), out), std::out_of_range);
    // The throw must come before the stroke is marked as held, or the board would be left in a
    // stroke without a path.
    EXPECT_FALSE(b.isHolding);

    // A path cell of a colour outside the arrays, crossed by a stroke: the
    // cut fails before anything is removed.
    Board c(kFive);
    // Puts the head on (1,0), right below the cell changed next, so the hover is a real step and
    // not one ignored for distance.
    c.play("press 0 0; drag 1 0");
    // Set after play on purpose: the invariant check would report a colour in ColorData that no
    // path explains.
    c.ColorData[6] = 9;
    PathState t = c.view();
    EXPECT_THROW(PathRules::hover(t, c.at(1, 1), out), std::out_of_range);
    // Colour 1's own path is whole too; the failed cut did not add the crossed cell.
    EXPECT_EQ(c.pathsText(), "1:0,1");

    // A removal past the end of a path.
    EXPECT_THROW(PathRules::removePath(t, 1, 2, 2, out), std::out_of_range);
    // A negative start is refused like one past the end, rather than being clamped to the path's
    // first cell.
    EXPECT_THROW(PathRules::removePath(t, 1, -1, 0, out), std::out_of_range);
    // Both refusals come before a cell is taken off, so a failed removal leaves the path as it
    // was.
    EXPECT_EQ(c.pathsText(), "1:0,1");
}

TEST(PathRules, AStrokeOfAColourWithoutAPathListChangesNothing) {
    Board b(kFive);
    // The stroke is set up by hand, because a press would have thrown for a colour like this one.
    b.isHolding = true;
    b.pickColor = 7;  // outside paths
    // With the next line this puts the head on (0,1), next to the hovered (0,0), so the hover is
    // not dropped for being too far away.
    b.lasttx = 0;
    b.lastty = 1;
    PathState s = b.view();
    PathEffects out;
    PathRules::hover(s, b.at(0, 0), out);
    // Here the missing list is passed over quietly, unlike in a press or a cut: no exception and
    // no change.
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
        // How many colours to draw, counted from colour 1; the solutions are stored in that order.
        int upTo;
        const char *paths, *linked, *effects;
    };
    // The stored cells have -1 for an id, so the expected ids must come from the coordinates:
    // (0,2) on a side of 3 is cell 6. The starting dot gives only its segment, so colour 1 reads
    // "1:1,2" without cell 0, while the pair still counts as linked.
    for (HintCase c : {HintCase{1, "1:1,2", "1", "seg0R:1 fill1:1 seg1R:1 fill2:1"},
                       HintCase{2, "1:1,2 | 2:6,7,8,5,4", "1 2",
                        "seg0R:1 fill1:1 seg1R:1 fill2:1 seg3U:2 fill6:2 seg6R:2 fill7:2 seg7R:2 fill8:2 seg8D:2 "
                        "fill5:2 seg5L:2 fill4:2"}}) {
        SCOPED_TRACE(c.upTo);
        Board b(kThree);  // as the level load before a hint leaves it
        // Drawn directly and not through play, whose invariant check wants a path to start on a
        // dot; a hinted path starts one cell later.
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
    // One solution is given but two colours are asked for.
    EXPECT_THROW(PathRules::drawHints(s, {{{0, 0, -1}, {1, 0, -1}}}, 2, out), std::out_of_range);
    // (3,0) would come to id 3, a valid cell in the next row, so the column itself has to be
    // checked and not just the id.
    EXPECT_THROW(PathRules::drawHints(s, {{{2, 0, -1}, {3, 0, -1}}}, 1, out), std::out_of_range);
    // Cells that are not neighbours join the path without a segment.
    Board c(kThree);
    PathState t = c.view();
    // The refused calls may have written changes before they threw, and those must not mix with
    // the ones compared below.
    out.clear();
    PathRules::drawHints(t, {{{0, 0, -1}, {2, 0, -1}}}, 1, out);
    // From (0,0) to (2,0) is two columns, so no direction fits and no segment is shown, but cell 2
    // is still filled.
    EXPECT_EQ(Board::format(out), "fill2:1");
}

}  // namespace
