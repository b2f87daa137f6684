#pragma once
// Draws the toggle on its object as a switch: the knob stands right on an
// accent track while the toggle is on, left on a dim track while it is off.
#include "engine/Engine.h"

class SwitchLook : public engine::Behaviour<SwitchLook> {
public:
    engine::Ref knob;               // slides by ±travel along x
    float travel = 40;
    engine::Color onColor = engine::Color::white(), offColor = engine::Color::white();

    void remap(const engine::CloneMap& m) override { m.fix(knob); }
    void frame() override;
};
