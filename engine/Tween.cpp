#include "engine/Tween.h"

#include "engine/Components.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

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

Tween& Tweens::add(Object* target, float duration) {
    auto t = std::make_unique<Tween>();
    t->target_ = Ref(target);
    t->duration_ = std::max(0.0f, duration);
    tweens_.push_back(std::move(t));
    return *tweens_.back();
}

Tween& Tweens::move(Object& o, Vec3 to, float duration) {
    Tween& t = add(&o, duration);
    auto from = std::make_shared<Vec3>();
    Object* p = &o;
    t.begin_ = [p, from] { *from = p->position(); };
    t.apply_ = [p, from, to](float k) { p->setPosition(Vec3::lerp(*from, to, k)); };
    return t;
}

Tween& Tweens::localMove(Object& o, Vec3 to, float duration) {
    Tween& t = add(&o, duration);
    auto from = std::make_shared<Vec3>();
    Object* p = &o;
    t.begin_ = [p, from] { *from = p->localPosition; };
    t.apply_ = [p, from, to](float k) { p->localPosition = Vec3::lerp(*from, to, k); };
    return t;
}

Tween& Tweens::moveX(Object& o, float x, float duration) {
    Tween& t = add(&o, duration);
    auto from = std::make_shared<float>();
    Object* p = &o;
    t.begin_ = [p, from] { *from = p->position().x; };
    t.apply_ = [p, from, x](float k) {
        Vec3 w = p->position();
        w.x = *from + (x - *from) * k;
        p->setPosition(w);
    };
    return t;
}

Tween& Tweens::localMoveX(Object& o, float x, float duration) {
    Tween& t = add(&o, duration);
    auto from = std::make_shared<float>();
    Object* p = &o;
    t.begin_ = [p, from] { *from = p->localPosition.x; };
    t.apply_ = [p, from, x](float k) { p->localPosition.x = *from + (x - *from) * k; };
    return t;
}

Tween& Tweens::localMoveY(Object& o, float y, float duration) {
    Tween& t = add(&o, duration);
    auto from = std::make_shared<float>();
    Object* p = &o;
    t.begin_ = [p, from] { *from = p->localPosition.y; };
    t.apply_ = [p, from, y](float k) { p->localPosition.y = *from + (y - *from) * k; };
    return t;
}

Tween& Tweens::scale(Object& o, Vec3 to, float duration) {
    Tween& t = add(&o, duration);
    auto from = std::make_shared<Vec3>();
    Object* p = &o;
    t.begin_ = [p, from] { *from = p->localScale; };
    t.apply_ = [p, from, to](float k) { p->localScale = Vec3::lerp(*from, to, k); };
    return t;
}

Tween& Tweens::color(Renderer& r, Color to, float duration) {
    Tween& t = add(&r.object(), duration);
    t.componentId_ = r.componentId();
    auto from = std::make_shared<Color>();
    Renderer* p = &r;
    t.begin_ = [p, from] { *from = p->color; };
    t.apply_ = [p, from, to](float k) { p->color = Color::lerp(*from, to, k); };
    return t;
}

Tween& Tweens::value(Object* target, float from, float to, float duration, std::function<void(float)> set) {
    Tween& t = add(target, duration);
    t.apply_ = [from, to, set = std::move(set)](float k) { set(from + (to - from) * k); };
    return t;
}

int Tweens::kill(Object& o, bool complete) {
    int n = 0;
    std::vector<std::function<void()>> callbacks;
    for (auto& t : tweens_) {
        if (t->done_ || t->target_.id() != o.id()) continue;
        t->done_ = true;
        ++n;
        if (complete) {
            if (!t->begun_ && t->begin_) t->begin_();
            if (t->apply_) t->apply_(evaluate(t->ease_, 1));
            if (t->complete_) callbacks.push_back(t->complete_);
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
    return size_t(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->done_; }));
}

bool Tweens::moving() const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [](const auto& t) { return !t->done_ && t->elapsed_ + 1e-6f >= t->delay_; });
}

double Tweens::nextStart() const {
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& t : tweens_)
        if (!t->done_ && t->elapsed_ + 1e-6f < t->delay_) soonest = std::min(soonest, double(t->delay_ - t->elapsed_));
    return soonest;
}

size_t Tweens::runningOn(const Object& o) const {
    return size_t(std::count_if(tweens_.begin(), tweens_.end(),
                                [&](const auto& t) { return !t->done_ && t->target_.id() == o.id(); }));
}

bool Tweens::update(float dt) {
    Engine* e = Engine::currentOrNull();
    bool moved = false;
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();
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
            if (t->begin_) t->begin_();
        }
        moved = true;
        float run = t->elapsed_ - t->delay_;
        bool finished = t->duration_ <= 0 || run + 1e-6f >= t->duration_;
        float k = finished ? 1.0f : run / t->duration_;
        auto step = [&] { if (t->apply_) t->apply_(evaluate(t->ease_, k)); };
        if (e)
            e->guarded("tween", step);
        else
            step();
        if (finished) {
            t->done_ = true;
            if (t->complete_) {
                auto cb = t->complete_;
                if (e)
                    e->guarded("tween callback", cb);
                else
                    cb();
            }
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->done_; });
    return moved;
}

}  // namespace engine
