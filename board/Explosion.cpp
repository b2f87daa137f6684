#include "board/Explosion.h"

#include <algorithm>

void Explosion::physicsStep() {
    const engine::Pointer& p = engine().pointer();
    if (!p.down || p.phase != engine::Pointer::Phase::Began) return;
    // Several physics steps may run in the touch's first frame; push once.
    if (pushedFrame_ == engine().frameCount()) return;
    engine::Camera* cam = engine().mainCamera();
    if (!cam) throw engine::Missing("no main camera");
    pushedFrame_ = engine().frameCount();
    engine::Vec3 at = cam->screenToWorld({p.screen.x, p.screen.y, 10});
    AddExplosionForce(object().require<engine::Rigidbody2D>(), Power * 100, at, Radius);
}

void Explosion::AddExplosionForce(engine::Rigidbody2D& body, float expForce, engine::Vec3 expPosition, float expRadius) {
    engine::Vec3 d = body.object().position() - expPosition;
    float len = d.length();
    // A radius of zero or less pushes nothing (and never divides by zero).
    if (!(expRadius > 0) || len <= 0) return;
    float f = std::max(0.0f, 1.0f - len / expRadius);
    if (f <= 0) return;
    body.addForce(engine::Vec2{d.x / len, d.y / len} * (expForce * f));
}
