#pragma once
// When the window's loop runs an engine frame, by how much time it steps the
// engine, and when it looks at the picture. A resting engine (nothing for the
// next frame, see Engine::busy) runs at its next timed step, or kIdleTick
// after the last frame at the latest; a frame is looked at (its draw list
// built and compared) when it did something (Engine::activity) and now and
// then in case a frame hook changed what shows. A frame that leaves started
// hooks pending is never drawn, and the frame after it steps no time.
#include "engine/Engine.h"

#include <algorithm>

namespace engine::gl {

class FramePacer {
public:
    static constexpr double kMaxStep = 0.1;   // seconds an engine that moves steps at most
    static constexpr double kIdleTick = 0.5;  // a resting engine still runs this often
    static constexpr double kLookAgain = 1.0;

    // `forced`: input came, the window needs drawing, or a screenshot is taken.
    bool due(const Engine& e, double now, bool forced) const { return forced || e.busy() || now >= wakeTime(e); }

    // The step of a frame run at `now`.
    float step(const Engine& e, double now, bool forced) {
        double limit = kMaxStep;
        if (!forced && !e.busy()) limit = std::clamp(e.nextWake() - e.time(), kMaxStep, kIdleTick);
        double dt = std::clamp(now - last_, 0.0, limit);
        last_ = now;
        // What was loaded at the end of the last frame starts in a frame of no
        // time: the first frame drawn shows it set up, its animations at their start.
        return e.startsPending() ? 0.0f : float(dt);
    }

    // After the frame: whether its picture may differ from the last one.
    bool look(const Engine& e, double now, bool forced, unsigned long long activityBefore) {
        if (e.startsPending()) return false;
        if (!forced && e.activity() == activityBefore && now < nextLook_) return false;
        nextLook_ = now + kLookAgain;
        return true;
    }

    // Real time of the engine's next timed step, kIdleTick after the last frame at the latest.
    double wakeTime(const Engine& e) const {
        return last_ + std::clamp(e.nextWake() - e.time(), 0.0, kIdleTick);
    }
    void start(double now) { last_ = now; }

private:
    double last_ = 0, nextLook_ = 0;
};

}  // namespace engine::gl
