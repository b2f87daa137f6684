#pragma once
// On a level button: a press while its lock shows shakes the button from
// side to side and gives the warning haptic (the session itself ignores a
// locked level). Listens to the button on its object once it has started.
#include "engine/Engine.h"

#include <cstdint>

class LockShake : public engine::Behaviour<LockShake> {
public:
    static constexpr float kTime = 0.35f;
    static constexpr float kAmplitude = 14;  // logical units
    static constexpr int kSwings = 3;

    void started() override;
    // Shakes and buzzes when the lock shows and input is free.
    void onPress();
    bool shaking() const { return shaking_; }

private:
    bool shaking_ = false;
    float restX_ = 0;
    uint64_t run_ = 0;  // a newer shake outdates the tween of an older one
};
