#pragma once
// How a colour id is drawn on the board: the cell face every path crosses,
// the line, the fill and the dot's ring, chosen so that each stands at least
// 3:1 (WCAG contrast) against what it lies on; and the colour-blind marks,
// a shape and the id per colour. Plain functions over colours: no engine.
#include "engine/Math.h"

#include <cstdint>

namespace look {

// The face of an empty cell.
inline constexpr unsigned kCell = 0x1C2242;
// The least contrast of a line, fill or ring against what it lies on.
inline constexpr double kMinContrast = 3.0;

// WCAG relative luminance of an sRGB colour (alpha ignored).
double luminance(engine::Color c);
// WCAG contrast ratio, 1 (same) to 21 (black on white).
double contrast(engine::Color a, engine::Color b);

struct ColorLook {
    engine::Color line;  // link segments and the dot: the palette colour
    engine::Color fill;  // the cells the path holds, opaque
    engine::Color ring;  // the dot's rim
    // A colour too dark for the board lies on a pale tint of itself: its fill
    // is the tint and its dot is ringed with it. Others fill with themselves
    // over the face.
    bool pale = false;
};

// The look of colour id 1..22 on the face `cell`; throws std::out_of_range
// for another id.
ColorLook colorLook(int32_t id, engine::Color cell = engine::Color::hex(kCell));

// Dark or light ink, whichever stands out more on `ground`.
engine::Color inkOn(engine::Color ground);

// --- colour-blind marks ---------------------------------------------------------

enum class Shape { Circle, Square, Diamond, Triangle, Hexagon, Plus };
inline constexpr int kShapeCount = 6;

// The shape of colour id 1..22 (with its number it marks the id alone).
Shape markShape(int32_t id);
// A path shows its mark on every third cell, counted along the path.
inline constexpr int32_t kMarkEvery = 3;
constexpr bool marksStep(int32_t index) { return index >= 0 && index % kMarkEvery == kMarkEvery - 1; }

}  // namespace look
