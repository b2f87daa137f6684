#pragma once
// One pair of a level: its solution path as an array of cell objects.
#include "engine/Json.h"

struct dotArr {
    engine::Json v = engine::Json::array();

    // {"v": v}; the array node itself goes in, not a copy.
    engine::Json SaveToJSON() const;
};
