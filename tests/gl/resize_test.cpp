// The game screen drawn offscreen through window resizes: the background
// fills the whole window, the board's frame is on it and centred, and a
// stroke drawn before the resizes shows where its cells now are.
#include "board/Brellow.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/Offscreen.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace engine;
using namespace engine::gl;

namespace {

struct Rgb {
    int r, g, b;
};
Rgb at(const Pixels& px, int x, int y) {
    const uint8_t* p = &px.rgba[(size_t(y) * size_t(px.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}
int distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
Rgb rgbOf(Color c) { return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)}; }

// Logical screen point to framebuffer pixel (origin top-left).
Vec2 toPixel(const Letterbox& lb, Vec2 screen) {
    return {lb.offsetX + screen.x * lb.scale, float(lb.fbHeight) - screen.y * lb.scale};
}

}  // namespace

TEST(Renderer, TheGameScreenReFitsTheWholeWindowOnEveryResize) {
    auto ctx = OffscreenContext::create(1080, 1200);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    sceneSettings(e).startupLoads = false;
    Letterbox lb = Letterbox::fit(540, 960);
    e.setScreenSize(lb.logical, lb.view);
    registerScenes(e);
    e.loadScene(firstScene());
    e.frame(1 / 60.f);
    e.loadScene("Game");
    for (int i = 0; i < 3; ++i) e.frame(1 / 60.f);
    GameData& g = GameData::getInstance();
    ASSERT_FALSE(g.level.paths.empty());

    // The first pair linked along its stored path.
    const auto path = g.level.paths.front();
    ASSERT_GE(path.size(), 3u);
    auto cell = [&](brellows::levels::Cell c) -> Object& {
        return e.require("BG_" + std::to_string(c.x) + "_" + std::to_string(c.y));
    };
    auto screenOf = [&](Vec3 world) { return e.mainCamera()->worldToScreen(world).xy(); };
    e.pointerDown(screenOf(cell(path.front()).position()));
    e.frame(1 / 60.f);
    for (size_t k = 1; k < path.size(); ++k) {
        e.pointerMove(screenOf(cell(path[k]).position()));
        e.frame(1 / 60.f);
    }
    e.pointerUp(e.pointer().screen);
    for (int i = 0; i < 60; ++i) e.frame(1 / 60.f);
    ASSERT_EQ(g.linkedLines.at(1), 1);

    GlRenderer r(hp.assets, nullptr);
    const Rgb bars = rgbOf(GlRenderer::kBars);
    struct Size {
        int w, h;
    } sizes[] = {{540, 960}, {960, 540}, {540, 1200}, {700, 900}, {1080, 600}, {540, 960}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        lb = Letterbox::fit(s.w, s.h);
        e.setScreenSize(lb.logical, lb.view);
        e.frame(1 / 60.f);
        r.prepare(e, lb);
        r.draw();
        Pixels px = r.readPixels();
        ASSERT_EQ(px.width, s.w);

        // No bars: the window's left and right edges show the background.
        for (int y : {s.h / 10, s.h / 2, s.h * 9 / 10})
            for (int x : {1, s.w - 2}) EXPECT_GT(distance(at(px, x, y), bars), 2) << x << "," << y;

        // The frame is on the window and centred across it.
        auto frame = e.require("Frame").require<SpriteRenderer>().bounds();
        Vec2 lo = toPixel(lb, screenOf({frame[0].x, frame[0].y, 0}));
        Vec2 hi = toPixel(lb, screenOf({frame[1].x, frame[1].y, 0}));
        EXPECT_GE(lo.x, 0);
        EXPECT_LE(hi.x, float(s.w));
        EXPECT_GE(hi.y, 0);
        EXPECT_LE(lo.y, float(s.h));
        EXPECT_NEAR(lo.x + hi.x, float(s.w), 2);

        // A filled cell of the stroke, off its link line, shows the pair's colour
        // where the cell now is; an empty one does not.
        Object& filled = cell(path[1]);
        float q = 0.3f * filled.require<SpriteRenderer>().drawSize().x * filled.worldMatrix().a;
        Vec2 p = toPixel(lb, screenOf(filled.position() + Vec3{q, q, 0}));
        Rgb fill = at(px, int(p.x), int(p.y));
        Rgb colour = rgbOf(g.colors.at(1));
        Rgb face = rgbOf(Color::hex(0x1C2242));
        EXPECT_LT(distance(fill, colour), distance(face, colour) - 20)
            << "fill " << fill.r << "," << fill.g << "," << fill.b;
    }
}
