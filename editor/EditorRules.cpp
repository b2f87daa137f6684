/*
 * Computes the editor's decisions from plain values and changes no shared state. The button rules
 * return new counts or nothing, the record builder turns drawn paths into JSON, and a drag goes
 * through the cell lookup first and the step rule second.
 */
#include "editor/EditorRules.h"

#include "state/dotArr.h"
#include "state/dotLevel.h"
#include "state/dotPosition.h"

#include <cmath>

namespace EditorRules {

std::optional<Counts> plus(Counts c) {
    if (c.size >= kMaxSize) return std::nullopt;
    return Counts{c.size + 1, c.colors};
}

std::optional<Counts> minus(Counts c) {
    if (c.size < kMinSize + 1) return std::nullopt;
    Counts n{c.size - 1, c.colors};
    // Keeps colours within the size: 8 and 8 become 7 and 7, while 8 and 5 become 7 and 5.
    if (n.size < n.colors) n.colors = n.size;
    return n;
}

std::optional<Counts> addColor(Counts c) {
    if (c.colors >= c.size) return std::nullopt;
    return Counts{c.size, c.colors + 1};
}

std::optional<Counts> minusColor(Counts c) {
    if (c.colors < kMinColors + 1) return std::nullopt;
    return Counts{c.size, c.colors - 1};
}

engine::Json levelRecord(int width, int height, const std::vector<Path>& paths) {
    engine::Json pairs = engine::Json::array();
    for (const Path& path : paths) {
        if (path.empty()) continue;
        dotArr pair;
        for (brellows::levels::Cell cell : path) pair.v.append(dotPosition{cell.x, cell.y}.SaveToJSON());
        pairs.append(pair.SaveToJSON());
    }
    dotLevel level;
    level.l = pairs;
    level.r = width;
    level.c = height;
    return level.SaveToJSON();
}

std::optional<int> cellAt(engine::Vec2 world, engine::Vec2 board, float frameWidth, float frameHeight, int columns,
                          int rows) {
    if (!(frameWidth > 0) || !(frameHeight > 0) || columns <= 0 || rows <= 0) return std::nullopt;
    // Floor, not a plain cast, keeps points just left of the board out: -0.5 becomes -1, where a
    // cast would give column 0. With the board at -3, 6 wide and 6 columns, x = -0.5 gives 2.
    const float fx = std::floor((world.x - board.x) / frameWidth * float(columns));
    const float fy = std::floor((world.y - board.y) / frameHeight * float(rows));
    if (!(fx >= 0 && fx < float(columns) && fy >= 0 && fy < float(rows))) return std::nullopt;
    return int(fx) + columns * int(fy);
}

DragStep dragStep(int cellColor, bool hasLast, bool isLast, float distance, float cellWidth) {
    if (cellColor != -1) return DragStep::Ignore;
    if (!hasLast) return DragStep::Start;
    // With cells 1 wide, a diagonal neighbour is about 1.41 away and a skipped cell 2, so neither
    // extends the chain.
    if (isLast || !(std::fabs(distance - cellWidth) < kNeighbourTolerance)) return DragStep::Ignore;
    return DragStep::Extend;
}

}  // namespace EditorRules
