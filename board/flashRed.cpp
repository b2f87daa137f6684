/*
 * Adds a signed alpha step to the sprite taken at start and negates it past either limit.
 */
#include "board/flashRed.h"

void flashRed::started() { sp = object().get<engine::SpriteRenderer>(); }

void flashRed::physicsStep() {
    if (!sp) throw engine::Missing("object '" + object().name() + "' has no sprite to flash");
    engine::Color c = sp->color;
    c.a += spd;
    sp->color = c;
    if (c.a <= 0.3f || c.a > 0.7f) spd = -spd;
}
