#pragma once
// When the window's loop runs an engine frame, by how much time it steps the
// engine, and when it looks at the picture. A resting engine (nothing for the
// next frame, see Engine::busy) runs at its next timed step, or kIdleTick
// after the last frame at the latest; a frame is looked at (its draw list
// built and compared) when it did something (Engine::activity) and now and
// then in case a frame hook changed what shows. A frame that leaves started
// hooks pending is never drawn, and the frame after it steps no time.
//
// A busy engine whose picture only glides (quads moving, nothing else
// changing, no input) is drawn when it has moved kVisibleShift device pixels
// from the picture shown, and its next frame waits until the motion, at the
// speed it had between the last two looks, is due to get that far (kMaxStep
// at most, kSteadyStep while that speed has not grown since the look before):
// a slow pulse runs a few frames a second, a fast tween every frame.
// What moves only out of view (a screen placed aside), or nothing drawn at
// all for two looks in a row, runs kMaxStep apart.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine::gl {

class FramePacer {
public:
    static constexpr double kMaxStep = 0.1;   // seconds an engine that moves steps at most
    static constexpr double kSteadyStep = 0.25;  // the same, for a glide at a steady or falling speed
    static constexpr double kIdleTick = 0.5;  // a resting engine still runs this often
    static constexpr double kLookAgain = 1.0;
    static constexpr double kVisibleShift = 0.5;  // device pixels
    static constexpr double kLate = 0.02;         // seconds a timer may wake late

    // `forced`: input came, the window needs drawing, or a screenshot is taken.
    bool due(const Engine& e, double now, bool forced) const { return forced || now >= nextFrame(e); }

    // The tolerance (device pixels) to prepare a frame's picture with: what
    // moves on its own is drawn once it moved visibly; input and a resting
    // engine's last frame are drawn exactly.
    double tolerance(const Engine& e, bool forced) const { return forced || !e.busy() ? 0 : kVisibleShift; }

    // After a look: whether the frame was drawn, and how far its picture had
    // moved from the one shown before (GlRenderer::shift; negative when it
    // changed otherwise); `unseen`: beside that, what moved stayed out of
    // view (GlRenderer::movedOutOfView), so the next frame may wait kMaxStep.
    void looked(double now, bool drawn, double shift, bool unseen = false) {
        glideUntil_ = 0;
        // The same picture twice running, though the engine was busy (a tween
        // of something not drawn, a routine polling): nothing that shows
        // moves. (It may still differ from the one shown by less than a step.)
        const bool still = !drawn && shift >= 0 && shift == sampleShift_;
        stillLooks_ = still ? stillLooks_ + 1 : 0;
        if ((shift == 0 && unseen && !drawn) || stillLooks_ >= 2) {
            sampleTime_ = now, sampleShift_ = shift;
            glideUntil_ = now + kMaxStep;
            return;
        }
        if (shift < 0) {
            // A new picture: the next look measures the motion from it.
            sampleTime_ = now, sampleShift_ = 0, lastSpeed_ = 0;
            return;
        }
        double dt = now - sampleTime_, speed = dt > 0 ? (shift - sampleShift_) / dt : 0;
        sampleTime_ = now;
        sampleShift_ = drawn ? 0 : shift;
        // Moving back, it passes the picture shown before it is as far the other way.
        // Aimed a little past the step, which a picture must exceed to be drawn.
        double way = (speed > 0 ? kVisibleShift - sampleShift_ : kVisibleShift + sampleShift_) + kVisibleShift / 20;
        // What speeds up, or turns back, may get there sooner than its speed
        // says: it is looked at again soon. (A tenth more covers the rounding
        // of positions.)
        const bool steady = speed > 0 && lastSpeed_ > 0 && speed <= lastSpeed_ * 1.1;
        lastSpeed_ = speed;
        if (speed != 0) glideUntil_ = now + std::min(way / std::abs(speed), steady ? kSteadyStep : kMaxStep);
    }

    // The step of a frame run at `now`.
    float step(const Engine& e, double now, bool forced) {
        // A glide's frame may come as late as its last look planned (and a
        // timer's lateness more).
        double limit = std::max(kMaxStep, glideUntil_ + kLate - last_);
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
    // Real time the next frame is due when nothing forces one: a busy engine's
    // at once unless its picture glides, a resting one's at its wake time.
    double nextFrame(const Engine& e) const {
        return e.busy() ? std::min(glideUntil_, wakeTime(e)) : wakeTime(e);
    }
    void start(double now) { last_ = now; }

private:
    double last_ = 0, nextLook_ = 0;
    double glideUntil_ = 0;                    // a gliding picture's next frame
    double sampleTime_ = 0, sampleShift_ = 0;  // the last look's time and shift
    int stillLooks_ = 0;    // looks in a row that found the picture shown
    double lastSpeed_ = 0;  // device pixels a second between the last two looks, negative coming back
};

}  // namespace engine::gl
