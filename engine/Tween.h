#pragma once
// Tweens of position, scale, colour and plain values.
//
// Each tween captures its start value when its delay has passed, then moves
// to its end value over its duration with an ease. Starting a tween never
// cancels another one on the same object; `kill` stops all tweens of an
// object without running their completion callbacks. Tweens of destroyed
// objects are dropped silently. The default ease is OutQuad.
#include "engine/Math.h"
#include "engine/Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Renderer;

enum class Ease { Default, Linear, OutBack, InBack, OutQuad, InQuad, InOutQuad, OutCubic };

// Eased value of t in [0, 1]. OutBack/InBack use the standard overshoot 1.70158.
float evaluate(Ease e, float t);

class Tween {
public:
    Tween& setDelay(float seconds) { delay_ = seconds; return *this; }
    Tween& setEase(Ease e) { ease_ = e; return *this; }
    Tween& onComplete(std::function<void()> f) { complete_ = std::move(f); return *this; }
    float duration() const { return duration_; }
    float delay() const { return delay_; }
    Ease ease() const { return ease_; }
    bool isRunning() const { return !done_; }

private:
    friend class Tweens;
    Ref target_;
    uint64_t componentId_ = 0;  // for colour tweens: the renderer
    float duration_ = 0, delay_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::Default;
    bool begun_ = false, done_ = false;
    std::function<void()> begin_;        // captures start values
    std::function<void(float)> apply_;   // eased progress 0..1
    std::function<void()> complete_;
};

class Tweens {
public:
    // References returned stay valid while the tween runs.
    Tween& move(Object& o, Vec3 to, float duration);        // world position
    Tween& localMove(Object& o, Vec3 to, float duration);
    Tween& moveX(Object& o, float x, float duration);       // world x
    Tween& localMoveX(Object& o, float x, float duration);
    Tween& localMoveY(Object& o, float y, float duration);
    Tween& scale(Object& o, Vec3 to, float duration);       // local scale
    Tween& color(Renderer& r, Color to, float duration);
    // A value from `from` to `to`, handed to `set` each frame. With a target,
    // the tween dies with it and `kill(target)` stops it.
    Tween& value(Object* target, float from, float to, float duration, std::function<void(float)> set);

    // Stops every tween of `o`; returns how many. Completion callbacks run only with `complete`.
    int kill(Object& o, bool complete = false);
    size_t running() const;
    // A tween past its delay: the next update changes something.
    bool moving() const;
    // Seconds until the first tween still in its delay begins; infinity when none.
    double nextStart() const;
    size_t runningOn(const Object& o) const;

    // Advances every tween; callbacks may start new tweens, which begin next
    // update. Returns whether any tween past its delay moved something.
    bool update(float dt);
    void clear() { tweens_.clear(); }

private:
    Tween& add(Object* target, float duration);
    std::vector<std::unique_ptr<Tween>> tweens_;
};

}  // namespace engine
