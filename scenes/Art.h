#pragma once
// Procedural pictures of the scenes (made once, shared by every engine).
#include "engine/Assets.h"

namespace art {

// Vertical gradient from `top` to `bottom`; 100 × 100 units.
engine::SpritePtr gradient(unsigned topRgb, unsigned bottomRgb);
// Rounded rectangle filled with `fillRgb` and edged with `borderRgb`, with
// corner radius and border width in units: a small nine-sliced picture (its
// corners keep their size), to draw at the panel's size (SpriteRenderer::size).
engine::SpritePtr panel(float radius, float border, unsigned fillRgb, unsigned borderRgb);
// White rounded square whose own alpha is `alpha`: tinted, it draws a wash
// of the tint. 100 × 100 units.
engine::SpritePtr wash(float alpha, float radius);

// White line icons of the buttons, 100 × 100 units, to tint.
enum class Icon { Back, Retry, Hint, Settings, Shop, More, Star, Lock, Tick, Undo, Flame };
engine::SpritePtr icon(Icon kind);

// A white filled mark shape of the colour-blind aid (look::Shape as an int),
// 100 × 100 units, to tint.
engine::SpritePtr mark(int shape);

}  // namespace art
