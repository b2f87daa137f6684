#include "editor/RandomColorGenerator.h"

#include "engine/Engine.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

// Uniform in 0..1 with both ends included.
float closedUnit(engine::Random& random) {
    constexpr int kSteps = 1 << 24;
    return float(random.range(0, kSteps)) / float(kSteps);
}

}  // namespace

engine::Color RandomColorGenerator::GetNextPseudoRandomColor(engine::Color current) {
    return GetNextPseudoRandomColor(current, engine::Engine::current().random());
}

engine::Color RandomColorGenerator::GetNextPseudoRandomColor(engine::Color /*current*/, engine::Random& random) {
    engine::Color c{closedUnit(random), closedUnit(random), closedUnit(random), 1};
    // A generator of its own for the channel, seeded from the run's random
    // source: a new choice every run, and exact in scripted runs.
    std::mt19937 pick(uint32_t(random.range(0, std::numeric_limits<int>::max())));
    float& channel = std::uniform_int_distribution<int>(0, 1)(pick) == 0 ? c.r : c.g;
    channel = channel + 0.5f - std::floor(channel + 0.5f);
    return c;
}
