#pragma once
// A 2D body pushed away from where a touch begins.
#include "engine/Engine.h"

class Explosion : public engine::Behaviour<Explosion> {
public:
    float Power = 1;   // force applied is Power * 100
    float Radius = 1;  // distance at which the push falls to zero

    void physicsStep() override;

    // Adds a continuous force pointing from expPosition to the body, falling
    // linearly from expForce at the centre to 0 at expRadius.
    static void AddExplosionForce(engine::Rigidbody2D& body, float expForce, engine::Vec3 expPosition, float expRadius);

private:
    unsigned long long pushedFrame_ = ~0ull;  // frame of the touch already answered
};
