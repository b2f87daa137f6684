/*
 * Tweens come from a pool, wait out their delay, then write interpolated values into objects,
 * renderers or setters. The starting methods take a slot through add and fill in its end values;
 * update then advances each live tween, calls begin once to capture the start, and apply on every
 * step. Stopping a tween only sets done_, and the sweep at the end of update returns its slot to
 * free_. Ids held beside the raw pointers tell update when a target is gone, so the pointers are
 * used only after that check.
 */
#include "engine/Tween.h"

#include "engine/Components.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Time is clamped but the result is not: the back eases leave 0..1. At t = 0.5 OutBack gives about
// 1.088 and InBack about -0.088, so setters and colours must bear values outside their two ends.
float evaluate(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f;
    constexpr float c3 = c1 + 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::InQuad: return t * t;
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::Default:
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    }
    return t;
}

// Earlier chunks never move, so pointers and references to their tweens stay valid as the pool
// grows.
void Tweens::grow(size_t n) {
    pool_.push_back(std::make_unique<Tween[]>(n));
    pooled_ += n;
    free_.reserve(pooled_);
    tweens_.reserve(pooled_);
    Tween* chunk = pool_.back().get();
    // Pushed last to first, so that add, which pops from the back, hands out the chunk in address
    // order.
    for (size_t i = n; i-- > 0;) free_.push_back(&chunk[i]);
    // Every pooled tween may run on an object of its own in one update.
    lastScale_.reserve(pooled_);
    newest_.reserve(pooled_);
}

void Tweens::reserve(size_t n) {
    if (n > pooled_) grow(n - pooled_);
}

// Relies on free slots being in their default state: update and clear reset a tween before putting
// it back, so only the fields that differ are set here. A negative duration becomes 0, which ends
// the tween on its first step.
Tween& Tweens::add(Object* target, float duration, Tween::Kind kind) {
    // Doubles the pool after the first chunk: 16, 32, 64 and so on.
    if (free_.empty()) grow(std::max<size_t>(16, pooled_));
    Tween* t = free_.back();
    free_.pop_back();
    t->target_ = Ref(target);
    t->object_ = target;
    t->kind_ = kind;
    t->duration_ = std::max(0.0f, duration);
    tweens_.push_back(t);
    if (target) newest_.set(target->id(), t);
    return *t;
}

void Tween::begin() {
    Object* o = object_;
    switch (kind_) {
        case Kind::Move: {
            Vec3 p = o->position();
            from_[0] = p.x, from_[1] = p.y, from_[2] = p.z;
            break;
        }
        case Kind::LocalMove: from_[0] = o->localPosition.x, from_[1] = o->localPosition.y, from_[2] = o->localPosition.z; break;
        case Kind::MoveX: from_[0] = o->position().x; break;
        case Kind::LocalMoveX: from_[0] = o->localPosition.x; break;
        case Kind::LocalMoveY: from_[0] = o->localPosition.y; break;
        case Kind::Scale: from_[0] = o->localScale.x, from_[1] = o->localScale.y, from_[2] = o->localScale.z; break;
        case Kind::Colour: {
            Color c = renderer_->color;
            from_[0] = c.r, from_[1] = c.g, from_[2] = c.b, from_[3] = c.a;
            break;
        }
        case Kind::Value: break;  // its start is given
    }
}

void Tween::apply(float k) {
    auto at = [&](int i) { return from_[i] + (to_[i] - from_[i]) * k; };
    // Vec3::lerp's own arithmetic, so a finished tween lands on its end exactly.
    auto lerp3 = [&] { return Vec3::lerp({from_[0], from_[1], from_[2]}, {to_[0], to_[1], to_[2]}, k); };
    Object* o = object_;
    switch (kind_) {
        case Kind::Move: o->setPosition(lerp3()); break;
        case Kind::LocalMove: o->localPosition = lerp3(); break;
        case Kind::MoveX: {
            // Reads the position afresh on every step, so changes that others make to y and z are
            // kept.
            Vec3 w = o->position();
            w.x = at(0);
            o->setPosition(w);
            break;
        }
        case Kind::LocalMoveX: o->localPosition.x = at(0); break;
        case Kind::LocalMoveY: o->localPosition.y = at(0); break;
        case Kind::Scale: o->localScale = lerp3(); break;
        case Kind::Colour:
            renderer_->color = Color::lerp({from_[0], from_[1], from_[2], from_[3]}, {to_[0], to_[1], to_[2], to_[3]}, k);
            break;
        case Kind::Value:
            if (set_) set_(at(0));
            break;
    }
}

Tween& Tweens::move(Object& o, Vec3 to, float duration) {
    Tween& t = add(&o, duration, Tween::Kind::Move);
    t.to_[0] = to.x, t.to_[1] = to.y, t.to_[2] = to.z;
    return t;
}

Tween& Tweens::localMove(Object& o, Vec3 to, float duration) {
    Tween& t = add(&o, duration, Tween::Kind::LocalMove);
    t.to_[0] = to.x, t.to_[1] = to.y, t.to_[2] = to.z;
    return t;
}

Tween& Tweens::moveX(Object& o, float x, float duration) {
    Tween& t = add(&o, duration, Tween::Kind::MoveX);
    t.to_[0] = x;
    return t;
}

Tween& Tweens::localMoveX(Object& o, float x, float duration) {
    Tween& t = add(&o, duration, Tween::Kind::LocalMoveX);
    t.to_[0] = x;
    return t;
}

Tween& Tweens::localMoveY(Object& o, float y, float duration) {
    Tween& t = add(&o, duration, Tween::Kind::LocalMoveY);
    t.to_[0] = y;
    return t;
}

Tween& Tweens::scale(Object& o, Vec3 to, float duration) {
    Tween& t = add(&o, duration, Tween::Kind::Scale);
    t.to_[0] = to.x, t.to_[1] = to.y, t.to_[2] = to.z;
    return t;
}

Tween* Tweens::repeatScale(Object& o, Vec3 to, float duration, Ease ease) {
    Tween* t = newest_.find(o.id());
    // A tween that has begun has already captured its start and cannot stand for another one. The
    // remaining tests make sure that a separate tween would have behaved exactly alike.
    if (!t || t->done_ || t->begun_ || t->kind_ != Tween::Kind::Scale || t->object_ != &o || t->complete_ ||
        t->delay_ != 0 || t->elapsed_ != 0 || t->ease_ != ease || t->duration_ != std::max(0.0f, duration) ||
        t->to_[0] != to.x || t->to_[1] != to.y || t->to_[2] != to.z)
        return nullptr;
    ++t->starts_;
    return t;
}

Tween& Tweens::color(Renderer& r, Color to, float duration) {
    Tween& t = add(&r.object(), duration, Tween::Kind::Colour);
    // The object can outlive its renderer, so update checks the component's own id as well as the
    // target.
    t.componentId_ = r.componentId();
    t.renderer_ = &r;
    t.to_[0] = to.r, t.to_[1] = to.g, t.to_[2] = to.b, t.to_[3] = to.a;
    return t;
}

Tween& Tweens::value(Object* target, float from, float to, float duration, std::function<void(float)> set) {
    Tween& t = add(target, duration, Tween::Kind::Value);
    t.from_[0] = from;
    t.to_[0] = to;
    t.set_ = std::move(set);
    return t;
}

// Drops every tween without running callbacks or moving anything to its end. The chunks stay in
// the pool for reuse.
void Tweens::clear() {
    for (Tween* t : tweens_) {
        *t = Tween();
        free_.push_back(t);
    }
    tweens_.clear();
    newest_.reset();
}

int Tweens::kill(Object& o, bool complete) {
    int n = 0;
    std::vector<std::function<void()>> callbacks;
    for (auto& t : tweens_) {
        if (t->done_ || t->target_.id() != o.id()) continue;
        // Only marked here, not removed: kill may be called from a setter or callback while update
        // is walking tweens_.
        t->done_ = true;
        // A merged scale tween counts once for each start it stands for, as in running and
        // runningOn.
        n += int(t->starts_);
        if (complete) {
            // A tween still in its delay has no start value yet, and apply interpolates from it.
            if (!t->begun_) t->begin();
            t->apply(evaluate(t->ease_, 1));
            // Callbacks are set aside until the loop is over, since one that starts a tween would
            // add to tweens_ during the walk.
            if (t->complete_) callbacks.push_back(std::move(t->complete_));
        }
    }
    Engine* e = Engine::currentOrNull();
    for (auto& f : callbacks) {
        if (e)
            e->guarded("tween callback", f);
        else
            f();
    }
    return n;
}

size_t Tweens::running() const {
    size_t n = 0;
    for (const Tween* t : tweens_) n += t->done_ ? 0 : t->starts_;
    return n;
}

bool Tweens::moving() const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [](const auto& t) { return !t->done_ && t->elapsed_ + 1e-6f >= t->delay_; });
}

double Tweens::nextStart() const {
    double soonest = std::numeric_limits<double>::infinity();
    // With a delay of 0.5 and 0.2 elapsed this gives 0.3. The tolerance matches the one in update,
    // so a tween counts as waiting or moving by the same test there.
    for (const auto& t : tweens_)
        if (!t->done_ && t->elapsed_ + 1e-6f < t->delay_) soonest = std::min(soonest, double(t->delay_ - t->elapsed_));
    return soonest;
}

size_t Tweens::runningOn(const Object& o) const {
    size_t n = 0;
    for (const Tween* t : tweens_) n += !t->done_ && t->target_.id() == o.id() ? t->starts_ : 0;
    return n;
}

// Called just after the later tween's step, when it has already captured what the earlier one
// wrote; dropping the earlier one before that would change its start.
void Tweens::supersede(Tween& later, bool finished) {
    const uint64_t id = later.target_.id();
    if (id == 0) return;
    Tween* earlier = lastScale_.find(id);
    lastScale_.set(id, &later);
    // Stamped before the early return, so that the next scale tween on this object can tell
    // whether anything has read the scale since.
    later.readers_ = readers_;
    // Nothing between the two may have read the earlier one's value.
    if (!earlier || earlier->done_ || earlier->complete_ || earlier->readers_ != readers_ || finished) return;
    // The earlier one must end no later than the later one: in the same
    // update when both move alike, else clearly before.
    const float leftEarlier = earlier->delay_ + earlier->duration_ - earlier->elapsed_;
    const float leftLater = later.delay_ + later.duration_ - later.elapsed_;
    const bool alike = earlier->elapsed_ == later.elapsed_ && earlier->delay_ == later.delay_ &&
                       earlier->duration_ == later.duration_;
    if (alike || leftEarlier + 1e-4f < leftLater) earlier->done_ = true;
}

bool Tweens::update(float dt) {
    Engine* e = Engine::currentOrNull();
    bool moved = false;
    // The count is fixed before the loop, so tweens started by callbacks wait for the next update.
    // Indexing also survives tweens_ growing meanwhile.
    size_t n = tweens_.size();
    lastScale_.reset();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i];
        if (t->done_) continue;
        bool targetGone = t->target_.id() != 0 && !t->target_.get();
        if (!targetGone && t->componentId_ && e && !e->component(t->componentId_)) targetGone = true;
        if (targetGone) {
            t->done_ = true;
            continue;
        }
        t->elapsed_ += dt;
        if (t->elapsed_ + 1e-6f < t->delay_) continue;
        if (!t->begun_) {
            t->begun_ = true;
            t->begin();
        }
        moved = true;
        // Elapsed time includes the delay. With delay 0.5, duration 0.2 and 0.6 elapsed, run is
        // 0.1 and k is 0.5, which OutQuad eases to 0.75.
        float run = t->elapsed_ - t->delay_;
        // Testing for a zero duration first keeps the division below from being reached with it.
        bool finished = t->duration_ <= 0 || run + 1e-6f >= t->duration_;
        float k = finished ? 1.0f : run / t->duration_;
        auto step = [&] {
            float eased = evaluate(t->ease_, k);
            // The earlier of alike starts each began where the one before
            // left the target; the last one moves on from there.
            for (; t->starts_ > 1; --t->starts_) {
                t->apply(eased);
                const Vec3& s = t->object_->localScale;
                t->from_[0] = s.x, t->from_[1] = s.y, t->from_[2] = s.z;
            }
            t->apply(eased);
        };
        if (e)
            e->guarded("tween", step);
        else
            step();
        // World moves depend on other transforms and a setter can run any code, so a scale written
        // before this step may have been seen and its tween must not be dropped.
        if (t->kind_ == Tween::Kind::Move || t->kind_ == Tween::Kind::MoveX || t->kind_ == Tween::Kind::Value)
            ++readers_;
        if (t->kind_ == Tween::Kind::Scale) supersede(*t, finished);
        if (finished) {
            // Marked before the callback runs, so a kill from inside it neither counts this tween
            // nor completes it again.
            t->done_ = true;
            if (t->complete_) {
                ++readers_;
                auto cb = std::move(t->complete_);
                if (e)
                    e->guarded("tween callback", cb);
                else
                    cb();
            }
        }
    }
    // Swept only after the loop, as removal shifts the indices. The order of the remaining tweens
    // is kept, and with it which of two tweens on one object writes last.
    std::erase_if(tweens_, [this](Tween* t) {
        if (!t->done_) return false;
        // The entry goes only if it still names this tween, since a newer one may have replaced
        // it. Left behind, it would point at a slot that is about to be reused.
        if (uint64_t id = t->target_.id(); id && newest_.find(id) == t) newest_.erase(id);
        *t = Tween();  // lets go of its setter and callback
        free_.push_back(t);
        return true;
    });
    return moved;
}

}  // namespace engine
