// The renderer on a real GL ES 2 context: the test scene drawn offscreen
// (EGL) and, under Xvfb, the window program's screenshot.
#include "engine/backend/gl/App.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/Offscreen.h"
#include "engine/backend/gl/TestScene.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>


using namespace engine;
using namespace engine::gl;

namespace {

// Every probe of the test scene, looked up in a picture of it.
std::vector<std::string> wrongProbes(const Pixels& px) {
    Letterbox lb = Letterbox::fit(px.width, px.height);
    std::vector<std::string> bad;
    for (auto& p : testSceneProbes()) {
        float lx = p.world.x + lb.logical.x / 2, ly = p.world.y + lb.logical.y / 2;
        int x = int(lb.offsetX + lx * lb.scale), y = int(float(px.height) - ly * lb.scale);
        const uint8_t* c = &px.rgba[(size_t(y) * size_t(px.width) + size_t(x)) * 4];
        int want[3] = {int(p.expected.r * 255 + 0.5f), int(p.expected.g * 255 + 0.5f), int(p.expected.b * 255 + 0.5f)};
        bool ok = true;
        for (int k = 0; k < 3; ++k) ok = ok && std::abs(int(c[k]) - want[k]) <= 12;
        if (!ok) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s: got %02x%02x%02x, want %02x%02x%02x", p.what.c_str(), c[0], c[1], c[2],
                          want[0], want[1], want[2]);
            bad.push_back(buf);
        }
    }
    return bad;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += x + "\n";
    return s;
}

}  // namespace

TEST(Renderer, DrawsTheTestSceneOffscreen) {
    auto ctx = OffscreenContext::create(540, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    e.setScreenSize({1080, 1920});
    registerTestScene(e, "Brellows");
    e.loadScene(kTestSceneName);
    GlRenderer r(hp.assets, nullptr);
    Letterbox lb = Letterbox::fit(540, 960);
    for (int i = 0; i < 3; ++i) {
        e.frame(1 / 60.f);
        r.prepare(e, lb);
        r.draw();
    }
    EXPECT_LE(r.stats().drawCalls, 3);
    Pixels px = r.readPixels();
    auto bad = wrongProbes(px);
    EXPECT_TRUE(bad.empty()) << joined(bad);

    // Nothing moves once the confetti has settled: the next frame needs no drawing.
    for (int i = 0; i < 300; ++i) e.frame(1 / 60.f);
    EXPECT_FALSE(e.busy());
    EXPECT_TRUE(r.prepare(e, lb));
    r.draw();
    e.frame(1 / 60.f);
    EXPECT_FALSE(r.prepare(e, lb));
    e.require("BG_1_1").require<SpriteRenderer>().color = Color::white();
    EXPECT_TRUE(r.prepare(e, lb));
    EXPECT_TRUE(r.prepare(e, Letterbox::fit(600, 960)));
}

// Run by scripts/test.d/screenshot.sh with BRELLOWS_SCREENSHOT set to the
// PNG the window program wrote of the test scene.
TEST(Screenshot, TestSceneColoursAtKnownPoints) {
    const char* path = std::getenv("BRELLOWS_SCREENSHOT");
    if (!path) GTEST_SKIP() << "BRELLOWS_SCREENSHOT not set";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream ss;
    ss << in.rdbuf();
    auto px = decodeImage(ss.str());
    ASSERT_TRUE(px) << "not a PNG";
    EXPECT_EQ(px->width, 1080);
    EXPECT_EQ(px->height, 1920);
    auto bad = wrongProbes(*px);
    EXPECT_TRUE(bad.empty()) << joined(bad);
}

// A framebuffer that keeps its picture is repainted only where the frame
// changed, and shows what a whole repaint shows.
TEST(Renderer, RepaintsOnlyTheChangedAreaOfAKeptPicture) {
    auto ctx = OffscreenContext::create(540, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    e.setScreenSize({1080, 1920});
    registerTestScene(e, "Brellows");
    e.loadScene(kTestSceneName);
    for (int i = 0; i < 300; ++i) e.frame(1 / 60.f);  // the confetti settles
    Letterbox lb = Letterbox::fit(540, 960);
    GlRenderer kept(hp.assets, nullptr);
    kept.setKeepsPicture(true);
    ASSERT_TRUE(kept.prepare(e, lb));
    kept.draw();
    EXPECT_EQ(kept.stats().partialFrames, 0u);

    struct Change {
        const char* what;
        std::function<void()> apply;
        double mostPainted;
    };
    const std::vector<Change> changes = {
        {"a cell's colour", [&] { e.require("BG_1_1").require<SpriteRenderer>().color = Color::white(); }, 0.05},
        {"a label grows", [&] { e.require("Title").localScale = {1.2f, 1.2f, 1}; }, 0.1},
        {"a square moves across the screen",
         [&] { e.require("SortRed").localPosition = {300, 500, 0}; }, 0.5},
        {"a text changes", [&] { e.require("English").require<Text>().text = "The lazy dog sleeps"; }, 0.1},
        // Quads drawn between the two changes stay alike, though a quad fewer shifts them.
        {"a square hidden and a cell recoloured far from it",
         [&] {
             e.require("SortRed").setActive(false);
             e.require("BG_1_1").require<SpriteRenderer>().color = Color(0.2f, 0.4f, 0.9f, 1);
         },
         0.2},
    };
    for (const Change& c : changes) {
        c.apply();
        e.frame(1 / 60.f);
        ASSERT_TRUE(kept.prepare(e, lb)) << c.what;
        unsigned long long partial = kept.stats().partialFrames;
        kept.draw();
        EXPECT_EQ(kept.stats().partialFrames, partial + 1) << c.what;
        EXPECT_LE(kept.stats().paintedShare, c.mostPainted) << c.what;
        Pixels got = kept.readPixels();
        kept.repaintAll();
        kept.prepare(e, lb);
        kept.draw();
        EXPECT_EQ(got.rgba, kept.readPixels().rgba) << c.what;
    }
}

// With a tolerance, quads that only moved less than it from the last drawn
// frame count as the same; the motion adds up against that frame, and any
// other change is a change whatever the tolerance.
TEST(Renderer, MotionUnderTheToleranceAddsUpAndOtherChangesAlwaysCount) {
    auto ctx = OffscreenContext::create(540, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    e.setScreenSize({1080, 1920});
    registerTestScene(e, "Brellows");
    e.loadScene(kTestSceneName);
    for (int i = 0; i < 300; ++i) e.frame(1 / 60.f);  // the confetti settles
    const Letterbox lb = Letterbox::fit(540, 960);     // half a device pixel a unit
    GlRenderer r(hp.assets, nullptr);
    EXPECT_TRUE(r.prepare(e, lb, 0.5));
    EXPECT_LT(r.shift(), 0) << "nothing drawn yet";
    r.draw();
    EXPECT_FALSE(r.prepare(e, lb, 0.5));
    EXPECT_EQ(r.shift(), 0);

    Object& red = e.require("SortRed");
    const Vec3 at = red.localPosition;
    red.localPosition = at + Vec3{0.6f, 0, 0};  // 0.3 device pixels
    EXPECT_FALSE(r.prepare(e, lb, 0.5));
    EXPECT_NEAR(r.shift(), 0.3, 0.01);
    EXPECT_TRUE(r.prepare(e, lb, 0)) << "exact";
    red.localPosition = at + Vec3{0, -1.2f, 0};  // 0.3 down, 0.3 back: 0.6 from the drawn frame
    EXPECT_TRUE(r.prepare(e, lb, 0.5));
    EXPECT_NEAR(r.shift(), 0.6, 0.01);
    // Out of the framebuffer, before and after: moved nowhere that shows.
    red.localPosition = at + Vec3{-3000, 0, 0};
    EXPECT_TRUE(r.prepare(e, lb, 0)) << "it left the screen";
    EXPECT_FALSE(r.movedOutOfView());
    r.draw();
    red.localPosition = at + Vec3{-3500, 0, 0};
    EXPECT_FALSE(r.prepare(e, lb, 0));
    EXPECT_EQ(r.shift(), 0);
    EXPECT_TRUE(r.movedOutOfView());
    SpriteRenderer& redLook = red.require<SpriteRenderer>();
    const Color redWas = redLook.color;
    redLook.color = Color::white();
    EXPECT_FALSE(r.prepare(e, lb, 0)) << "a colour out of view";
    EXPECT_TRUE(r.movedOutOfView());
    redLook.color = redWas;
    red.localPosition = at;
    EXPECT_TRUE(r.prepare(e, lb, 0)) << "back on the screen";
    EXPECT_GT(r.shift(), 100);
    r.draw();

    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    SpriteRenderer& cell = e.require("BG_1_1").require<SpriteRenderer>();
    const Color was = cell.color;
    const SpritePtr look = cell.sprite;
    const std::vector<Change> changes = {
        {"a colour, slightly", [&] { cell.color.r = std::min(1.0f, was.r + 0.01f); }, [&] { cell.color = was; }},
        {"a sprite", [&] { cell.sprite = e.assets().sprite("builtin/circle"); },
         [&] { cell.sprite = look; }},
        {"an object shown", [&] { red.setActive(false); }, [&] { red.setActive(true); }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_TRUE(r.prepare(e, lb, 1e6)) << c.what;
        EXPECT_LT(r.shift(), 0) << c.what;
        c.undo();
        r.prepare(e, lb);
        r.draw();
    }
    EXPECT_TRUE(r.prepare(e, Letterbox::fit(600, 960), 1e6)) << "another size";
}

// A sprite wholly out of the window is neither painted nor sent to GL; one
// that reaches in, by its place, its turn or the side of a wide window, is.
// Slid in, it is painted once and drawn; slid out again, it is no longer sent.
TEST(Renderer, ASpriteOutOfTheWindowIsPaintedAndSentOnlyOnceItCanShow) {
    auto ctx = OffscreenContext::create(800, 960);
    if (!ctx) GTEST_SKIP() << "no EGL surfaceless context";
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    // Half a pixel a unit; the window reaches 260 units out on either side
    // of the 1080 x 1920 screen, whose centre is the world's origin.
    const Letterbox lb = Letterbox::fit(800, 960);
    ASSERT_EQ(lb.offsetX, 130);
    e.setScreenSize(lb.logical, lb.view);
    struct Case {
        const char* what;
        Vec2 size;         // world units
        float x, turn;     // screen units from its left edge; degrees
        bool shows;
        uint8_t rgb[3];
        Vec2 probe{0, 0};  // a screen point it covers, when it shows
        int paints = 0;
        SpriteRenderer* look = nullptr;
    };
    std::vector<Case> cases = {
        {"far out on the left", {100, 100}, -420, 0, false, {0, 255, 0}},
        {"on the left side of the window", {100, 100}, -160, 0, true, {255, 0, 0}, {-160, 1000}},
        {"out, turned flat into the side", {40, 400}, -300, 90, true, {0, 0, 255}, {-200, 960}},
        {"in the side, turned upright out of it", {400, 40}, -330, 90, false, {255, 255, 0}},
        {"past the right edge", {100, 100}, 1080 + 260 + 70, 0, false, {0, 255, 255}},
    };
    for (Case& c : cases) {
        auto sp = std::make_shared<Sprite>();
        sp->size = c.size;
        sp->paint = [&c] {
            ++c.paints;
            auto px = std::make_shared<Pixels>();
            px->width = px->height = 4;
            for (int i = 0; i < 16; ++i) px->rgba.insert(px->rgba.end(), {c.rgb[0], c.rgb[1], c.rgb[2], 255});
            return std::shared_ptr<const Pixels>(px);
        };
        Object& o = e.create(c.what);
        o.localPosition = {c.x - 540, 0, 0};
        o.localRotation = c.turn;
        c.look = &o.add<SpriteRenderer>();
        c.look->sprite = sp;
    }
    GlRenderer r(hp.assets, nullptr);
    auto colourAt = [&](const Pixels& px, Vec2 at) {
        int x = int(lb.offsetX + at.x * lb.scale), y = int(float(px.height) - at.y * lb.scale);
        const uint8_t* p = &px.rgba[(size_t(y) * size_t(px.width) + size_t(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    r.prepare(e, lb);
    r.draw();
    Pixels px = r.readPixels();
    size_t shown = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(c.paints, c.shows ? 1 : 0) << c.what;
        if (!c.shows) continue;
        ++shown;
        EXPECT_EQ(colourAt(px, c.probe), (std::array<int, 3>{c.rgb[0], c.rgb[1], c.rgb[2]})) << c.what;
    }
    EXPECT_EQ(r.stats().sentQuads, shown);

    // The first one slides in to the middle of the screen, and out again.
    Case& far = cases[0];
    Object& moving = far.look->object();
    for (float x : {-300.f, -200.f, -100.f, 0.f}) {
        moving.localPosition.x = x;
        EXPECT_TRUE(r.prepare(e, lb)) << x;
        r.draw();
    }
    EXPECT_EQ(far.paints, 1);
    EXPECT_EQ(r.stats().sentQuads, shown + 1);
    EXPECT_EQ(colourAt(r.readPixels(), {540, 960}), (std::array<int, 3>{0, 255, 0}));
    moving.localPosition.x = -2000;
    EXPECT_TRUE(r.prepare(e, lb));
    r.draw();
    EXPECT_EQ(r.stats().sentQuads, shown);
    EXPECT_EQ(far.paints, 1);
}
