/*
 * Gives the built-in components their behaviour: picking boxes, control events, camera
 * conversions, sound, particles and body motion. Colliders, cameras, particle systems and bodies
 * put a raw pointer to themselves into an engine list in created() and take it out in destroyed(),
 * so those two calls must stay paired. Control handlers run through the engine's guarded(), over a
 * copy of the handler list. Sizes and offsets are in local units and become world values through
 * the object's transform.
 */
#include "engine/Components.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
template <class T>
void eraseFrom(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
}  // namespace

// Transforms all four corners and keeps the extremes, so a rotated sprite gets the upright box
// around it: a 10 by 10 square turned 45 degrees reports about 14.1 by 14.1.
std::array<Vec2, 2> SpriteRenderer::bounds() const {
    Vec2 s = drawSize();
    Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    Mat2D m = object().worldMatrix();
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 c : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}}) {
        Vec2 p = m.apply({(c.x - pivot.x) * s.x, (c.y - pivot.y) * s.y});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi};
}

std::array<Vec3, 4> Rect::localCorners() const {
    // The pivot is the local origin: size 100 by 40 with pivot 0.5, 0.5 runs from (-50, -20) to
    // (50, 20).
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y;
    return {Vec3{x0, y0, 0}, Vec3{x0, y1, 0}, Vec3{x1, y1, 0}, Vec3{x1, y0, 0}};
}

std::array<Vec3, 4> Rect::worldCorners() const {
    auto c = localCorners();
    Mat2D m = object().worldMatrix();
    for (auto& p : c) {
        Vec2 w = m.apply(p.xy());
        p = {w.x, w.y, 0};
    }
    return c;
}

// Looks the drawables up once per drawables version, which spares a component search on every
// pick. The raw pointers hold only while that version stands, so whatever adds or removes a
// drawable has to change it.
const BoxCollider::Sizing& BoxCollider::sizing() const {
    const Object& o = object();
    uint64_t now = o.engine().drawablesVersion();
    if (sizing_.at != now) {
        sizing_.sprite = o.get<SpriteRenderer>();
        sizing_.rect = o.get<Rect>();
        sizing_.text = o.get<Text>();
        sizing_.at = now;
    }
    return sizing_;
}

Vec2 BoxCollider::effectiveSize() const {
    // One non-zero axis is enough to count as an own size: {50, 0} is used as it is, with no
    // height. Otherwise the sprite comes first, then the rect, then the text box.
    if (size.x != 0 || size.y != 0) return size;
    const Sizing& s = sizing();
    if (s.sprite) return s.sprite->drawSize();
    if (s.rect) return s.rect->size;
    if (s.text) return s.text->box;
    return {0, 0};
}

// A box of its own size is centred; one sized by the drawable takes its pivot.
Vec2 BoxCollider::boxPivot() const {
    if (size.x == 0 && size.y == 0) {
        const Sizing& s = sizing();
        if (s.sprite && s.sprite->sprite) return s.sprite->sprite->pivot;
        if (s.rect) return s.rect->pivot;
    }
    return {0.5f, 0.5f};
}

bool BoxCollider::contains(Vec2 world) const {
    const Object* parent = object().parent();
    // An object without a parent has its local transform directly in world space, so the point
    // needs no conversion.
    return containsInParent(parent ? parent->worldMatrix().inverse().apply(world) : world);
}

bool BoxCollider::containsInParent(Vec2 pp) const {
    const Object& o = object();
    Vec2 p;
    if (o.localRotation == 0) {
        // Common case: no rotation, so the inverse is a shift and a division.
        if (o.localScale.x == 0 || o.localScale.y == 0) return false;
        // With the object at x 100 and scale 2, a parent point at x 130 becomes local x 15. A zero
        // scale was turned away above, as it would divide by zero.
        p = {(pp.x - o.localPosition.x) / o.localScale.x, (pp.y - o.localPosition.y) / o.localScale.y};
    } else {
        p = o.localMatrix().inverse().apply(pp);
    }
    // Taken off after the inverse transform, so the offset is in local units and turns and scales
    // with the object.
    p = p - offset;
    Vec2 sz = effectiveSize();
    Vec2 pivot = boxPivot();
    float x0 = -pivot.x * sz.x, y0 = -pivot.y * sz.y;
    return p.x >= x0 && p.x <= x0 + sz.x && p.y >= y0 && p.y <= y0 + sz.y;
}

std::array<Vec2, 2> BoxCollider::localBox() const {
    Vec2 sz = effectiveSize();
    Vec2 pivot = boxPivot();
    Vec2 lo{offset.x - pivot.x * sz.x, offset.y - pivot.y * sz.y};
    return {lo, lo + sz};
}

void BoxCollider::created() { engine().colliders.push_back(this); }
void BoxCollider::destroyed() { eraseFrom(engine().colliders, this); }

// Does not look at interactable; the caller has to check it. Each handler is guarded separately,
// so a failure caught in one leaves the rest to run.
void Button::click() {
    Object& o = object();
    auto handlers = onClick;  // a handler may change the list
    for (auto& h : handlers) o.engine().guarded("button '" + o.name() + "'", [&] { h(o); });
}

void Toggle::set(bool on, bool notify) {
    if (isOn == on) return;
    // Stored before the handlers run, so one that sets the same value again returns at once
    // instead of looping.
    isOn = on;
    if (!notify) return;
    auto handlers = onValueChanged;
    for (auto& h : handlers) object().engine().guarded("toggle '" + object().name() + "'", [&] { h(on); });
}

void InputField::setText(std::string t, bool notify) {
    if (text == t) return;
    text = std::move(t);
    if (!notify) return;
    auto handlers = onChanged;
    // Handlers receive the live field, not a copy: if one calls setText(), the ones after it see
    // the newer text.
    for (auto& h : handlers) object().engine().guarded("input field '" + object().name() + "'", [&] { h(text); });
}

void Camera::created() {
    engine().cameras.push_back(this);
    // followScreen must be set before creation to act here; set later, it waits for the next
    // resize. A screen 1920 high gives 960.
    if (followScreen) orthographicSize = engine().screenHeight() / 2;
}
void Camera::destroyed() { eraseFrom(engine().cameras, this); }
void Camera::screenResized() {
    if (followScreen) orthographicSize = engine().screenHeight() / 2;
}

void Rect::screenResized() {
    if (fillScreen) size = engine().screenSize();
}

void ScreenLayout::run() {
    if (apply) apply(engine());
}

float Camera::unitsPerScreenUnit() const {
    float h = object().engine().screenHeight();
    // Height 1920 with orthographicSize 480 gives 0.5 world units per screen unit. A screen
    // without height yields 1 rather than a division by zero.
    return h > 0 ? 2 * orthographicSize / h : 1;
}

// The screen's centre maps to the camera's position, and s.z counts from the camera's z. The
// camera's rotation plays no part.
Vec3 Camera::screenToWorld(Vec3 s) const {
    Vec2 scr = object().engine().screenSize();
    float k = unitsPerScreenUnit();
    Vec3 c = object().position();
    return {c.x + (s.x - scr.x * 0.5f) * k, c.y + (s.y - scr.y * 0.5f) * k, c.z + s.z};
}

// The inverse of screenToWorld(). It divides by the scale, so orthographicSize must not be zero.
Vec3 Camera::worldToScreen(Vec3 w) const {
    Vec2 scr = object().engine().screenSize();
    float k = unitsPerScreenUnit();
    Vec3 c = object().position();
    return {(w.x - c.x) / k + scr.x * 0.5f, (w.y - c.y) / k + scr.y * 0.5f, w.z - c.z};
}

void AudioSource::play() {
    AudioDevice* dev = object().engine().platform().audio;
    if (!dev || !clip) return;
    // Stopping the earlier voice keeps a source to one sound at a time; voice_ 0 stands for none.
    if (voice_) dev->stop(voice_);
    voice_ = dev->play({clip, loop, volume});
}

void AudioSource::stop() {
    AudioDevice* dev = object().engine().platform().audio;
    if (dev && voice_) dev->stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    AudioDevice* dev = object().engine().platform().audio;
    return dev && voice_ && dev->isPlaying(voice_);
}

void AudioSource::setVolume(float v) {
    // Stored even when nothing sounds, so the next play() starts at this volume.
    volume = v;
    AudioDevice* dev = object().engine().platform().audio;
    if (dev && voice_) dev->setVolume(voice_, v);
}

void AudioSource::created() {
    if (playOnAwake) play();
}
void AudioSource::destroyed() { stop(); }

void ParticleSystem::play(bool withChildren) {
    Engine& e = object().engine();
    ++playCount;
    Vec2 origin = object().position().xy();
    Vec2 scale = object().lossyScale();
    // Speed and size follow the larger axis scale, sign ignored; a scale of zero counts as 1.
    float k = std::max(std::fabs(scale.x), std::fabs(scale.y));
    if (k == 0) k = 1;
    Random* rnd = e.platform().random;
    // Without a random source each draw is 0.5, so a burst's particles all leave along direction
    // at one speed.
    auto rand01 = [&] { return rnd ? rnd->value() : 0.5f; };
    // Growing to at least double keeps repeated bursts from reallocating each time: 48 held in a
    // capacity of 48 plus 6 more reserves 96, not 54.
    if (size_t need = particles.size() + size_t(std::max(0, burstCount)); particles.capacity() < need)
        particles.reserve(std::max(need, particles.capacity() * 2));
    for (int i = 0; i < burstCount; ++i) {
        Particle p;
        // Direction 90 with spread 60 gives angles from 60 to 120 degrees.
        float ang = (direction + (rand01() - 0.5f) * spread) * 3.14159265f / 180.0f;
        float speed = startSpeed * k * (1 - speedJitter * rand01());
        p.pos = origin;
        p.vel = {std::cos(ang) * speed, std::sin(ang) * speed};
        // Between 0.75 and 1.25 of the lifetime: 0.8 s becomes 0.6 to 1.0 s, so a burst does not
        // vanish all at once.
        p.life = lifetime * (0.75f + 0.5f * rand01());
        p.size = startSize * k * (0.7f + 0.6f * rand01());
        p.rotation = rand01() * 360;
        p.spin = confetti ? (rand01() - 0.5f) * 720 : 0;
        // The remainder covers a draw of exactly 1: with four colours the index 4 wraps to 0.
        if (confetti && !palette.empty())
            p.color = palette[size_t(rand01() * float(palette.size())) % palette.size()];
        else
            p.color = startColor;
        particles.push_back(p);
    }
    if (!withChildren) return;
    // The active systems below, depth first (as findAllInChildren lists them).
    struct Below {
        static void play(const Object& o) {
            // An inactive object ends the descent for its whole subtree, unless it is a template.
            if (!o.activeInHierarchy() && !o.isTemplate()) return;
            for (auto& c : o.components())
                if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) ps->play(false);
            // Passes false because this walk visits the children itself; true would start deeper
            // systems more than once.
            for (auto& ch : o.children()) play(*ch);
        }
    };
    for (auto& ch : object().children()) Below::play(*ch);
}

void ParticleSystem::stop() { particles.clear(); }

void ParticleSystem::simulate(float dt) {
    Vec2 scale = object().lossyScale();
    float k = std::max(std::fabs(scale.x), std::fabs(scale.y));
    if (k == 0) k = 1;
    for (auto& p : particles) {
        p.age += dt;
        p.vel.y -= gravity * k * dt;
        // Keeps 35% of the speed per second at any frame rate: two steps of 0.5 s multiply to the
        // same 0.35.
        if (confetti) p.vel = p.vel * std::pow(0.35f, dt);  // air drag
        p.pos = p.pos + p.vel * dt;
        p.rotation += p.spin * dt;
    }
    // Removal waits until the loop is done, as erasing inside it would invalidate the iteration.
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleSystem::created() { engine().particleSystems.push_back(this); }
void ParticleSystem::destroyed() { eraseFrom(engine().particleSystems, this); }

// An impulse changes the velocity at once: 10 on mass 2 adds 5. A force is summed until the next
// step(). A mass of zero or less acts as 1.
void Rigidbody2D::addForce(Vec2 f, ForceMode mode) {
    if (mode == ForceMode::Impulse)
        velocity = velocity + f * (mass > 0 ? 1 / mass : 1);
    else
        force_ = force_ + f;
}

void Rigidbody2D::step(float dt) {
    float inv = mass > 0 ? 1 / mass : 1;
    // Gravity is added as an acceleration, so the mass does not affect it, while the summed force
    // is divided by the mass.
    velocity = velocity + (force_ * inv + Vec2{0, -9.81f * gravityScale}) * dt;
    // Dividing by 1 + drag * dt slows the body without ever reversing it, however long the step:
    // drag 2 over 0.5 s halves the speed.
    if (drag > 0) velocity = velocity * (1 / (1 + drag * dt));
    // Forces last one step; a steady push has to be added again before each one.
    force_ = {0, 0};
    Vec3 p = object().position();
    object().setPosition({p.x + velocity.x * dt, p.y + velocity.y * dt, p.z});
}

void Rigidbody2D::created() { engine().bodies.push_back(this); }
void Rigidbody2D::destroyed() { eraseFrom(engine().bodies, this); }

}  // namespace engine
