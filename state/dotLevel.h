#pragma once
// A whole level as the editor writes it: board size and the pairs.
#include "engine/Json.h"

#include <cstdint>

struct dotLevel {
    engine::Json l = engine::Json::array();  // the pair objects
    int32_t r = 0;                            // board side
    int32_t c = 0;                            // grid rows, the same as r

    // {"r": r, "c": c, "l": l} in that key order; l is the node itself.
    engine::Json SaveToJSON() const;
};
