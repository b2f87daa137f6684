#pragma once
// How far the screens slide between their places: the screen rectangle's
// width, or the window's when the window is wider (a phone turned on its
// side), so a screen waiting aside is never in view.
#include "engine/Engine.h"

#include <algorithm>

inline float slideDistance(const engine::Engine& e, float rectWidth) { return std::max(rectWidth, e.viewSize().x); }
