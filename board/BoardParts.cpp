/*
 * Small lookups and updates on a built board: a named child that must exist, a cell's place along
 * a path, and the colour-blind mark of a path cell, which is switched, shaped and coloured from
 * the shared BoardParts table.
 */
#include "board/BoardParts.h"

#include "board/PathLook.h"
#include "engine/Components.h"
#include "engine/Errors.h"

#include <algorithm>

#include <string>

engine::Object& requireNamedChild(const engine::Object& o, std::string_view name) {
    if (engine::Object* c = o.child(name)) return *c;
    throw engine::Missing("object '" + o.name() + "' has no child '" + std::string(name) + "'");
}

int32_t pathIndex(const std::vector<int32_t>& path, int32_t cell) {
    auto it = std::find(path.begin(), path.end(), cell);
    return it == path.end() ? -1 : int32_t(it - path.begin());
}

void showPathMark(BoardParts& board, int32_t cell, int32_t colorId, int32_t index) {
    CellParts* p = board.at(cell);
    engine::Object* mark = p ? p->mark.get() : nullptr;
    // A cell off the board or without a mark is left alone.
    if (!mark) return;
    // A dot's cell shows the dot's own mark.
    const bool on = board.aid && colorId > 0 && look::marksStep(index) && !p->dot.get();
    mark->setActive(on);
    if (!on) return;
    auto& sr = mark->require<engine::SpriteRenderer>();
    const size_t shape = size_t(look::markShape(colorId));
    // A shape past the end of markSprites keeps the sprite it had.
    if (shape < board.markSprites.size()) sr.sprite = board.markSprites[shape];
    sr.color = look::inkOn(look::colorLook(colorId).fill);
}
