#pragma once
// The rules of path drawing, apart from anything that draws them: how a
// press, a move onto a cell and a release change the paths, and when the
// level is won. They work on a view of the game state's path fields and
// append what changed, in order, to a list of plain records that the cell
// component plays (fills, segments, pulses, sounds, haptics, the win).
//
// Sections: the state view, the effect records, the operations, the cells
// of a pointer's segment.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// --- the state view -----------------------------------------------------------

// A path the held stroke cut, as it was before the cut. It comes back when
// the stroke has left every cell the cut freed; the release makes it final.
struct PathCut {
    int32_t color = 0;
    std::vector<int32_t> cells;  // the path before the cut
    size_t kept = 0;             // how many of them the cut left
    bool linked = false;         // linked before the cut
};

// The fields of the game state the rules read and write. GameData holds them
// among engine types, so the rules see them through references; a test binds
// them to a plain record of its own.
struct PathState {
    std::vector<std::vector<int32_t>>& paths;  // per colour: its cells in drawing order
    std::vector<int32_t>& ColorData;           // per cell: colour whose path holds it
    const std::vector<int32_t>& DotColorData;  // per cell: colour of its dot, 0 = none
    std::vector<int32_t>& linkedLines;         // per colour: 1 while linked
    int32_t& pickColor;                        // colour of the stroke; 0 once it linked
    int32_t& lasttx;                           // head of the stroke
    int32_t& lastty;
    bool& isHolding;
    bool& isWin;
    std::vector<PathCut>& cuts;  // paths the held stroke cut, oldest first
    int32_t tipUsed;       // colours up to this one were drawn by hints: locked
    int32_t winLinkCount;  // linked pairs needed to win
    int32_t bsize;         // board side
};

// The cell a hook runs on.
struct PathCell {
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t id = -1;  // tx + ty * bsize
};

// A point on the board in cell units: cell (x, y) covers [x, x + 1) × [y, y + 1).
struct BoardPoint {
    double x = 0;
    double y = 0;
};

// --- the effect records ---------------------------------------------------------

struct PathEffect {
    enum Kind : uint8_t {
        AddSound,      // a cell joined a path: one of "d0".."d5" unless the sound gap runs
        LinkSound,     // "link"
        UnlinkSound,   // "unlink"
        Haptic,        // value: the haptic kind
        Fill,          // cell shows its fill in colour `color`
        Unfill,        // cell's fill shrinks away
        ShowSegment,   // cell's segment towards direction `value` shows in colour `color`
        HideSegments,  // all four segments of cell
        ClearCell,     // cell's own sprite goes transparent (a press cut the path back)
        StrokeCell,    // cell joined the stroke of colour `color`
        PairLinked,    // the dot on cell pulses: its pair was just linked
        Held,          // a stroke started on cell
        Won,           // every pair is linked
    };
    Kind kind;
    int32_t cell = -1;
    int32_t color = 0;
    int32_t value = 0;

    bool operator==(const PathEffect&) const = default;
};

using PathEffects = std::vector<PathEffect>;

// --- the operations ---------------------------------------------------------------

namespace PathRules {

// Haptic kinds the rules ask for (the values of HapticKind).
constexpr int32_t kHapticSelection = 0;
constexpr int32_t kHapticWarning = 2;
constexpr int32_t kHapticLight = 4;

// Segment directions, the order in which the builder makes them.
enum Direction : int32_t { Right = 0, Up = 1, Left = 2, Down = 3 };

// A colour drawn by a hint: no stroke may start on it, shorten it or cut it.
bool locked(const PathState& s, int32_t color);
bool isNeighbourOfHead(const PathState& s, PathCell c);

// Pointer hooks of a cell. A colour id or cell index outside the arrays
// throws std::out_of_range; what changed before stays changed and in `out`.
// A hover that crosses into another colour's path cuts it and records the
// cut in `cuts`; once the stroke holds none of the cells a cut freed and the
// pointer is on none of them, that path comes back as it was (Fill and
// ShowSegment per cell; a linked one links again with its haptic, LinkSound
// and PairLinked), and the win is checked after it. The release drops the
// records: the cuts stay.
void press(PathState& s, PathCell c, PathEffects& out);
void hover(PathState& s, PathCell c, PathEffects& out);
void release(PathState& s);

// A pointer sample at `to` after one at `from`. In the cell of the sample
// before or a neighbour of it, it is one hover of its cell (none off the
// board). Farther, it hovers every cell of the segment between them in turn
// (segmentCells, keeping out of cells of other colours at corners), the
// earlier sample's cell first; a cell whose hover cut another colour's path
// there is hovered once more, so the stroke goes on into it as it would on
// the pointer's next frame.
void sample(PathState& s, BoardPoint from, BoardPoint to, PathEffects& out);

// Steps of the hooks, also used by the component's operations of these names.
void clearOldPath(PathState& s, int32_t color, PathEffects& out);
void addColor(PathState& s, PathCell c, PathEffects& out);
void addPath(PathState& s, int32_t color, int32_t cell, PathEffects& out);
void removePath(PathState& s, int32_t color, int32_t index, int32_t cell, PathEffects& out);

// Every pair linked: the stroke ends, the level is won (Won).
void checkWin(PathState& s, PathEffects& out);

// Hints: the stored solutions of colours 1..upTo drawn over a freshly loaded
// board. solutions[c - 1] runs from one dot of pair c to the other (`id`
// unused). Its first cell (a dot) stays out of the path; every later cell
// joins it (Fill) and the segment of the cell before it towards it shows
// (ShowSegment, none between cells that are not neighbours). Each drawn
// colour is linked. A colour without a solution, or a cell off the board,
// throws std::out_of_range.
void drawHints(PathState& s, const std::vector<std::vector<PathCell>>& solutions, int32_t upTo, PathEffects& out);

// --- the cells of a pointer's segment ---------------------------------------------

// The cells of a bsize × bsize board that the segment from a to b passes
// through, in order from a's cell to b's, each a neighbour of the one before.
// Where it runs through a cell corner, or near one (the corner's column and
// row lines both crossed within a tenth of a cell of it), it takes one of the
// two side cells: one that `closed` does not name when it names the other;
// else the one that puts a and b on the legs of the turn, as a finger moving
// along a row or column keeps to its middle (x first when a is nearer its
// row's middle line and b its column's than the other way round); else, only
// through the corner itself, the one whose centre is nearer the segment, and
// when both are as near the one along the longer axis (x when equal). Cells
// off the board are left out; a point that is not finite gives no cells.
std::vector<PathCell> segmentCells(BoardPoint a, BoardPoint b, int32_t bsize,
                                   const std::function<bool(PathCell)>& closed = {});

}  // namespace PathRules
