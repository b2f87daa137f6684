#pragma once
// Tweens of position, scale, colour and plain values.
//
// Each tween captures its start value when its delay has passed, then moves
// to its end value over its duration with an ease. Starting a tween never
// cancels another one on the same object; `kill` stops all tweens of an
// object without running their completion callbacks. Tweens of destroyed
// objects are dropped silently. The default ease is OutQuad.
#include "engine/IdTable.h"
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
    // What the tween moves; the start is captured when its delay has passed.
    enum class Kind : uint8_t { Move, LocalMove, MoveX, LocalMoveX, LocalMoveY, Scale, Colour, Value };
    void begin();
    void apply(float k);  // eased progress 0..1
    Ref target_;
    Object* object_ = nullptr;      // the target, while target_ holds
    Renderer* renderer_ = nullptr;  // colour tweens, while componentId_ is alive
    uint64_t componentId_ = 0;
    Kind kind_ = Kind::Value;
    float duration_ = 0, delay_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::Default;
    bool begun_ = false, done_ = false;
    float from_[4] = {0, 0, 0, 0}, to_[4] = {0, 0, 0, 0};
    unsigned long long readers_ = 0;  // Tweens::readers_ when it last moved its target
    uint32_t starts_ = 1;  // alike starts it stands for (Tweens::repeatScale)
    std::function<void(float)> set_;  // value tweens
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
    // The same scale tween started again on `o` right after the last one:
    // when the newest tween started on `o` is a scale to `to` over `duration`
    // with `ease`, no delay and no callback, and has not begun, it stands
    // for this start too (it begins where the earlier starts would have
    // left `o`, then moves as the last one would). Returns it, or nullptr
    // when there is no such tween (start one with scale()).
    Tween* repeatScale(Object& o, Vec3 to, float duration, Ease ease);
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
    // Of two scale tweens on one object the later one, once begun, writes
    // over all the earlier one writes until both end: the earlier one is
    // then dropped, when it has no callback and ends no later.
    // (The later one began from what the earlier one wrote just before.)
    bool update(float dt);
    void clear();
    // Pools room for n tweens at once (none are freed until the engine goes).
    void reserve(size_t n);

private:
    Tween& add(Object* target, float duration, Tween::Kind kind);
    void supersede(Tween& later, bool finished);
    void grow(size_t n);  // pools n more tweens
    // Running tweens, in start order. Finished ones go back to `free_` and
    // are reused: starting a tween allocates nothing once the pool has grown
    // (a value tween's setter or a completion callback may, by their captures).
    // The pool grows in chunks, each as large as the pool so far, and the
    // two lists keep room for every pooled tween.
    std::vector<Tween*> tweens_;
    std::vector<std::unique_ptr<Tween[]>> pool_;
    std::vector<Tween*> free_;
    size_t pooled_ = 0;
    // Within one update: the last scale tween that moved each object, and
    // how many steps so far may have read a transform or run other code.
    IdTable<Tween> lastScale_;
    unsigned long long readers_ = 0;
    IdTable<Tween> newest_;  // by object id: the last tween started on it, while it runs
};

}  // namespace engine
