/*
 * Two methods chain through tween completion: scaleUp() ends by calling scaleDown(), which ends by
 * calling scaleUp(), both working from the scale saved in started().
 */
#include "menus/TextScaleUpDown.h"

void TextScaleUpDown::started() {
    initialScale = object().localScale;
    scaleUp();
}

void TextScaleUpDown::destroyed() { engine().tweens().kill(object()); }

void TextScaleUpDown::scaleUp() {
    // Grown from the saved scale, not the current one, so repeats never compound: 1 goes to 1.05,
    // not on to 1.1025.
    const engine::Vec3 grown{initialScale.x * SCALE_FACTOR, initialScale.y * SCALE_FACTOR, initialScale.z * SCALE_FACTOR};
    engine::ComponentRef<TextScaleUpDown> self = this;
    engine()
        .tweens()
        .scale(object(), grown, SCALE_DURATION)
        .setEase(engine::Ease::Linear)
        .onComplete([self] {
            if (TextScaleUpDown* t = self.get()) t->scaleDown();
        });
}

void TextScaleUpDown::scaleDown() {
    engine::ComponentRef<TextScaleUpDown> self = this;
    engine()
        .tweens()
        .scale(object(), initialScale, SCALE_DURATION)
        .setEase(engine::Ease::Linear)
        .onComplete([self] {
            if (TextScaleUpDown* t = self.get()) t->scaleUp();
        });
}
