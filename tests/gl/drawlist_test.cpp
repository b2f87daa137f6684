// What the renderer draws, checked on its quads (no GL needed).
#include "engine/backend/gl/DrawList.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>

using namespace engine;
using namespace engine::gl;

namespace {

struct DrawFixture : ::testing::Test {
    headless::HeadlessPlatform hp;
    Engine e{hp.platform()};
    SpriteAtlas atlas{256};
    GlyphCache glyphs{512};
    FontSet fonts;
    DrawList list;

    Object& square(const char* name, Vec2 pos, Color c, int order, Object* parent = nullptr) {
        Object& o = e.create(name, parent);
        o.localPosition = {pos.x, pos.y, 0};
        auto& r = o.add<SpriteRenderer>();
        r.sprite = e.assets().sprite("builtin/square");
        r.color = c;
        r.sortingOrder = order;
        return o;
    }
    void build() {
        ASSERT_TRUE(list.build(e, atlas, glyphs, fonts, View::of(e, 1)));
    }
    // Centre of quad i in logical screen units, and its colour.
    Vec2 centre(size_t q) const {
        const Vertex* v = &list.vertices[q * 4];
        return {(v[0].x + v[2].x) / 2, (v[0].y + v[2].y) / 2};
    }
    Vec2 extent(size_t q) const {
        const Vertex* v = &list.vertices[q * 4];
        return {v[2].x - v[0].x, v[2].y - v[0].y};
    }
    const Vertex& vert(size_t q) const { return list.vertices[q * 4]; }
    // The kept list holds exactly what a list built afresh draws.
    void expectSameAsFresh(const char* what) {
        DrawList fresh;
        ASSERT_TRUE(fresh.build(e, atlas, glyphs, fonts, View::of(e, 1))) << what;
        ASSERT_EQ(list.vertices.size(), fresh.vertices.size()) << what;
        EXPECT_EQ(std::memcmp(list.vertices.data(), fresh.vertices.data(), list.vertices.size() * sizeof(Vertex)), 0)
            << what;
        ASSERT_EQ(list.batches.size(), fresh.batches.size()) << what;
    }
    // One change to the scene, named for the failure message.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Builds the list, then after each change and a frame builds it again:
    // each time it must hold what a list built afresh holds.
    void followEach(std::span<const Step> steps) {
        build();
        for (const Step& s : steps) {
            s.change();
            e.frame(0);
            build();
            ASSERT_NO_FATAL_FAILURE(expectSameAsFresh(s.what));
        }
    }
};

}  // namespace

TEST_F(DrawFixture, OrdersBySortingOrderThenHierarchy) {
    Object& parent = square("a", {0, 0}, Color::white(), 2);
    square("b", {10, 0}, Color::white(), 1, &parent);
    square("c", {20, 0}, Color::white(), 1);
    square("d", {30, 0}, Color::white(), 2, &parent);
    Object& hidden = square("e", {40, 0}, Color::white(), 0);
    hidden.setActive(false);
    build();
    ASSERT_EQ(list.quadCount(), 4u);
    // Without a camera the world's origin is the screen's centre.
    float xs[] = {10, 20, 0, 30};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(centre(i).x, 540 + xs[i], 1e-3) << i;
    EXPECT_NEAR(centre(0).y, 960, 1e-3);
    EXPECT_EQ(list.batches.size(), 1u);
}

TEST_F(DrawFixture, ColoursAreClampedPremultipliedAndTinted) {
    square("opaque", {0, 0}, Color{1, 0.5f, 0, 255.0f}, 0);
    square("half", {0, 0}, Color{1, 1, 1, 0.5f}, 1);
    square("invisible", {0, 0}, Color{1, 1, 1, 0}, 2);
    build();
    ASSERT_EQ(list.quadCount(), 2u);  // fully transparent quads are skipped
    EXPECT_EQ(vert(0).r, 255);
    EXPECT_EQ(vert(0).g, 128);
    EXPECT_EQ(vert(0).a, 255);  // alpha 255.0 draws opaque
    EXPECT_EQ(vert(1).r, 128);  // premultiplied
    EXPECT_EQ(vert(1).a, 128);
}

TEST_F(DrawFixture, FollowsTheCameraPivotAndTransform) {
    Object& cam = e.create("cam");
    cam.tag = "MainCamera";
    cam.add<Camera>().orthographicSize = 1920;  // shows twice as much
    cam.localPosition = {100, 0, 0};
    Object& bar = e.create("bar");
    auto& r = bar.add<SpriteRenderer>();
    r.sprite = e.assets().sprite("builtin/bar");
    bar.localRotation = 90;
    build();
    ASSERT_EQ(list.quadCount(), 1u);
    // The bar's pivot is its left cap: rotated by 90° it runs upwards from the origin.
    const Vertex* v = &list.vertices[0];
    float minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 4; ++i) minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    EXPECT_NEAR(maxY - minY, 132 / 2.0f, 0.01);
    EXPECT_NEAR(minY, 960 - 16 / 2.0f, 0.01);
    EXPECT_NEAR(centre(0).x, 540 - 100 / 2.0f, 0.01);
}

TEST_F(DrawFixture, HeldButtonsDrawDarkerAndSmaller) {
    Object& b = square("btn", {100, 0}, Color::white(), 0);
    b.require<SpriteRenderer>().size = {200, 100};
    b.add<BoxCollider>();
    b.add<Button>();
    Object& lbl = square("label", {50, 0}, Color::white(), 1, &b);
    lbl.require<SpriteRenderer>().size = {10, 10};
    build();
    Vec2 before = extent(0), labelBefore = centre(1);
    e.pointerDown({640, 960});
    e.frame(1 / 60.f);
    ASSERT_TRUE(b.require<Button>().isHeld);
    build();
    EXPECT_NEAR(extent(0).x, before.x * DrawList::kHeldScale, 1e-3);
    EXPECT_EQ(vert(0).r, 230);  // 10 % darker
    EXPECT_EQ(vert(1).r, 230);  // and its children with it
    EXPECT_NEAR(centre(1).x, 640 + (labelBefore.x - 640) * DrawList::kHeldScale, 1e-3);
    EXPECT_NEAR(centre(0).x, 640, 1e-3);  // shrinks about its own origin
}

TEST_F(DrawFixture, TheFocusedButtonDrawsLargerInARingAboveItsOwn) {
    Object& b = square("btn", {100, 0}, Color::white(), 3);
    b.require<SpriteRenderer>().size = {200, 100};
    b.add<BoxCollider>();
    b.add<Button>();
    square("label", {0, 0}, Color::white(), 5, &b).require<SpriteRenderer>().size = {10, 10};
    square("above", {-300, 0}, Color::white(), 4);
    build();
    ASSERT_EQ(list.quadCount(), 3u);
    e.keyDown(Key::Right);
    e.frame(1 / 60.f);
    ASSERT_EQ(e.focused(), &b);
    build();
    // Button, the other square, label, then the ring's four sides.
    ASSERT_EQ(list.quadCount(), 7u);
    EXPECT_NEAR(extent(0).x, 200 * DrawList::kFocusScale, 1e-3);
    EXPECT_NEAR(centre(0).x, 640, 1e-3);
    const float g = DrawList::kFocusGap, w = DrawList::kFocusWidth;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (size_t q = 3; q < 7; ++q)
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = list.vertices[q * 4 + size_t(i)];
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
    // Around the grown box, the gap and width the same on the screen.
    EXPECT_NEAR(x1 - x0, 200 * DrawList::kFocusScale + 2 * (g + w), 1e-2);
    EXPECT_NEAR(y1 - y0, 100 * DrawList::kFocusScale + 2 * (g + w), 1e-2);
    EXPECT_NEAR(extent(3).y, w, 1e-2);
    // A press drops the focus and the ring with it.
    e.pointerDown({10, 10});
    e.frame(1 / 60.f);
    build();
    EXPECT_EQ(list.quadCount(), 3u);
}

TEST_F(DrawFixture, ImagesFillTheirRectAndParticlesDraw) {
    Object& img = e.create("img");
    img.add<Image>();  // no sprite: a plain rectangle
    auto& rc = img.add<Rect>();
    rc.size = {300, 50};
    rc.pivot = {0, 0};
    Object& ps = e.create("ps");
    auto& p = ps.add<ParticleSystem>();
    p.burstCount = 5;
    p.play();
    build();
    ASSERT_EQ(list.quadCount(), 6u);
    EXPECT_NEAR(extent(0).x, 300, 1e-3);
    EXPECT_NEAR(list.vertices[0].x, 540, 1e-3);  // pivot at the lower-left corner
    EXPECT_NEAR(list.vertices[0].y, 960, 1e-3);
    e.frame(2.0f);  // past every particle's life
    build();
    EXPECT_EQ(list.quadCount(), 1u);
}

TEST_F(DrawFixture, TextSharesTheBatchOfSprites) {
    fonts = loadFonts(hp.assets, nullptr);
    if (!fonts.regular) GTEST_SKIP() << "no TrueType font";
    for (int i = 0; i < 50; ++i) {
        square("cell", {float(i), 0}, Color::white(), i % 3);
        Object& t = e.create("t");
        auto& tx = t.add<Text>();
        tx.text = "Nivel " + std::to_string(i);
        tx.sortingOrder = i % 3;
    }
    build();
    EXPECT_GT(list.quadCount(), 300u);
    EXPECT_EQ(list.batches.size(), 1u);
    // A glyph page too small for the frame: build reports it, a reset page works.
    GlyphCache tiny(32);
    EXPECT_FALSE(list.build(e, atlas, tiny, fonts, View::of(e, 1)));
}

// A 100×100 picture with uneven edges (left 10, bottom 20, right 30, top 40)
// drawn at other sizes: corners keep their size, the middle stretches.
TEST_F(DrawFixture, BorderedSpritesDrawInNineSlices) {
    auto sprite = std::make_shared<Sprite>();
    sprite->size = {100, 100};
    auto px = std::make_shared<Pixels>();
    px->width = px->height = 100;
    px->rgba.assign(100 * 100 * 4, 255);
    sprite->pixels = px;
    sprite->border = {10, 20, 30, 40};
    struct Case {
        Vec2 size;
        float xs[4], ys[4];  // cuts from the lower-left corner
        size_t quads;
    };
    const Case cases[] = {
        {{400, 300}, {0, 10, 370, 400}, {0, 20, 260, 300}, 9},
        {{100, 100}, {0, 10, 70, 100}, {0, 20, 60, 100}, 9},
        {{20, 300}, {0, 5, 5, 20}, {0, 20, 260, 300}, 6},       // too narrow: edges halved, no middle
        {{400, 30}, {0, 10, 370, 400}, {0, 10, 10, 30}, 6},
    };
    for (const Case& c : cases) {
        Object& o = e.create("framed");
        auto& r = o.add<SpriteRenderer>();
        r.sprite = sprite;
        r.size = c.size;
        build();
        ASSERT_EQ(list.quadCount(), c.quads) << c.size.x << "x" << c.size.y;
        Region reg = atlas.lookup(*sprite);
        float left = 540 - c.size.x / 2, bottom = 960 - c.size.y / 2;
        // Lower-left corner piece: its place and the picture's lower-left 10×20.
        const Vertex* bl = &list.vertices[0];
        EXPECT_NEAR(bl[0].x, left, 1e-3);
        EXPECT_NEAR(bl[0].y, bottom, 1e-3);
        EXPECT_NEAR(bl[2].x, left + c.xs[1], 1e-3);
        EXPECT_NEAR(bl[2].y, bottom + c.ys[1], 1e-3);
        EXPECT_NEAR(bl[0].u, reg.u0, 1e-6);
        EXPECT_NEAR(bl[0].v, reg.v1, 1e-6);
        EXPECT_NEAR(bl[2].u, reg.u0 + (reg.u1 - reg.u0) * 0.1f, 1e-6);
        EXPECT_NEAR(bl[2].v, reg.v1 + (reg.v0 - reg.v1) * 0.2f, 1e-6);
        // Upper-right corner piece: the picture's upper-right 30×40.
        const Vertex* tr = &list.vertices[(c.quads - 1) * 4];
        EXPECT_NEAR(tr[0].x, left + c.xs[2], 1e-3);
        EXPECT_NEAR(tr[0].y, bottom + c.ys[2], 1e-3);
        EXPECT_NEAR(tr[2].x, left + c.size.x, 1e-3);
        EXPECT_NEAR(tr[2].y, bottom + c.size.y, 1e-3);
        EXPECT_NEAR(tr[0].u, reg.u0 + (reg.u1 - reg.u0) * 0.7f, 1e-6);
        EXPECT_NEAR(tr[0].v, reg.v1 + (reg.v0 - reg.v1) * 0.6f, 1e-6);
        EXPECT_NEAR(tr[2].u, reg.u1, 1e-6);
        EXPECT_NEAR(tr[2].v, reg.v0, 1e-6);
        e.destroy(o);
    }
}

TEST_F(DrawFixture, RoundedSquareKeepsItsCornersWhenWide) {
    Object& o = e.create("button");
    auto& r = o.add<SpriteRenderer>();
    r.sprite = e.assets().sprite("builtin/roundedSquare");
    r.size = {480, 132};
    square("plain", {0, 400}, Color::white(), 1).get<SpriteRenderer>()->size = {480, 132};
    build();
    ASSERT_EQ(list.quadCount(), 10u);  // nine pieces, then the plain square whole
    EXPECT_NEAR(extent(0).x, 24, 1e-3);
    EXPECT_NEAR(extent(0).y, 24, 1e-3);
    EXPECT_NEAR(extent(4).x, 480 - 48, 1e-3);
    EXPECT_NEAR(extent(8).x, 24, 1e-3);
    EXPECT_NEAR(extent(9).x, 480, 1e-3);
}

// Faces of a row of cells at a pitch that is no whole number of device
// pixels: every face edge lands on a pixel, and every gap between two faces
// is the same whole number of pixels, at least one.
TEST_F(DrawFixture, SnappedGridGapsAreEvenAtEveryScale) {
    struct Case {
        float pitch, gap, pixels;  // local units, local units, device pixels per unit
        float expectedGap;         // device pixels
    };
    for (Case c : {Case{64.53f, 1.03f, 0.991f, 1}, Case{74.46f, 1.2f, 2.6f, 3}, Case{138.3f, 2.2f, 0.991f, 2},
                   Case{64.53f, 0.66f, 1.0f, 1}, Case{37.1f, 0.2f, 0.7f, 1}}) {
        Engine local{hp.platform()};
        for (int i = 0; i < 9; ++i) {
            Object& o = local.create("face");
            o.localPosition = {float(i) * c.pitch + 0.37f, 3.3f, 0};
            auto& r = o.add<SpriteRenderer>();
            r.sprite = local.assets().sprite("builtin/square");
            r.size = {c.pitch - c.gap, c.pitch - c.gap};
            r.pixelSnap = true;
            r.pixelGap = c.gap;
        }
        ASSERT_TRUE(list.build(local, atlas, glyphs, fonts, View::of(local, c.pixels)));
        ASSERT_EQ(list.quadCount(), 9u);
        for (size_t q = 0; q < 9; ++q) {
            const Vertex* v = &list.vertices[q * 4];
            for (float edge : {v[0].x, v[2].x, v[0].y, v[2].y})
                EXPECT_NEAR(edge * c.pixels, std::round(edge * c.pixels), 1e-3) << c.pitch << " quad " << q;
            if (q == 0) continue;
            float gap = (v[0].x - list.vertices[(q - 1) * 4 + 2].x) * c.pixels;
            EXPECT_NEAR(gap, c.expectedGap, 1e-3) << c.pitch << " gap before quad " << q;
        }
    }
}

// A list kept from frame to frame (its sort and text layouts reused) draws
// what a list built afresh draws, after each change.
TEST_F(DrawFixture, AKeptListDrawsWhatAFreshOneDraws) {
    fonts = loadFonts(hp.assets, nullptr);
    if (!fonts.regular) GTEST_SKIP() << "no TrueType font";
    Object& a = square("a", {0, 0}, Color::white(), 1);
    Object& b = square("b", {10, 0}, Color::white(), 2);
    Object& label = e.create("label");
    auto& text = label.add<Text>();
    text.text = "Play";
    text.sortingOrder = 1;
    const Step steps[] = {
        {"nothing", [] {}},
        {"a sorting order swaps", [&] { a.get<SpriteRenderer>()->sortingOrder = 3; }},
        {"a text's sorting order", [&] { text.sortingOrder = 4; }},
        {"a component disabled", [&] { b.get<SpriteRenderer>()->enabled = false; }},
        {"an object added", [&] { square("c", {20, 0}, Color::white(), 0); }},
        {"the text changes", [&] { text.text = "Pause"; }},
        {"its size", [&] { text.fontSize = 55; }},
        {"its alignment", [&] { text.align = Align::Left; }},
        {"it is scaled", [&] { label.localScale = {1.5f, 1.5f, 1}; }},
        {"it is bold", [&] { text.bold = true; }},
        {"the glyph page starts afresh with other glyphs",
         [&] {
             glyphs.reset();
             headless::HeadlessPlatform otherPlatform;
             Engine other{otherPlatform.platform()};
             other.create("t").add<Text>().text = "xyzw 0123";
             DrawList first;
             ASSERT_TRUE(first.build(other, atlas, glyphs, fonts, View::of(other, 1)));
         }},
        {"the text is destroyed", [&] { e.destroy(label); }},
    };
    ASSERT_NO_FATAL_FAILURE(followEach(steps));
}

namespace {
struct Plain : Behaviour<Plain> {};
}  // namespace

// The list keeps its walk of the objects between frames: every change of
// the hierarchy, and every change it does not hear of (transforms, flags,
// colours, held buttons, the focus), draws what a list built afresh draws.
TEST_F(DrawFixture, AKeptWalkFollowsEveryChangeOfTheHierarchy) {
    Object& panel = square("panel", {0, 0}, Color::white(), 0);
    Object& row = e.create("row", &panel);
    Object& a = square("a", {-100, 0}, Color::white(), 1, &row);
    Object& b = square("b", {100, 0}, Color::white(), 1, &row);
    Object& btn = square("btn", {0, 300}, Color::white(), 2);
    btn.require<SpriteRenderer>().size = {200, 100};
    btn.add<BoxCollider>();
    btn.add<Button>();
    square("mark", {20, 0}, Color::white(), 2, &btn);
    Object& tpl = e.createTemplate("tpl");
    tpl.add<SpriteRenderer>().sprite = e.assets().sprite("builtin/square");
    square("inside", {5, 5}, Color::white(), 0, &tpl);
    e.registerScene("extra", [](Engine& en) {
        Object& o = en.create("extraRoot");
        o.localPosition = {0, -400, 0};
        o.add<SpriteRenderer>().sprite = en.assets().sprite("builtin/square");
    });
    Object* made = nullptr;
    const Step steps[] = {
        {"a child moves", [&] { a.localPosition = {-150, 20, 0}; }},
        {"a parent turns and grows", [&] { row.localRotation = 30, row.localScale = {2, 1, 1}; }},
        {"a colour and an order",
         [&] {
             b.require<SpriteRenderer>().color = Color(1, 0, 0, 0.5f);
             b.require<SpriteRenderer>().sortingOrder = -1;
         }},
        {"a sprite disabled", [&] { a.require<SpriteRenderer>().enabled = false; }},
        {"and enabled again", [&] { a.require<SpriteRenderer>().enabled = true; }},
        {"a parent hidden", [&] { row.setActive(false); }},
        {"and shown again", [&] { row.setActive(true); }},
        {"a child reparented to the root", [&] { b.setParent(nullptr); }},
        {"and under the button", [&] { b.setParent(&btn); }},
        {"a component added", [&] { a.add<Text>().text = ""; }},
        {"one that draws nothing added and removed, the hierarchy's version kept",
         [&] {
             uint64_t before = e.hierarchyVersion();
             e.destroy(b.add<Plain>());
             EXPECT_EQ(e.hierarchyVersion(), before);
         }},
        {"an image added, and its rect after it",
         [&] {
             row.add<Image>();
             row.add<Rect>().size = {40, 30};
         }},
        {"the rect destroyed", [&] { e.destroy(row.require<Rect>()); }},
        {"a sprite destroyed", [&] { e.destroy(a.require<SpriteRenderer>()); }},
        {"a template instantiated", [&] { made = &e.instantiate(tpl, &row); }},
        {"the copy moves", [&] { made->localPosition = {0, 60, 0}; }},
        {"an object destroyed", [&] { e.destroy(a); }},
        {"the button held",
         [&] {
             e.pointerDown({540, 1260});
             e.frame(1 / 60.f);
             ASSERT_TRUE(btn.require<Button>().isHeld);
         }},
        {"and let go",
         [&] {
             e.pointerUp({540, 1260});
             e.frame(1 / 60.f);
         }},
        {"the button focused",
         [&] {
             e.keyDown(Key::Up);
             e.frame(1 / 60.f);
             ASSERT_EQ(e.focused(), &btn);
         }},
        {"a scene loaded beside", [&] { e.loadScene("extra", LoadMode::Additive); }},
        {"the panel kept across loads", [&] { e.keepAcrossLoads(panel); }},
        {"the scenes replaced", [&] { e.loadScene("extra"); }},
    };
    ASSERT_NO_FATAL_FAILURE(followEach(steps));
    EXPECT_GT(list.quadCount(), 0u);
}

// A text wholly out of view is not laid out (no glyph drawn for it) until it
// can show, whether its place, its alignment or its turn brings it in; till
// then one stand-in quad, out of view, marks it.
TEST_F(DrawFixture, TextOutOfViewGetsItsGlyphsOnlyOnceItCanShow) {
    fonts = loadFonts(hp.assets, nullptr);
    if (!fonts.regular) GTEST_SKIP() << "no TrueType font";
    struct Case {
        const char* what;
        Vec2 at;  // screen units from the lower left corner
        Align align;
        float turn;
        bool shows;
    };
    const Case cases[] = {
        {"far out on the left", {-1500, 960}, Align::Center, 0, false},
        {"ending out on the left", {-300, 960}, Align::Right, 0, false},
        {"starting out on the left, running in", {-300, 960}, Align::Left, 0, true},
        {"ending out on the left, turned about into view", {-300, 960}, Align::Right, 180, true},
        {"out above", {540, 2200}, Align::Center, 0, false},
    };
    for (const Case& c : cases) {
        Engine local{hp.platform()};
        Object& o = local.create("t");
        o.localPosition = {c.at.x - 540, c.at.y - 960, 0};
        o.localRotation = c.turn;
        auto& t = o.add<Text>();
        t.text = "Nivel 123456";
        t.fontSize = 100;
        t.align = c.align;
        View view = View::of(local, 1);
        view.visible[0] = 0, view.visible[1] = 0, view.visible[2] = 1080, view.visible[3] = 1920;
        GlyphCache cache{512};
        DrawList l;
        ASSERT_TRUE(l.build(local, atlas, cache, fonts, view)) << c.what;
        EXPECT_EQ(cache.size() > 0, c.shows) << c.what;
        if (c.shows) {
            EXPECT_GT(l.quadCount(), 5u) << c.what;
            continue;
        }
        ASSERT_EQ(l.quadCount(), 1u) << c.what;
        float lx = 1e9f, hx = -1e9f, ly = 1e9f, hy = -1e9f;
        for (int k = 0; k < 4; ++k) {
            lx = std::min(lx, l.vertices[size_t(k)].x), hx = std::max(hx, l.vertices[size_t(k)].x);
            ly = std::min(ly, l.vertices[size_t(k)].y), hy = std::max(hy, l.vertices[size_t(k)].y);
        }
        EXPECT_TRUE(hx < 0 || lx > 1080 || hy < 0 || ly > 1920) << c.what;
        // Brought into the middle, it is laid out and drawn.
        o.localPosition = {0, 0, 0};
        ASSERT_TRUE(l.build(local, atlas, cache, fonts, view)) << c.what;
        EXPECT_GT(cache.size(), 0u) << c.what;
        EXPECT_GT(l.quadCount(), 5u) << c.what;
    }
}
