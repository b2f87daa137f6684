// Easing curves and tween rules.
#include "EngineFixture.h"

#include <cmath>

using namespace engine;

TEST(Easing, KnownPoints) {
    struct Case {
        Ease ease;
        float t, want;
    };
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::OutBack, 0, 0},
        {Ease::OutBack, 1, 1},
        {Ease::OutBack, 0.5f, 1.0876975f},   // overshoot 1.70158
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::InBack, 1, 1},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::Default, 0.5f, 0.75f},        // the default ease is OutQuad
        {Ease::Linear, 2, 1},                // clamped
    };
    for (auto& c : cases) EXPECT_NEAR(evaluate(c.ease, c.t), c.want, 1e-5) << int(c.ease) << " at " << c.t;
    // OutBack peaks above 1 before settling.
    float peak = 0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, evaluate(Ease::OutBack, float(i) / 100));
    EXPECT_GT(peak, 1.09f);
}

TEST_F(EngineTest, TweenDelayDurationCompletionAndStartValue) {
    auto& o = e.create("dot");
    o.localScale = {0, 0, 0};
    bool done = false;
    e.tweens().scale(o, {1, 1, 1}, 0.5f).setDelay(0.25f).setEase(Ease::Linear).onComplete([&] { done = true; });
    frames(15);  // 0.25 s: delay over, nothing grown yet
    EXPECT_NEAR(o.localScale.x, 0, 1e-4);
    frames(15);  // halfway
    EXPECT_NEAR(o.localScale.x, 0.5f, 1e-3);
    EXPECT_FALSE(done);
    frames(15);
    EXPECT_FLOAT_EQ(o.localScale.x, 1);
    EXPECT_TRUE(done);
    EXPECT_EQ(e.tweens().running(), 0u);
}

TEST_F(EngineTest, NewTweenDoesNotCancelRunningOneAndLaterEndingWins) {
    auto& fill = e.create("fill");
    fill.localScale = {1.4f, 1.4f, 1.4f};
    e.tweens().scale(fill, {0, 0, 0}, 0.2f).setEase(Ease::Linear);
    frames(6);  // 0.1 s into the shrink
    e.tweens().scale(fill, {1.4f, 1.4f, 1.4f}, 0.2f).setEase(Ease::Linear);
    EXPECT_EQ(e.tweens().runningOn(fill), 2u);
    frames(6);  // the shrink ends first
    frames(6);
    EXPECT_NEAR(fill.localScale.x, 1.4f, 1e-4);  // the grow, started last, ends last
}

TEST_F(EngineTest, KillStopsWithoutCallbackAndDestroyedTargetsAreDropped) {
    auto& a = e.create("a");
    auto& b = e.create("b");
    int callbacks = 0;
    e.tweens().localMove(a, {100, 0, 0}, 1).onComplete([&] { ++callbacks; });
    e.tweens().localMoveX(a, 50, 1).onComplete([&] { ++callbacks; });
    e.tweens().scale(b, {3, 3, 3}, 1).onComplete([&] { ++callbacks; });
    frames(6);
    float ax = a.localPosition.x;
    EXPECT_EQ(e.tweens().kill(a), 2);
    e.destroy(b);
    frames(120);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FLOAT_EQ(a.localPosition.x, ax);
    EXPECT_EQ(e.tweens().running(), 0u);
}

TEST_F(EngineTest, ColorAndWorldMoveTweens) {
    auto& parent = e.create("parent");
    parent.localPosition = {1080, 0, 0};
    auto& o = e.create("all_level", &parent);
    auto& sr = o.add<SpriteRenderer>();
    sr.color = Color(0, 0, 0, 0);
    e.tweens().color(sr, Color(1, 0.5f, 0, 1), 0.2f).setEase(Ease::Linear);
    e.tweens().moveX(o, 0, 0.25f).setEase(Ease::Linear);
    frames(6);
    EXPECT_NEAR(sr.color.g, 0.25f, 1e-3);
    frames(9);
    EXPECT_EQ(sr.color, Color(1, 0.5f, 0, 1));
    EXPECT_NEAR(o.position().x, 0, 1e-3);
    EXPECT_NEAR(o.localPosition.x, -1080, 1e-3);
}

// Tweens started while others run, past several growths of the pool, each
// end at their own target (a growing pool keeps running tweens in place).
TEST_F(EngineTest, TweensStartedWhileOthersRunEachReachTheirTarget) {
    std::vector<Object*> dots;
    int done = 0;
    for (int i = 0; i < 150; ++i) {
        Object& o = e.create("dot");
        dots.push_back(&o);
        e.tweens().localMoveX(o, float(i), 0.5f).onComplete([&] { ++done; });
        if (i % 10 == 9) frames(1);
    }
    EXPECT_GT(e.tweens().running(), 100u);
    frames(60);
    EXPECT_EQ(done, 150);
    EXPECT_EQ(e.tweens().running(), 0u);
    for (int i = 0; i < 150; ++i) EXPECT_FLOAT_EQ(dots[size_t(i)]->localPosition.x, float(i)) << i;
}

namespace {
// One start of a scale tween in a scenario: on frame `frame`, `times` alike
// starts in a row.
struct Start {
    int frame;
    int times;
    float to, duration;
    Ease ease;
};

// The object's scale after every frame of a scenario. Plain runs every start
// as a tween of its own, with a tween that reads nothing between each two
// (so no tween is ever dropped for a later one); else starts go through
// repeatScale where they can, as the board's fills do.
std::vector<Vec3> scales(const std::vector<Start>& starts, bool plain) {
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    Object& o = e.create("fill");
    o.localScale = {0.3f, 0.3f, 0.3f};
    std::vector<Vec3> out;
    for (int f = 0; f < 40; ++f) {
        for (const Start& s : starts) {
            if (s.frame != f) continue;
            for (int k = 0; k < s.times; ++k) {
                Vec3 to{s.to, s.to, s.to};
                if (plain) {
                    e.tweens().scale(o, to, s.duration).setEase(s.ease);
                    e.tweens().value(nullptr, 0, 1, 1, [](float) {});
                } else if (!e.tweens().repeatScale(o, to, s.duration, s.ease)) {
                    e.tweens().scale(o, to, s.duration).setEase(s.ease);
                }
            }
        }
        e.frame(f % 3 == 0 ? 1 / 50.0f : 1 / 60.0f);
        out.push_back(o.localScale);
    }
    return out;
}
}  // namespace

// Dropping a scale tween that a later one writes over, and counting alike
// starts as one tween, leave the object's scale exactly as running every
// start on its own does.
TEST(TweenStarts, AlikeAndOverwrittenScaleTweensMoveTheObjectAsSeparateTweensDo) {
    struct Case {
        const char* what;
        std::vector<Start> starts;
    };
    const Ease lin = Ease::Linear;
    const Case cases[] = {
        {"a grow started again every frame", [&] {
             std::vector<Start> v;
             for (int f = 0; f < 20; ++f) v.push_back({f, 1, 1.4f, 0.2f, lin});
             return v;
         }()},
        {"several alike starts a frame", {{0, 3, 1.4f, 0.2f, lin}, {2, 5, 1.4f, 0.2f, lin}, {3, 2, 1.4f, 0.2f, lin}}},
        {"a shrink, then a grow over it", {{0, 1, 0, 0.2f, lin}, {6, 1, 1.4f, 0.2f, lin}, {7, 4, 1.4f, 0.2f, lin}}},
        {"a later, shorter tween ends first", {{0, 1, 2, 0.5f, Ease::OutBack}, {3, 1, 1, 0.1f, lin}}},
        {"unlike starts in one frame", {{0, 1, 1.4f, 0.2f, lin}, {0, 1, 1.4f, 0.3f, lin}, {0, 2, 0.5f, 0.2f, Ease::OutQuad}}},
        {"a tween that ends at once", {{1, 1, 1.4f, 0.2f, lin}, {2, 2, 0.7f, 0, lin}, {2, 1, 1.4f, 0.2f, lin}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vec3> want = scales(c.starts, true), got = scales(c.starts, false);
        for (size_t f = 0; f < want.size(); ++f) {
            ASSERT_EQ(got[f].x, want[f].x) << "frame " << f;
            ASSERT_EQ(got[f].y, want[f].y) << "frame " << f;
        }
    }
}

TEST_F(EngineTest, RepeatScaleStandsOnlyForAnAlikeTweenNotYetBegun) {
    auto& o = e.create("fill");
    auto& other = e.create("other");
    auto& tw = e.tweens();
    EXPECT_EQ(tw.repeatScale(o, {1, 1, 1}, 0.2f, Ease::Linear), nullptr);  // none yet
    Tween& t = tw.scale(o, {1, 1, 1}, 0.2f).setEase(Ease::Linear);
    EXPECT_EQ(tw.repeatScale(o, {1, 1, 1}, 0.2f, Ease::Linear), &t);
    EXPECT_EQ(tw.runningOn(o), 2u);  // counts both starts
    EXPECT_EQ(tw.repeatScale(o, {2, 2, 2}, 0.2f, Ease::Linear), nullptr);
    EXPECT_EQ(tw.repeatScale(o, {1, 1, 1}, 0.3f, Ease::Linear), nullptr);
    EXPECT_EQ(tw.repeatScale(o, {1, 1, 1}, 0.2f, Ease::OutQuad), nullptr);
    EXPECT_EQ(tw.repeatScale(other, {1, 1, 1}, 0.2f, Ease::Linear), nullptr);
    // Another tween started on the object since: order matters, no repeat.
    tw.localMoveX(o, 5, 0.2f);
    EXPECT_EQ(tw.repeatScale(o, {1, 1, 1}, 0.2f, Ease::Linear), nullptr);
    Tween& u = tw.scale(other, {1, 1, 1}, 0.2f).setEase(Ease::Linear).onComplete([] {});
    EXPECT_EQ(tw.repeatScale(other, {1, 1, 1}, 0.2f, Ease::Linear), nullptr);  // a callback
    (void)u;
    Tween& v = tw.scale(other, {3, 3, 3}, 0.2f).setEase(Ease::Linear);
    frames(1);  // begun
    EXPECT_TRUE(v.isRunning());
    EXPECT_EQ(tw.repeatScale(other, {3, 3, 3}, 0.2f, Ease::Linear), nullptr);
    // Begun, the earlier start is written over and gone: the later one and the move.
    EXPECT_EQ(tw.runningOn(o), 2u);
    EXPECT_EQ(tw.kill(o), 2);
}
