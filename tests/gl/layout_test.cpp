// Screen fitting, atlas packing, UTF-8 and text layout.
#include "engine/backend/gl/Atlas.h"
#include "engine/backend/gl/Font.h"
#include "engine/backend/gl/Letterbox.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace engine;
using namespace engine::gl;

TEST(Letterbox, FitsThePortraitScreenToAnyWindow) {
    struct Case {
        int w, h;
        float logicalH, scale;
        int vx, vw;
    } cases[] = {
        {1080, 1920, 1920, 1, 0, 1080},      // exact
        {540, 960, 1920, 0.5f, 0, 540},      // half size
        {1080, 2400, 2400, 1, 0, 1080},      // taller phone: more room, same width
        {1920, 1080, 1920, 0.5625f, 656, 608},  // landscape: bars at the sides
        {1000, 1000, 1920, 1000.f / 1920, 218, 563},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Letterbox lb = Letterbox::fit(c.w, c.h);
        EXPECT_FLOAT_EQ(lb.logical.x, 1080);
        EXPECT_NEAR(lb.logical.y, c.logicalH, 0.01);
        EXPECT_NEAR(lb.scale, c.scale, 1e-4);
        EXPECT_EQ(lb.viewportX, c.vx);
        EXPECT_EQ(lb.viewportWidth, c.vw);
        // Window corners map to the logical screen's corners (origin bottom-left).
        Vec2 bl = lb.toLogical(float(lb.viewportX), float(c.h));
        Vec2 tr = lb.toLogical(float(lb.viewportX + lb.viewportWidth), 0);
        EXPECT_NEAR(bl.x, 0, 1.5);
        EXPECT_NEAR(bl.y, 0, 0.01);
        EXPECT_NEAR(tr.x, 1080, 1.5);
        EXPECT_NEAR(tr.y, lb.logical.y, 0.01);
    }
    Letterbox none = Letterbox::fit(0, 0);  // a minimised window
    EXPECT_GT(none.scale, 0);
}

TEST(Letterbox, TheViewIsTheWholeWindowCentredOnTheScreen) {
    struct Case {
        int w, h;
        float viewW;
    } cases[] = {{1080, 1920, 1080}, {1080, 2400, 1080}, {1920, 1080, 3413.33f}, {915, 412, 4264.08f}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Letterbox lb = Letterbox::fit(c.w, c.h);
        EXPECT_NEAR(lb.view.x, c.viewW, 0.05);
        EXPECT_FLOAT_EQ(lb.view.y, lb.logical.y);
        // The window's left and right edges lie half the view out from the
        // screen's centre, to the pixel the screen is placed on.
        EXPECT_NEAR(lb.toLogical(0, 0).x, 540 - lb.view.x / 2, 1 / lb.scale);
        EXPECT_NEAR(lb.toLogical(float(c.w), 0).x, 540 + lb.view.x / 2, 1 / lb.scale);
    }
}

TEST(ShelfPacker, PlacesWithoutOverlapInsideTheArea) {
    ShelfPacker p(256, 256);
    std::mt19937 rng(3);
    std::vector<RectI> placed;
    for (int i = 0; i < 400; ++i) {
        int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
        if (auto r = p.insert(w, h)) {
            EXPECT_EQ(r->w, w);
            EXPECT_EQ(r->h, h);
            EXPECT_GE(r->x, 0);
            EXPECT_GE(r->y, 0);
            EXPECT_LE(r->x + w, 256);
            EXPECT_LE(r->y + h, 256);
            placed.push_back(*r);
        }
    }
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            auto& a = placed[i];
            auto& b = placed[j];
            bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            ASSERT_TRUE(apart) << i << " overlaps " << j;
        }
    EXPECT_GT(p.occupancy(), 0.5f);
    EXPECT_FALSE(p.insert(257, 1));
    EXPECT_FALSE(p.insert(0, 5));
    p.reset();
    EXPECT_TRUE(p.insert(256, 256));
}

TEST(SpriteAtlas, PlacesASpriteOncePremultipliedWithExtrudedEdges) {
    SpriteAtlas atlas(64);
    auto px = std::make_shared<Pixels>();
    px->width = 2;
    px->height = 1;
    px->rgba = {255, 0, 0, 128, 0, 0, 255, 255};  // half-transparent red, opaque blue
    Sprite s;
    s.pixels = px;
    Region r = atlas.lookup(s);
    Region again = atlas.lookup(s);
    EXPECT_EQ(r.u0, again.u0);
    EXPECT_EQ(r.v0, again.v0);
    Page& page = *atlas.pages()[size_t(r.page)];
    int x = int(r.u0 * float(page.width) + 0.5f), y = int(r.v0 * float(page.height) + 0.5f);
    auto at = [&](int px_, int py) { return &page.rgba[(size_t(py) * size_t(page.width) + size_t(px_)) * 4]; };
    EXPECT_EQ(at(x, y)[0], 128);  // premultiplied
    EXPECT_EQ(at(x, y)[3], 128);
    EXPECT_EQ(at(x + 1, y)[2], 255);
    // The border repeats the edge so filtering at the edge keeps the colour.
    EXPECT_EQ(at(x - 1, y)[0], 128);
    EXPECT_EQ(at(x + 2, y - 1)[2], 255);
    EXPECT_TRUE(page.dirty());

    // Without pixels: the white area. Another atlas places the sprite anew.
    Sprite empty;
    Region w = atlas.lookup(empty);
    EXPECT_EQ(w.u0, atlas.white().u0);
    SpriteAtlas other(64);
    Region r2 = other.lookup(s);
    EXPECT_EQ(other.lookup(s).u0, r2.u0);
    EXPECT_EQ(atlas.lookup(s).u0, atlas.lookup(s).u0);
    // A picture larger than a page gets a page of its own.
    auto big = std::make_shared<Pixels>();
    big->width = 100;
    big->height = 10;
    big->rgba.assign(100 * 10 * 4, 255);
    Sprite b;
    b.pixels = big;
    Region rb = atlas.lookup(b);
    EXPECT_GE(atlas.pages()[size_t(rb.page)]->width, 100);
}

// A page's memory comes uncleared: whatever it held before must never show.
TEST(Page, RowsNotStoredYetReadAsZerosWhateverTheMemoryHeld) {
    Page page(8, 8);
    auto scribble = [&] { std::fill(page.rgba.begin() + size_t(page.zeroedRows()) * 32, page.rgba.end(), 0xAB); };
    auto nonZero = [&](int x, int y) { return page.rgba[(size_t(y) * 8 + size_t(x)) * 4 + 3] != 0; };
    scribble();
    EXPECT_EQ(page.zeroedRows(), 0);
    Pixels dot;
    dot.width = dot.height = 1;
    dot.rgba = {255, 255, 255, 255};
    blitPremultiplied(page, 2, 2, dot, 1);
    EXPECT_EQ(page.zeroedRows(), 4);
    scribble();
    page.prepareAll();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(nonZero(x, y), x >= 1 && x <= 3 && y >= 1 && y <= 3) << x << "," << y;
    // Cleared, the old dot is gone once the rows are stored again.
    uint32_t version = page.version;
    page.clear();
    EXPECT_GT(page.version, version);
    EXPECT_EQ(page.zeroedRows(), 0);
    blitPremultiplied(page, 5, 5, dot, 0);
    EXPECT_EQ(page.zeroedRows(), 6);
    page.prepareAll();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(nonZero(x, y), x == 5 && y == 5) << x << "," << y;
}

TEST(SpriteAtlas, DrawsAPaintedSpriteOnceWhenFirstPlacedAndNeverWhenNotShown) {
    SpriteAtlas atlas(64);
    int calls = 0;
    Sprite s;
    s.paint = [&calls] {
        ++calls;
        auto px = std::make_shared<Pixels>();
        px->width = px->height = 1;
        px->rgba = {0, 255, 0, 255};
        return std::shared_ptr<const Pixels>(px);
    };
    EXPECT_EQ(calls, 0);
    Region r = atlas.lookup(s);
    EXPECT_EQ(calls, 1);
    Page& page = *atlas.pages()[size_t(r.page)];
    const int x = int(r.u0 * float(page.width) + 0.5f), y = int(r.v0 * float(page.height) + 0.5f);
    EXPECT_EQ(page.rgba[(size_t(y) * size_t(page.width) + size_t(x)) * 4 + 1], 255);
    // Another atlas (a new GL context) places the kept picture without drawing it again.
    SpriteAtlas other(64);
    other.lookup(s);
    atlas.lookup(s);
    EXPECT_EQ(calls, 1);
    // Given pixels win over paint; a paint that draws nothing is the white area.
    Sprite given;
    given.pixels = s.picture() ? std::make_shared<Pixels>(*s.picture()) : nullptr;
    given.paint = [&calls] { ++calls; return std::shared_ptr<const Pixels>(); };
    EXPECT_NE(atlas.lookup(given).u0, atlas.white().u0);
    Sprite none;
    none.paint = [] { return std::shared_ptr<const Pixels>(); };
    EXPECT_EQ(atlas.lookup(none).u0, atlas.white().u0);
    EXPECT_EQ(calls, 1);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"abc", U"abc"},
        {"\xc2\xbf\xc3\xb1", U"¿ñ"},
        {"\xe2\x82\xac", U"€"},
        {"\xf0\x9f\x99\x82", U"\U0001F642"},
        {"a\x80" "b", U"a\uFFFDb"},        // stray continuation byte
        {"\xc0\xaf", U"\uFFFD"},           // overlong '/'
        {"\xed\xa0\x80", U"\uFFFD"},       // surrogate
        {"\xe2\x82", U"\uFFFD\uFFFD"},     // cut short
        {"\xff", U"\uFFFD"},
    };
    for (auto& c : cases) EXPECT_EQ(decodeUtf8(c.in), c.out) << c.in;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::HeadlessPlatform hp;
        fonts = loadFonts(hp.assets, nullptr);
        if (!fonts.regular) GTEST_SKIP() << "no TrueType font on this machine";
    }
    FontSet fonts;
};

TEST_F(TextLayoutTest, WrapsAtTheBoxAndAligns) {
    GlyphCache cache(1024);
    TextStyle st;
    st.fontSize = 40;
    st.box = {300, 0};
    st.align = Align::Left;
    std::string text = "one two three four five six seven eight nine ten";
    TextLayout lay = layoutText(text, *fonts.regular, &cache, st);
    ASSERT_TRUE(lay.complete);
    ASSERT_GT(lay.lineWidths.size(), 2u);
    for (float w : lay.lineWidths) EXPECT_LE(w, 300.5f);
    for (auto& g : lay.glyphs) EXPECT_GE(g.x0, -150 - 4);  // left edge of the box (side bearing aside)
    // Height grows with the lines and the block is centred on the origin.
    EXPECT_NEAR(lay.glyphs.front().y1 + lay.glyphs.back().y0, 0, 40);
    // A word longer than the box is broken rather than overflowing it.
    TextLayout longWord = layoutText("abcdefghijklmnopqrstuvwxyzabcdefghij", *fonts.regular, nullptr, st);
    EXPECT_GT(longWord.lineWidths.size(), 1u);
    for (float w : longWord.lineWidths) EXPECT_LE(w, 300.5f);

    // Without a box: Left starts, Center centres, Right ends at x 0.
    TextStyle one;
    one.fontSize = 40;
    for (Align a : {Align::Left, Align::Center, Align::Right}) {
        one.align = a;
        TextLayout l = layoutText("Hola", *fonts.regular, &cache, one);
        float lo = l.glyphs.front().x0, hi = l.glyphs.back().x1;
        float expectLo = a == Align::Left ? 0 : a == Align::Right ? -l.width : -l.width / 2;
        EXPECT_NEAR(lo, expectLo, 6);
        EXPECT_NEAR(hi, expectLo + l.width, 6);
        EXPECT_EQ(l.lineWidths.size(), 1u);
    }
    EXPECT_EQ(layoutText("a\nb\n\nc", *fonts.regular, nullptr, one).lineWidths.size(), 4u);
}

TEST_F(TextLayoutTest, SpanishLettersHaveGlyphsAndSizesShareRasterSteps) {
    for (char32_t c : U"¿¡ñÑáéíóúÁÉÍÓÚü") EXPECT_NE(fonts.regular->glyphIndex(c), 0) << uint32_t(c);
    // Text scaled by a few percent reuses its glyphs; a size twice as big gets new ones.
    EXPECT_EQ(glyphBucket(40), glyphBucket(40.5f));
    EXPECT_GE(glyphBucket(40), 40);
    EXPECT_LT(glyphBucket(40), 45);
    EXPECT_NE(glyphBucket(40), glyphBucket(80));
    GlyphCache cache(1024);
    TextStyle st;
    st.fontSize = 40;
    layoutText("¿Dónde?", *fonts.regular, &cache, st);
    size_t n = cache.size();
    st.devicePixelsPerUnit = 1.01f;
    layoutText("¿Dónde?", *fonts.regular, &cache, st);
    EXPECT_EQ(cache.size(), n);
}

TEST_F(TextLayoutTest, GlyphsKeepAClearBorderOnAnUnclearedPage) {
    GlyphCache cache(64);
    Page& page = cache.page();
    std::fill(page.rgba.begin(), page.rgba.end(), 0xAB);
    TextStyle st;
    st.fontSize = 20;
    ASSERT_TRUE(layoutText("HI", *fonts.regular, &cache, st).complete);
    const int stored = page.zeroedRows();
    ASSERT_GT(stored, 0);
    page.prepareAll();
    EXPECT_TRUE(std::all_of(page.rgba.begin() + size_t(stored) * size_t(page.width), page.rgba.end(),
                            [](uint8_t b) { return b == 0; }));
    // The top row and the left column are the one-pixel border of the first glyph.
    for (int x = 0; x < page.width; ++x) EXPECT_EQ(page.rgba[size_t(x)], 0) << x;
    for (int y = 0; y < page.height; ++y) EXPECT_EQ(page.rgba[size_t(y) * size_t(page.width)], 0) << y;
}

TEST_F(TextLayoutTest, AFullGlyphPageIsReportedAndRecoversAfterReset) {
    GlyphCache cache(64);
    TextStyle st;
    st.fontSize = 60;
    TextLayout lay = layoutText("ABCDEFGHIJ", *fonts.regular, &cache, st);
    EXPECT_FALSE(lay.complete);
    EXPECT_TRUE(cache.full());
    cache.reset();
    st.fontSize = 12;
    EXPECT_TRUE(layoutText("AB", *fonts.regular, &cache, st).complete);
}
