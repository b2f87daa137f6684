#pragma once
// Text: UTF-8 decoding, TrueType faces (stb_truetype), a glyph cache that
// rasterises each glyph at the size it is drawn (in steps of 10 %, so
// scaling text stays crisp without filling the page), and line layout with
// wrapping and alignment.
#include "engine/Components.h"
#include "engine/backend/gl/Atlas.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class AssetLoader;
class Log;
}  // namespace engine

namespace engine::gl {

// Decodes UTF-8; malformed bytes, overlong forms and surrogates give U+FFFD.
std::u32string decodeUtf8(std::string_view s);

// Why TrueType bytes cannot be handed to stb_truetype ("" when they can):
// the table directory, the tables it reads (head, maxp, hhea, hmtx, cmap,
// loca, glyf, kern, GPOS pair adjustments) and every glyph's outline, each
// within its bounds.
std::string checkTrueType(std::string_view bytes);

class FontFace {
public:
    // nullptr, with the reason in `error`, when the bytes are not a usable
    // TrueType font (checkTrueType).
    static std::unique_ptr<FontFace> fromBytes(std::string bytes, std::string name, std::string* error = nullptr);
    ~FontFace();
    const std::string& name() const { return name_; }
    // Font units per em, and vertical metrics in font units (descent < 0).
    float unitsPerEm() const { return unitsPerEm_; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int lineGap() const { return lineGap_; }
    // 0 when the font has no glyph for the code point.
    int glyphIndex(char32_t cp) const;
    int advance(int glyph) const;
    int kern(int g1, int g2) const;
    // Coverage bitmap at `scale` pixels per font unit; offsets from the pen
    // position to the bitmap's top-left, y downwards.
    bool rasterize(int glyph, float scale, Pixels& out, int& xoff, int& yoff) const;

private:
    FontFace() = default;
    bool known(int glyph) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
    float unitsPerEm_ = 1000;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

// Regular and bold faces; bold falls back to regular.
struct FontSet {
    std::unique_ptr<FontFace> regular, bold;
    const FontFace* face(bool wantBold) const { return wantBold && bold ? bold.get() : regular.get(); }
};

// Fonts from the asset folder's "fonts/" (a Regular and a Bold TTF), else the
// first suitable TTF of the system's font folder.
FontSet loadFonts(AssetLoader& assets, Log* log);

// Pixel size at which a glyph drawn `px` device pixels per em is rasterised.
int glyphBucket(float px);

class GlyphCache {
public:
    explicit GlyphCache(int pageSize = 2048);
    struct Glyph {
        int w = 0, h = 0;           // bitmap size (0 for blank glyphs)
        float xoff = 0, yoff = 0;   // bitmap pixels, from the pen, y down
        float scale = 1;            // raster pixels per font unit
        Region region;
    };
    // nullptr when the page is full (reset() and lay out again).
    const Glyph* get(const FontFace& face, int glyph, int bucketPx);
    void reset();
    Page& page() { return page_; }
    size_t size() const { return glyphs_.size(); }
    // True once a get() failed for lack of room since the last reset.
    bool full() const { return full_; }
    // Unique to this cache's current contents, across every cache: a new
    // cache and a reset() each start a new one.
    uint64_t generation() const { return generation_; }

private:
    static uint64_t nextGeneration();
    Page page_;
    ShelfPacker packer_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<const FontFace*, uint32_t> faceIds_;
    bool full_ = false;
    uint64_t generation_ = nextGeneration();
};

struct TextStyle {
    float fontSize = 40;
    Align align = Align::Center;
    Vec2 box{0, 0};             // wrap width (box.x > 0) and the block's frame
    float devicePixelsPerUnit = 1;  // for the raster size
};

struct LaidGlyph {
    float x0, y0, x1, y1;  // local units, y up
    Region region;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<float> lineWidths;
    float width = 0, height = 0;  // of the text block
    bool complete = true;         // false when the glyph page ran out of room
};

// Lays out text centred vertically on the origin. Without a box a line
// starts (Left), is centred on (Center) or ends (Right) at x 0; with a box
// lines wrap at box.x and align inside the box centred on the origin.
// `cache` null measures only.
TextLayout layoutText(std::string_view utf8, const FontFace& face, GlyphCache* cache, const TextStyle& style);

}  // namespace engine::gl
