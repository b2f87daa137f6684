#pragma once
// Draws the engine's frame with OpenGL ES 2 / WebGL 1: one shader, a sprite
// page and the glyph page bound together, one vertex buffer, usually one or
// two draw calls per frame. Needs a current GL context.
#include "engine/backend/gl/DrawList.h"
#include "engine/backend/gl/Letterbox.h"

#include <cstdint>
#include <vector>

namespace engine::gl {

class GlRenderer {
public:
    GlRenderer(AssetLoader& assets, Log* log);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Builds the frame's quads; returns true when they differ from the last
    // drawn frame (or the size changed), so that an idle game can skip drawing.
    // With a `tolerance` (device pixels), quads that only moved by less than
    // it count as the same.
    bool prepare(const Engine& e, const Letterbox& lb, double tolerance = 0);
    // How far (device pixels) the last prepared quads moved from the last
    // drawn ones, when moving is all they did; negative when they changed
    // otherwise (or nothing was drawn yet, or the size changed).
    double shift() const { return shift_; }
    // Whether, beside that, quads changed that stayed out of the framebuffer
    // (a screen placed aside, still animating): nothing of it shows.
    bool movedOutOfView() const { return movedOutOfView_; }
    // Draws what prepare() built into the current framebuffer. When the
    // framebuffer keeps its picture between frames, only the part that changed
    // since the last drawn frame is painted again.
    void draw();
    // The rectangle the last draw() painted, framebuffer pixels from the
    // bottom left: x0, y0, x1, y1 (all of it unless it drew only a change).
    const int* paintedRect() const { return painted_; }
    // Whether the framebuffer still holds the last drawn frame when the next
    // one is drawn (a preserved back buffer). Off by default.
    void setKeepsPicture(bool keeps) { keepsPicture_ = keeps; }
    // The framebuffer lost its picture (exposed, resized): the next frame is
    // drawn whole.
    void repaintAll() { drawnOnce_ = false; }
    // The framebuffer's pixels, rows from the top.
    Pixels readPixels() const;

    struct Stats {
        int drawCalls = 0;
        size_t quads = 0;
        size_t sentQuads = 0;  // of them, those that reach the painted area
        unsigned long long frames = 0;  // frames drawn
        unsigned long long partialFrames = 0;  // of them, drawn only where they changed
        double paintedShare = 1;  // of the last frame, the share of the framebuffer painted
    };
    const Stats& stats() const { return stats_; }
    const DrawList& drawList() const { return list_; }
    const FontSet& fonts() const { return fonts_; }

    // Behind the logical screen and in the side bars.
    static constexpr Color kBackground = Color::hex(0x12162B);
    static constexpr Color kBars = Color::hex(0x0B0E1C);

private:
    struct Tex {
        uint32_t id = 0, version = 0;
    };
    void upload(Page& p, Tex& t, bool alpha);
    // The rectangle (logical units) where this frame differs from the last
    // drawn one; false when the whole frame has to be painted.
    bool changedArea(float out[4]);
    // See shift(): the prepared quads against the last drawn ones.
    double moved(const Letterbox& lb);
    // The draw calls of the vertices in the bound buffer.
    void drawBatches(const std::vector<Batch>& batches, size_t quads);
    static constexpr uint32_t kIndexedQuads = 16384;  // the index buffer's quads (16-bit indices)
    bool keepsPicture_ = false;
    bool partial_ = false;
    float damage_[4] = {0, 0, 0, 0};
    int painted_[4] = {0, 0, 0, 0};
    double shift_ = -1;
    bool movedOutOfView_ = false;
    Log* log_;
    FontSet fonts_;
    SpriteAtlas atlas_{1024};
    GlyphCache glyphs_{1024};
    DrawList list_;
    std::vector<Vertex> last_;  // the last drawn frame (list_ itself while drawnLatest_)
    std::vector<Batch> lastBatches_;
    bool drawnLatest_ = false;  // list_ holds the frame draw() drew last
    std::vector<uint8_t> reaches_;  // per quad of the drawn frame: whether it reaches the painted area
    std::vector<Vertex> culled_;  // the quads that do, when some do not
    std::vector<Batch> culledBatches_;
    Letterbox lb_, lastLb_;
    bool drawnOnce_ = false;
    Stats stats_;

    uint32_t program_ = 0, vbo_ = 0, ibo_ = 0;
    int uScale_ = -1, uShift_ = -1, uSprites_ = -1, uGlyphs_ = -1;
    int aPos_ = -1, aUv_ = -1, aCol_ = -1, aGlyph_ = -1;
    std::vector<Tex> pageTex_;
    Tex glyphTex_;
    size_t vboBytes_ = 0;
};

}  // namespace engine::gl
