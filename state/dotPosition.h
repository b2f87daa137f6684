#pragma once
// One cell of a level's solution path, as the editor writes it.
#include "engine/Json.h"

#include <cstdint>

struct dotPosition {
    int32_t x = 0;
    int32_t y = 0;

    // {"x": x, "y": y}, both numbers.
    engine::Json SaveToJSON() const;
};
