#pragma once
// Makes its object pulse without end: it grows by 5 % and shrinks back to
// the scale it started with, 0.75 s each way, one tween at a time.
#include "engine/Engine.h"

class TextScaleUpDown : public engine::Behaviour<TextScaleUpDown> {
public:
    static constexpr float SCALE_FACTOR = 1.05f;
    static constexpr float SCALE_DURATION = 0.75f;

    engine::Vec3 initialScale{1, 1, 1};  // the shrunk end of the pulse

    void started() override;
    void destroyed() override;
    void scaleUp();
    void scaleDown();
};
