#pragma once
// Turns the engine's active drawables into quads: sprites and images, text
// and particles, ordered by sorting order then hierarchy order, in batches
// that change texture page as rarely as the order allows; sprites with a
// border in nine slices. No GL here.
#include "engine/Engine.h"
#include "engine/backend/gl/Atlas.h"
#include "engine/backend/gl/Font.h"

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::gl {

struct Vertex {
    float x, y;        // logical screen units, origin bottom-left
    float u, v;
    uint8_t r, g, b, a;  // premultiplied
    float glyph;       // 1 samples the glyph page, 0 the sprite page
};
static_assert(sizeof(Vertex) == 24);

struct Batch {
    int spritePage = 0;
    uint32_t firstQuad = 0, quadCount = 0;
};

// How the world maps to the logical screen.
struct View {
    Vec2 screen{1080, 1920};
    Mat2D worldToScreen;        // world -> logical screen
    float devicePixelsPerUnit = 1;  // device pixels per logical unit
    // What can show, in logical screen units (x0, y0, x1, y1): a sprite not
    // yet in the atlas that lies wholly outside is not painted (a stand-in
    // quad of its place, with no picture, keeps the list's shape). All of
    // the plane unless set.
    float visible[4] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    // The main camera's view, or the default one centred on 0,0.
    static View of(const Engine& e, float devicePixelsPerUnit);
};

// Colour as drawn: components clamped to 0..1 (alpha above 1 is opaque),
// premultiplied, with an extra brightness factor.
void premultiplied(Color c, float brightness, uint8_t out[4]);

// One axis of a nine-sliced sprite drawn over [from, from + length]: the
// positions of its four cuts (`at`) and their texture coordinates (`tex`,
// t0 at the low end of the picture, t1 at the high end). The low and high
// edges keep their size in sprite units; they shrink alike when the length
// cannot hold them. A negative length mirrors.
void sliceAxis(float from, float length, float lowEdge, float highEdge, float spriteLength, float t0, float t1,
               float at[4], float tex[4]);

class DrawList {
public:
    // Returns false when the glyph page ran out of room (reset it and build again).
    // The objects are walked again only when the engine's hierarchy changed.
    bool build(const Engine& e, SpriteAtlas& atlas, GlyphCache& glyphs, const FontSet& fonts, const View& view);
    std::vector<Vertex> vertices;  // four per quad: BL, TL, TR, BR
    std::vector<Batch> batches;
    size_t quadCount() const { return vertices.size() / 4; }

    // Pressed buttons draw this much darker and smaller.
    static constexpr float kHeldBrightness = 0.9f;
    static constexpr float kHeldScale = 0.96f;
    // The focused button (Engine::focused) draws this much larger, in a ring
    // around its collider, above everything of its own.
    static constexpr float kFocusScale = 1.06f;
    static constexpr float kFocusGap = 10, kFocusWidth = 6;  // logical units
    static constexpr Color kFocusColor = Color(1, 1, 1, 0.9f);

private:
    struct Item {
        int order;
        int kind;  // 0 sprite, 1 text, 2 particles, 3 focus ring
        const Component* c;
        Mat2D m;
        float brightness;
        const Rect* rect = nullptr;  // an image's layout rectangle
    };
    void quad(const Mat2D& m, float x0, float y0, float x1, float y1, const Region& r, const uint8_t col[4],
              bool glyph);
    void emitSprite(const Item& it, SpriteAtlas& atlas);
    // Whether [x0, x1] x [y0, y1] under m lies wholly outside the visible area.
    bool unseen(const Mat2D& m, float x0, float y0, float x1, float y1) const;
    bool emitSnapped(const Item& it, const SpriteRenderer& sr, float x0, float y0, Vec2 size, const Region& r,
                     const uint8_t col[4]);
    bool emitText(const Item& it, GlyphCache& glyphs, const FontSet& fonts, const View& view);
    void emitParticles(const Item& it, SpriteAtlas& atlas);
    void emitRing(const Item& it, SpriteAtlas& atlas);
    // The active objects in hierarchy order (each before its subtree), with
    // their drawables and buttons, kept while the engine's hierarchy version
    // stays the same. Transforms, colours and flags are read every frame.
    struct Node {
        const Object* o;
        uint32_t parent;  // node index, or kNoParent
        uint32_t end;     // one past the last node of its subtree
        uint32_t firstPart, partEnd;
        uint32_t firstButton, buttonEnd;
    };
    struct Part {
        const Component* c;
        Component::Drawn kind;
        const Rect* rect;  // an image's layout rectangle, if its object has one
    };
    static constexpr uint32_t kNoParent = ~uint32_t(0);
    void retain(const Engine& e);
    void gather(const Object& o, uint32_t parent);
    void collect(const Object* focus, const View& view);
    uint64_t retained_ = 0;  // the hierarchy version nodes_ was gathered at; 0 none
    std::vector<Node> nodes_;
    std::vector<Part> parts_;
    std::vector<const Button*> buttons_;
    std::vector<Mat2D> worlds_;  // per node this frame: its matrix as its children see it
    std::vector<float> brightness_;
    std::vector<Item> items_;  // in hierarchy order: the first itemCount_ (the storage only grows)
    size_t itemCount_ = 0;
    // The drawing order (indices into items_) depends only on the items'
    // sorting orders: it is sorted again only when those change.
    std::vector<int> orders_;
    std::vector<uint32_t> sorted_;
    // Each text's last layout, kept while its inputs and the glyph page stay
    // the same (a layout is the same for the same inputs on the same page).
    struct LaidText {
        std::string text;
        const FontFace* face = nullptr;
        float fontSize = 0, devicePixels = 0;
        Align align = Align::Center;
        Vec2 box;
        uint64_t glyphPage = 0;  // GlyphCache::generation it was laid out on; 0 not laid out
        bool measured = false;  // reach holds the bounds its glyphs stay within (local units)
        float reach[4] = {0, 0, 0, 0};
        uint32_t usedIn = 0;  // the build that last drew it
        std::vector<LaidGlyph> glyphs;
    };
    std::unordered_map<const Text*, LaidText> laid_;
    uint32_t buildNo_ = 0;
    int page_ = -1;
    float devicePixels_ = 1;  // device pixels per logical unit
    float visible_[4] = {0, 0, 0, 0};  // View::visible widened by the snapping's reach
};

}  // namespace engine::gl
