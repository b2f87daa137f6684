#pragma once
// The editor's rules as plain functions: what the size and colour buttons
// allow, the level record of the drawn paths, and which cell a drag reaches.
// LevelEditor and DragInEditor apply them to objects.
#include "engine/Json.h"
#include "engine/Math.h"
#include "levels/Level.h"

#include <optional>
#include <vector>

namespace EditorRules {

inline constexpr int kMinSize = 5;
inline constexpr int kMaxSize = 20;
inline constexpr int kMinColors = 5;
inline constexpr int kPaletteSize = kMaxSize;  // one colour per swatch at the largest size
// Two cell centres are neighbours when their distance is one cell width within this.
inline constexpr float kNeighbourTolerance = 0.01f;

// A drawn path: (column, row) per cell in drawing order.
using Path = std::vector<brellows::levels::Cell>;

// The two labels: board size and colour count.
struct Counts {
    int size = kMinSize;
    int colors = kMinColors;
    friend bool operator==(const Counts&, const Counts&) = default;
};

// The size and colour buttons: the new counts, or nothing when the press
// changes nothing. The size stays in 5..20 and the colour count in 5..size.
std::optional<Counts> plus(Counts c);
std::optional<Counts> minus(Counts c);
std::optional<Counts> addColor(Counts c);
std::optional<Counts> minusColor(Counts c);

// The level of the drawn paths as the writer records build it: "r" = width,
// "c" = height, one pair per non-empty path in colour order.
engine::Json levelRecord(int width, int height, const std::vector<Path>& paths);

// The cell index under a world point on a board whose lower-left corner is
// `board`, or nothing outside the board.
std::optional<int> cellAt(engine::Vec2 world, engine::Vec2 board, float frameWidth, float frameHeight, int columns,
                          int rows);

// What a drag over a cell does to the stroke.
enum class DragStep { Ignore, Start, Extend };
// `cellColor` is the cell's colour index (-1 empty); `last` the stroke's
// last cell, if any; the distance between the two cells' centres is
// compared with one cell width.
DragStep dragStep(int cellColor, bool hasLast, bool isLast, float distance, float cellWidth);

}  // namespace EditorRules
