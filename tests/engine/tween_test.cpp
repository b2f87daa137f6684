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
