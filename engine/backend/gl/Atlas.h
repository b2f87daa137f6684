#pragma once
// CPU side of the texture pages: a shelf packer, RGBA pages that remember
// what changed since the last upload, and the sprite atlas that places each
// sprite's pixels once (premultiplied, with extruded edges for filtering).
#include "engine/Assets.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine::gl {

struct RectI {
    int x = 0, y = 0, w = 0, h = 0;
};

// Packs rectangles into rows ("shelves") of a fixed-size area.
class ShelfPacker {
public:
    ShelfPacker(int width, int height) : width_(width), height_(height) {}
    std::optional<RectI> insert(int w, int h);
    void reset();
    int width() const { return width_; }
    int height() const { return height_; }
    // Fraction of the area taken by placed rectangles.
    float occupancy() const { return float(used_) / float(width_ * height_); }

private:
    struct Shelf {
        int y, h, x;
    };
    int width_, height_;
    int top_ = 0;
    long long used_ = 0;
    std::vector<Shelf> shelves_;
};

// A fixed number of bytes, left as they come from the allocator: a page is
// megabytes, and clearing it all on the CPU at start-up costs more than the
// few rows a first screen paints. Page tracks which rows hold real bytes.
class PageBytes {
public:
    explicit PageBytes(size_t n) : size_(n), bytes_(new uint8_t[n]) {}
    size_t size() const { return size_; }
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    const uint8_t& operator[](size_t i) const { return bytes_[i]; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size_; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};

// One page, rows from the top: RGBA with premultiplied alpha, or one byte
// of coverage per pixel (glyphs). The page reads as zeros where nothing was
// painted; only rows [0, zeroedRows()) are stored as such. Call prepare()
// for the rows about to be written before writing into them, and
// prepareAll() before reading the whole buffer.
struct Page {
    Page(int w, int h, int channels = 4);
    int width, height, channels;
    PageBytes rgba;
    // Rows [dirtyY0, dirtyY1) changed since the last upload.
    int dirtyY0 = 0, dirtyY1 = 0;
    // Bumped when the page is cleared; the GL side re-uploads the page whole.
    uint32_t version = 1;
    void markDirty(int y0, int y1);
    void clearDirty() { dirtyY0 = dirtyY1 = 0; }
    bool dirty() const { return dirtyY1 > dirtyY0; }
    void clear();
    // Stores zeros in the rows below y1 not stored yet.
    void prepare(int y1);
    void prepareAll() { prepare(height); }
    int zeroedRows() const { return zeroedRows_; }

private:
    int zeroedRows_ = 0;
};

struct Region {
    int page = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // v0 is the top row
};

// Sprites packed into shared pages. A sprite is placed on first use and keeps
// its place (in Sprite::gpu / Sprite::uv, tagged with this atlas's serial).
class SpriteAtlas {
public:
    explicit SpriteAtlas(int pageSize = 2048);
    // Where the sprite's pixels are; a sprite without pixels uses a white texel.
    Region lookup(const Sprite& s);
    // Where the sprite already is, without placing (nor painting) it.
    bool placed(const Sprite& s, Region& out) const;
    // A white area (for untextured quads).
    Region white() const { return white_; }
    std::vector<std::unique_ptr<Page>>& pages() { return pages_; }
    int pageSize() const { return pageSize_; }

private:
    Region place(const Pixels& px);
    int pageSize_;
    uint32_t serial_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<ShelfPacker> packers_;
    Region white_;
};

// Copies straight-alpha RGBA into a page at (x, y), premultiplying, with a
// border of `pad` pixels that repeats the edge pixels.
void blitPremultiplied(Page& page, int x, int y, const Pixels& px, int pad);

}  // namespace engine::gl
