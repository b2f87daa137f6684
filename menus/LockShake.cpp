/*
 * Turns a press on a locked level button into a fading sideways shake with a haptic. The listener
 * set at start leads to onPress, whose tween moves the object around its rest position; run_ tells
 * the callbacks of an older shake to do nothing.
 */
#include "menus/LockShake.h"

#include "services/GameManager.h"
#include "state/GameData.h"

#include <cmath>
#include <numbers>

void LockShake::started() {
    engine::ComponentRef<LockShake> self = this;
    object().require<engine::Button>().addListener([self](engine::Object&) {
        if (LockShake* s = self.get()) s->onPress();
    });
}

void LockShake::onPress() {
    const engine::Object* lock = object().child("lock");
    if (!lock || !lock->activeSelf() || GameData::getInstance().isLock) return;
    GameManager::getInstance().makeVibrationFeedback(HapticKind::Warning);
    // Taken only at rest: a press during a shake would otherwise record a displaced position as
    // the new rest.
    if (!shaking_) restX_ = object().localPosition.x;
    shaking_ = true;
    const uint64_t run = ++run_;
    engine::ComponentRef<LockShake> self = this;
    auto at = [self, run](float t) {
        LockShake* s = self.get();
        if (!s || s->run_ != run) return;
        // Three sine swings fading to zero: at t = 1/12 the sine is 1, so the offset is 14 ×
        // 11/12, about 12.8.
        const float swing = std::sin(t * float(kSwings) * 2 * std::numbers::pi_v<float>) * (1 - t);
        s->object().localPosition.x = s->restX_ + kAmplitude * swing;
    };
    engine()
        .tweens()
        .value(&object(), 0, 1, kTime, at)
        .setEase(engine::Ease::Linear)
        .onComplete([self, run] {
            LockShake* s = self.get();
            if (!s || s->run_ != run) return;
            s->object().localPosition.x = s->restX_;
            s->shaking_ = false;
        });
}
