#pragma once
// The editor's palette step: a random colour with red or green shifted half
// way round, so that neighbouring swatches rarely look alike.
#include "engine/Math.h"

namespace engine {
class Random;
}

class RandomColorGenerator {
public:
    // Red, green and blue uniform in 0..1 (both ends) from the engine's
    // random source, alpha 1; then red or green, chosen by a generator made
    // for this call, moves to frac(c + 0.5). `current` has no influence on
    // the result.
    static engine::Color GetNextPseudoRandomColor(engine::Color current);
    // The same with the engine's random source given.
    static engine::Color GetNextPseudoRandomColor(engine::Color current, engine::Random& random);
};
