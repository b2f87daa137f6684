#pragma once
// Procedural sprites made at start-up, so scenes need no picture files for
// basic shapes. Asked for through the asset loader as "builtin/NAME":
//   square        100×100, sharp corners
//   roundedSquare 100×100, corner radius 24, drawn nine-sliced (the radius
//                 stays 24 units at any size, less only when it must fit)
//   circle        100×100 disc
//   ring          100×100 ring, 8 units thick
//   bar           132×32 capsule whose pivot is the centre of its left cap, so
//                 at scale 1 it runs from its origin to 100 units to the right
//   shadow        100×100 soft round shadow
//   gradient      4×256 vertical gradient, white at the top to 0.85 grey
#include "engine/Assets.h"

#include <string_view>

namespace engine {

// nullptr for an unknown name.
SpritePtr standardSprite(std::string_view name);

}  // namespace engine
