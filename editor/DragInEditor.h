#pragma once
// One stroke on the editor's grid, on every editor cell: the press erases
// the selected colour, the drag colours a chain of orthogonally adjacent
// empty cells under the pointer (wherever on the board it is), and the
// release stores the chain as the colour's path and has the editor export
// the level. The chain's two ends are drawn half-transparent.
#include "editor/EditorRules.h"
#include "engine/Engine.h"

class LevelEditor;

class DragInEditor : public engine::Behaviour<DragInEditor> {
public:
    engine::ComponentRef<engine::Text> txtSize;
    engine::ComponentRef<LevelEditor> levelEditor;
    engine::ComponentRef<engine::SpriteRenderer> chessBoard;
    engine::Ref container;
    engine::ComponentRef<engine::Camera> cam;
    engine::Vec3 screenPoint{0, 0, 0};
    bool canDraw = false;
    engine::Ref lastGrid;
    EditorRules::Path cPath;

    void started() override;
    void entered() override;
    void pressed() override;
    void dragged() override;
    void released() override;

    // Alpha of a drawn path's two end cells.
    static constexpr float kEndAlpha = 0.5f;
};
