#pragma once
// Pulses the opacity of the object's sprite between about 0.3 and 0.7.
#include "engine/Engine.h"

class flashRed : public engine::Behaviour<flashRed> {
public:
    engine::SpriteRenderer* sp = nullptr;  // taken at started
    float spd = -0.01f;                    // alpha change per physics step

    flashRed() = default;
    flashRed(const flashRed& o) : Behaviour(o), spd(o.spd) {}

    void started() override;
    void physicsStep() override;
};
