/*
 * Carries one stroke from press to release, with the colour grid, the selected colour and the
 * stored paths shared through the level editor. The press empties the selected colour's cells and
 * resets the chain; each drag sample then finds the cell under the pointer, asks the drag rule
 * whether it joins, and updates fill, grid and chain together. The release stores the chain and
 * exports. The references taken at start must exist before any pointer hook runs.
 */
#include "editor/DragInEditor.h"

#include "editor/EditorNames.h"
#include "editor/LevelEditor.h"

#include <string>

using engine::Object;

namespace {

engine::SpriteRenderer& fillOf(const Object& cell) {
    Object* fill = cell.child(EditorNames::CELL_FILL);
    if (!fill) throw engine::Missing("cell '" + cell.name() + "' has no '" + EditorNames::CELL_FILL + "'");
    return fill->require<engine::SpriteRenderer>();
}

// Cell `index` of the editor's grid, or nullptr.
Object* cellObject(const engine::Engine& e, const Object* container, int index) {
    // The name is looked up through the engine, so the parent test rejects a cell of that name
    // under another container.
    Object* cell = e.find(EditorNames::CELL_PREFIX + std::to_string(index));
    return cell && cell->parent() == container ? cell : nullptr;
}

}  // namespace

void DragInEditor::started() {
    engine::Engine& e = engine();
    txtSize = e.require(EditorNames::BOARD_SIZE_LABEL).require<engine::Text>();
    chessBoard = e.require(EditorNames::BOARD).require<engine::SpriteRenderer>();
    levelEditor = e.require(EditorNames::CANVAS).require<LevelEditor>();
}

void DragInEditor::entered() {
    int32_t n = 0;
    // One label gives both dimensions, so the board is square; text that isn't a number throws
    // before either is changed.
    if (!engine::parseDecimal(txtSize->text, n)) throw engine::BadData("board size '" + txtSize->text + "'");
    levelEditor->gridSizeX = n;
    levelEditor->gridSizeY = n;
}

void DragInEditor::pressed() {
    engine::Engine& e = engine();
    // 1, 2.
    container = e.require(EditorNames::CELL_PARENT);
    cam = e.require(EditorNames::CAMERA).require<engine::Camera>();
    // Its z is the depth that the drag needs to turn the pointer back into a world point.
    screenPoint = cam->worldToScreen(object().position());
    // 3.
    canDraw = true;
    // 4. The selected colour leaves the board.
    LevelEditor& ed = *levelEditor;
    ed.strokeBegan();
    for (size_t i = 0; i < ed.colorData.size(); ++i) {
        if (ed.colorData[i] != ed.cColor) continue;
        ed.colorData[i] = -1;
        if (Object* cell = cellObject(e, container.get(), int(i))) fillOf(*cell).color = engine::Color::white();
    }
    // 5.
    lastGrid = engine::Ref();
    cPath.clear();
}

void DragInEditor::dragged() {
    if (!canDraw) return;
    engine::Engine& e = engine();
    LevelEditor& ed = *levelEditor;
    const engine::Vec2 p = e.pointer().screen;
    const engine::Vec3 w = cam->screenToWorld({p.x, p.y, screenPoint.z});
    const engine::Vec3 b = chessBoard->object().position();
    const std::optional<int> at =
        EditorRules::cellAt(w.xy(), b.xy(), ed.frameWidth, ed.frameHeight, ed.gridSizeX, ed.gridSizeY);
    if (!at || size_t(*at) >= ed.colorData.size()) return;
    const int i = *at;
    Object* cell = cellObject(e, container.get(), i);
    if (!cell) return;
    if (ed.cColor < 0 || size_t(ed.cColor) >= ed.colors.size()) return;
    const engine::Color color = ed.colors[size_t(ed.cColor)];

    Object* last = lastGrid.get();
    // The 0 for a missing last cell is never compared: the rule returns Start before it looks at
    // the distance.
    const float distance = last ? (cell->position() - last->position()).xy().length() : 0;
    switch (EditorRules::dragStep(ed.colorData[size_t(i)], last != nullptr, cell == last, distance,
                                  ed.frameWidth / float(ed.gridSizeX))) {
        case EditorRules::DragStep::Ignore: return;
        case EditorRules::DragStep::Start: fillOf(*cell).color = {color.r, color.g, color.b, kEndAlpha}; break;
        case EditorRules::DragStep::Extend: fillOf(*cell).color = color; break;
    }
    // Marking the cell makes the rule ignore it from now on, so the chain can't cross itself or
    // enter another colour.
    ed.colorData[size_t(i)] = ed.cColor;
    lastGrid = *cell;
    // Undoes the row-by-row index: on a board 5 wide, cell 7 becomes column 2, row 1.
    cPath.push_back({i % ed.gridSizeX, i / ed.gridSizeX});
}

void DragInEditor::released() {
    canDraw = false;
    LevelEditor& ed = *levelEditor;
    if (ed.cColor < 0 || size_t(ed.cColor) >= ed.paths.size()) return;
    Object* last = lastGrid.get();
    // No last cell means the stroke coloured nothing after the press.
    if (!last) {
        // The press erased the colour; its path leaves the export too.
        EditorRules::Path& old = ed.paths[size_t(ed.cColor)];
        if (old.empty()) return;
        old.clear();
        ed.recordData(false);
        return;
    }
    engine::SpriteRenderer& fill = fillOf(*last);
    // Extended cells are drawn opaque because the end isn't known until now; the first cell got
    // this alpha when the stroke started.
    fill.color.a = kEndAlpha;
    ed.paths[size_t(ed.cColor)] = cPath;
    ed.recordData(false);
}
