#pragma once
// The objects of one built board, per cell, as the builder made them: the
// cell components reach any cell's fill, dot and segments by cell index,
// without looking anything up by name or by child position.
#include "board/PathRules.h"
#include "engine/Assets.h"
#include "engine/Object.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

struct CellParts {
    engine::Ref cell;                     // "BG_x_y"
    engine::Ref fill;                     // its child "Fill"
    engine::Ref dot;                      // its child "dot", on the end cells of a pair
    engine::Ref burst;                    // the dot's child "Burst"
    engine::Ref mark;                     // the fill's child "Mark", the colour-blind aid's path mark
    std::array<engine::Ref, 4> segments;  // by PathRules::Direction: right, up, left, down
    double shrinkEnds = -1;               // engine time at which the fill's latest shrink ends
};

class BoardParts {
public:
    std::vector<CellParts> cells;  // in cell-index order
    std::vector<engine::Ref> dots; // every dot, two per pair
    PathEffects effects;           // reused by the hooks of the board's cells
    bool playing = false;          // `effects` is being filled or played
    // The colour-blind aid: dots show their marks, paths a mark every few
    // cells. The marks' pictures, by look::Shape.
    bool aid = false;
    std::vector<engine::SpritePtr> markSprites;
    // Where the cells lie in their container's space: the centre of cell
    // (0, 0) and the distance between neighbouring centres.
    engine::Vec2 origin{0, 0};
    float pitch = 0;

    CellParts* at(int32_t cell) {
        return cell >= 0 && size_t(cell) < cells.size() ? &cells[size_t(cell)] : nullptr;
    }
};

// Shows or hides the path mark of `cell`, held by colour `colorId` at
// `index` along its path (-1: not on a path); with the aid off, hides it.
void showPathMark(BoardParts& board, int32_t cell, int32_t colorId, int32_t index);
// The place of `cell` along `path`, or -1.
int32_t pathIndex(const std::vector<int32_t>& path, int32_t cell);

// Direct child `name` of `o`, or throws engine::Missing.
engine::Object& requireNamedChild(const engine::Object& o, std::string_view name);
