/*
 * Tests two effects on an engine without any scene: the pulsing alpha of flashRed and the push of
 * Explosion. Each test creates the bare objects it needs and steps frames at 60 a second. The push
 * is checked first as a plain force and then through pointer input, which needs a main camera to
 * turn the touch into a world position.
 */
#include "board/Explosion.h"
#include "board/flashRed.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <vector>

struct EffectsTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp;
    engine::Engine e{hp.platform()};
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
};

TEST_F(EffectsTest, FlashRedPulsesAlphaInsideTheBand) {
    struct Case {
        float start;
        float lo, hi;  // alphas seen over many steps
    };
    // From inside the band the alpha swings between about 0.3 and 0.71; from 0.8, above it, it
    // only moves one small step down and back.
    for (Case c : {Case{0.5f, 0.3f, 0.71f}, Case{0.8f, 0.79f, 0.8f}}) {
        auto& o = e.create("Flash");
        auto& sr = o.add<engine::SpriteRenderer>();
        sr.color = {1, 0.2f, 0.1f, c.start};
        o.add<flashRed>();
        // Set to the opposite ends of the alpha range, so the first sample replaces both.
        float lo = 1, hi = 0;
        for (int i = 0; i < 200; ++i) {
            frames(1);
            lo = std::min(lo, sr.color.a);
            hi = std::max(hi, sr.color.a);
        }
        EXPECT_NEAR(lo, c.lo, 0.011f) << c.start;
        EXPECT_NEAR(hi, c.hi, 0.011f) << c.start;
        EXPECT_FLOAT_EQ(sr.color.r, 1.0f);
        EXPECT_FLOAT_EQ(sr.color.g, 0.2f);
        e.destroy(o);
    }
}

TEST_F(EffectsTest, ExplosionForceFallsWithDistanceAndStopsAtTheRadius) {
    struct Case {
        float x;
        float expected;  // force along x
    };
    // The force falls in a straight line, power * (1 - distance / radius): at 100 of 200 it is
    // 1000 * 0.5, at -50 it is 750 to the left, and from the radius on it is 0.
    for (Case c : {Case{100, 1000 * 0.5f}, Case{-50, -1000 * 0.75f}, Case{200, 0}, Case{300, 0}}) {
        auto& o = e.create("Body");
        o.localPosition = {c.x, 0, 0};
        auto& b = o.add<engine::Rigidbody2D>();
        Explosion::AddExplosionForce(b, 1000, {0, 0, 0}, 200);
        EXPECT_NEAR(b.pendingForce().x, c.expected, 1e-2) << c.x;
        EXPECT_FLOAT_EQ(b.pendingForce().y, 0);
        e.destroy(o);
    }
    auto& o = e.create("Body");
    auto& b = o.add<engine::Rigidbody2D>();
    Explosion::AddExplosionForce(b, 1000, {0, 0, 0}, 0);  // no radius: no push, no NaN
    Explosion::AddExplosionForce(b, 1000, {0, 0, 0}, 100);  // on the centre: no direction
    // The same body took both calls, so neither may have left a force behind.
    EXPECT_EQ(b.pendingForce(), (engine::Vec2{0, 0}));
}

TEST_F(EffectsTest, ExplosionPushesOncePerTouch) {
    auto& cam = e.create("Cam");
    cam.tag = "MainCamera";
    cam.localPosition = {0, 0, -10};
    // Half the screen height makes one world unit one pixel, with (0, 0) in the middle of the
    // screen.
    cam.add<engine::Camera>().orthographicSize = e.screenHeight() / 2;
    auto& o = e.create("Body");
    o.localPosition = {100, 0, 0};
    auto& b = o.add<engine::Rigidbody2D>();
    auto& ex = o.add<Explosion>();
    ex.Power = 10;
    ex.Radius = 400;
    frames(1);
    e.pointerDown({540, e.screenHeight() / 2});  // world (0, 0)
    frames(3);
    EXPECT_GT(b.velocity.x, 0);
    float v = b.velocity.x;
    frames(10);  // held: no further pushes
    EXPECT_FLOAT_EQ(b.velocity.x, v);
    // Only a new press pushes again, so the pointer is lifted for a frame first.
    e.pointerUp({540, e.screenHeight() / 2});
    frames(1);
    e.pointerDown({540, e.screenHeight() / 2});
    frames(3);
    EXPECT_GT(b.velocity.x, v);
}
