#pragma once
// How far the screens slide between their places: the screen rectangle's
// width, or the window's when the window is wider (a phone turned on its
// side), so a screen waiting aside is never in view.
//
// A screen plays the session's slides on its own root: a place is a whole
// number of slide distances from the view.
#include "engine/Engine.h"
#include "session/Session.h"

#include <algorithm>

inline float slideDistance(const engine::Engine& e, float rectWidth) { return std::max(rectWidth, e.viewSize().x); }

// Plays a PlaceScreen or MoveScreen effect on `root` (a root coming into view
// has its scene's top object activated first); false for any other effect.
inline bool playSlide(engine::Engine& e, engine::Object* root, const session::Effect& fx, float moveX,
                      engine::Ease ease) {
    using K = session::Effect::Kind;
    if (fx.kind != K::PlaceScreen && fx.kind != K::MoveScreen) return false;
    if (!root) throw engine::Missing("no screen root to slide");
    const engine::Vec3 to{float(fx.place) * moveX, root->localPosition.y, 0};
    if (fx.kind == K::PlaceScreen) {
        root->localPosition = to;
        return true;
    }
    if (fx.place == session::Place::InView) {
        engine::Object* top = root;
        while (top->parent()) top = top->parent();
        top->setActive(true);
    }
    e.tweens().localMove(*root, to, fx.seconds).setEase(ease);
    return true;
}
