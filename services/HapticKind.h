#pragma once
// Kinds of haptic feedback, passed unchanged to the haptics service as ints.
#include <cstdint>

enum class HapticKind : int32_t {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
    None = 9,
};
