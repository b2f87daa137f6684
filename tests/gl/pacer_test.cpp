// The window loop's pacing (FramePacer with the renderer, as the window runs
// them) of a picture that moves on its own, on a simulated 60 Hz clock.
#include "engine/backend/gl/FramePacer.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/Offscreen.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace engine;
using namespace engine::gl;

namespace {

struct Slide {
    int ticks = 0, frames = 0, draws = 0;
    double worstLag = 0;  // device pixels between the picture shown and the true one, at any tick
    float shownX = 0;     // the square's x in the last drawn picture
};

// A square slides `pixels` device pixels to the right in `seconds` (linearly
// unless eased otherwise), from x = `from` (logical units); the loop runs at
// 60 Hz, drawing as the window does, a second past the end.
Slide slide(float pixels, float seconds, float from = 0, Ease ease = Ease::Linear) {
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    e.setScreenSize({1080, 1920});
    Object& box = e.create("box");
    auto& sr = box.add<SpriteRenderer>();
    sr.sprite = e.assets().sprite("builtin/square");
    sr.size = {100, 100};
    box.localPosition.x = from;
    const Letterbox lb = Letterbox::fit(540, 960);
    const float units = pixels / lb.scale;
    e.tweens().localMoveX(box, from + units, seconds).setEase(ease);
    GlRenderer r(hp.assets, nullptr);
    r.setKeepsPicture(true);
    FramePacer pacer;
    pacer.start(0);
    Slide run;
    run.shownX = from;
    for (; run.ticks <= int((seconds + 1) * 60); ++run.ticks) {
        const double now = run.ticks / 60.0;
        if (pacer.due(e, now, false)) {
            unsigned long long activity = e.activity();
            e.frame(pacer.step(e, now, false));
            ++run.frames;
            if (pacer.look(e, now, false, activity)) {
                bool changed = r.prepare(e, lb, pacer.tolerance(e, false));
                pacer.looked(now, changed, r.shift(), r.movedOutOfView());
                if (changed) {
                    r.draw();
                    ++run.draws;
                    run.shownX = box.localPosition.x;
                }
            }
        }
        // Where the square truly is now, whether or not a frame ran.
        float trueX = from + units * evaluate(ease, float(std::clamp(now / seconds, 0.0, 1.0)));
        run.worstLag = std::max(run.worstLag, double(std::abs(trueX - run.shownX) * lb.scale));
    }
    return run;
}

}  // namespace

TEST(FramePacer, AGlidingPictureIsDrawnEachVisibleStepAndEndsExact) {
    auto ctx = OffscreenContext::create(540, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    struct Case {
        const char* what;
        float pixels, seconds, from;
        int mostFrames;  // engine frames over the run
        double gap;      // most seconds between two frames while it moves
        Ease ease = Ease::Linear;
        double lag = 0;  // most device pixels behind, when not a step and a gap's motion
    };
    const Case cases[] = {
        {"a crawl", 2, 2, 0, 25, FramePacer::kSteadyStep},  // 1 px/s: four frames a second, four draws
        {"a slow pulse", 20, 2, 0, 120, 1 / 60.0},         // 10 px/s: a step every 50 ms
        {"a fast tween", 400, 2, -400, 180, 1 / 60.0},     // 3.3 px a frame: every frame drawn
        // Starting slowly and speeding up: looked at again a tenth of a second
        // after it starts, then every frame; never a steady glide's long wait.
        {"a slide speeding up", 200, 1, 0, 120, 1 / 60.0, Ease::InQuad, 2.5},
    };
    for (const Case& c : cases) {
        Slide run = slide(c.pixels, c.seconds, c.from, c.ease);
        // Never behind by more than a visible step and the motion between two frames.
        EXPECT_LE(run.worstLag, c.lag > 0 ? c.lag : FramePacer::kVisibleShift + c.pixels / c.seconds * c.gap + 1e-3)
            << c.what;
        // A draw a visible step at most (and the exact last one).
        EXPECT_LE(run.draws, int(c.pixels / FramePacer::kVisibleShift) + 2) << c.what;
        if (c.ease == Ease::Linear) {
            EXPECT_GE(run.draws, std::min(int(c.pixels / 1.0), int(c.seconds * 60))) << c.what;
        }
        EXPECT_LE(run.frames, c.mostFrames) << c.what;
        // The picture at rest is the true one.
        EXPECT_FLOAT_EQ(run.shownX, c.from + c.pixels / Letterbox::fit(540, 960).scale) << c.what;
    }
}

// A screen placed aside out of view may still animate: nothing of it shows,
// so nothing is drawn after the first picture, and its frames run a tenth of
// a second apart.
TEST(FramePacer, MotionOutOfViewDrawsNothingAndRunsTenFramesASecond) {
    auto ctx = OffscreenContext::create(540, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    Slide run = slide(600, 2, -3000);
    EXPECT_EQ(run.draws, 1);
    EXPECT_LE(run.frames, int(2 / FramePacer::kMaxStep) + 10);
}

// A tween of an object that is not drawn keeps the engine busy: after two
// looks that find the picture unmoved (the same as the one shown, or off it
// by less than a step that stays), its frames run a tenth of a second apart.
TEST(FramePacer, BusyWithNothingThatShowsRunsTenFramesASecond) {
    auto ctx = OffscreenContext::create(540, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    for (float nudge : {0.0f, 0.3f}) {  // device pixels the shown square moves once, after its first draw
        headless::HeadlessPlatform hp;
        Engine e(hp.platform());
        e.setScreenSize({1080, 1920});
        Object& shown = e.create("shown");
        shown.add<SpriteRenderer>().sprite = e.assets().sprite("builtin/square");
        Object& hidden = e.create("hidden");
        hidden.add<SpriteRenderer>().sprite = e.assets().sprite("builtin/square");
        hidden.setActive(false);
        e.tweens().localMoveX(hidden, 300, 2).setEase(Ease::Linear);
        const Letterbox lb = Letterbox::fit(540, 960);
        GlRenderer r(hp.assets, nullptr);
        r.setKeepsPicture(true);
        FramePacer pacer;
        pacer.start(0);
        int frames = 0, draws = 0;
        for (int tick = 0; tick < 120; ++tick) {
            const double now = tick / 60.0;
            if (!pacer.due(e, now, false)) continue;
            unsigned long long activity = e.activity();
            e.frame(pacer.step(e, now, false));
            ++frames;
            if (pacer.look(e, now, false, activity)) {
                bool changed = r.prepare(e, lb, pacer.tolerance(e, false));
                pacer.looked(now, changed, r.shift(), r.movedOutOfView());
                if (changed) {
                    r.draw();
                    if (++draws == 1) shown.localPosition.x += nudge / lb.scale;
                }
            }
        }
        EXPECT_TRUE(e.busy()) << nudge;
        EXPECT_EQ(draws, 1) << nudge;
        EXPECT_LE(frames, int(2 / FramePacer::kMaxStep) + 6) << nudge;
        EXPECT_GE(frames, int(2 / FramePacer::kMaxStep) - 2) << nudge;
    }
}
