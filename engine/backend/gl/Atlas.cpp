/*
 * Finds room for pictures on texture pages held in CPU memory and paints them there. A lookup
 * first tries the position cached in the sprite; on a miss the packers are tried in page order,
 * the pixels are painted with a border, and the new position is stored back in the sprite. Pages
 * and packers share an index, so both vectors must grow together.
 */
#include "engine/backend/gl/Atlas.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace engine::gl {

std::optional<RectI> ShelfPacker::insert(int w, int h) {
    if (w <= 0 || h <= 0 || w > width_ || h > height_) return std::nullopt;
    // Best fitting shelf: the lowest one that is tall enough and not too tall.
    Shelf* best = nullptr;
    for (auto& s : shelves_) {
        if (s.h < h || s.x + w > width_) continue;
        // An item 10 high accepts shelves 10 to 20 high; items up to 4 high accept any taller
        // shelf.
        if (s.h > h * 2 && h > 4) continue;  // keep tall shelves for tall items
        if (!best || s.h < best->h) best = &s;
    }
    if (!best) {
        if (top_ + h > height_) {
            // Last chance: any shelf with room, whatever its height.
            for (auto& s : shelves_)
                if (s.h >= h && s.x + w <= width_ && (!best || s.h < best->h)) best = &s;
            if (!best) return std::nullopt;
        } else {
            shelves_.push_back({top_, h, 0});
            top_ += h;
            best = &shelves_.back();
        }
    }
    RectI r{best->x, best->y, w, h};
    best->x += w;
    used_ += (long long)w * h;
    return r;
}

void ShelfPacker::reset() {
    shelves_.clear();
    top_ = 0;
    used_ = 0;
}

Page::Page(int w, int h, int ch) : width(w), height(h), channels(ch), rgba(size_t(w) * size_t(h) * size_t(ch)) {}

void Page::markDirty(int y0, int y1) {
    y0 = std::clamp(y0, 0, height);
    y1 = std::clamp(y1, 0, height);
    if (y1 <= y0) return;
    // An empty range is replaced, not merged, or its zero start would stretch the upload to the
    // top row. Later ranges merge into one span: rows 0-8 and 100-108 give 0-108.
    if (!dirty()) {
        dirtyY0 = y0;
        dirtyY1 = y1;
    } else {
        dirtyY0 = std::min(dirtyY0, y0);
        dirtyY1 = std::max(dirtyY1, y1);
    }
}

void Page::clear() {
    // The old bytes stay in memory until prepare() zeroes their rows again.
    zeroedRows_ = 0;
    ++version;
    clearDirty();
}

void Page::prepare(int y1) {
    y1 = std::clamp(y1, 0, height);
    if (y1 <= zeroedRows_) return;
    const size_t row = size_t(width) * size_t(channels);
    std::memset(rgba.data() + size_t(zeroedRows_) * row, 0, size_t(y1 - zeroedRows_) * row);
    zeroedRows_ = y1;
}

void blitPremultiplied(Page& page, int x, int y, const Pixels& px, int pad) {
    // Must come before the pixel writes, since zeroing these rows later would wipe them.
    page.prepare(y + px.height + pad);
    for (int dy = -pad; dy < px.height + pad; ++dy) {
        int ty = y + dy;
        if (ty < 0 || ty >= page.height) continue;
        // Clamping the source row, and the column below, repeats the edge pixels across the
        // border.
        int sy = std::clamp(dy, 0, px.height - 1);
        for (int dx = -pad; dx < px.width + pad; ++dx) {
            int tx = x + dx;
            if (tx < 0 || tx >= page.width) continue;
            int sx = std::clamp(dx, 0, px.width - 1);
            const uint8_t* s = &px.rgba[(size_t(sy) * size_t(px.width) + size_t(sx)) * 4];
            uint8_t* d = &page.rgba[(size_t(ty) * size_t(page.width) + size_t(tx)) * 4];
            unsigned a = s[3];
            // Adding 127 rounds to nearest: 200 at alpha 127 gives 100, where plain division gives
            // 99.
            d[0] = uint8_t((s[0] * a + 127) / 255);
            d[1] = uint8_t((s[1] * a + 127) / 255);
            d[2] = uint8_t((s[2] * a + 127) / 255);
            d[3] = uint8_t(a);
        }
    }
    page.markDirty(y - pad, y + px.height + pad);
}

namespace {
std::atomic<uint32_t> nextSerial{1};
constexpr int kPad = 2;
}  // namespace

SpriteAtlas::SpriteAtlas(int pageSize) : pageSize_(pageSize), serial_(nextSerial++ & 0xffff) {
    // The serial has 16 bits, so the counter wraps to 0 at 65536; 0 is skipped.
    if (serial_ == 0) serial_ = nextSerial++ & 0xffff;
    Pixels w;
    w.width = w.height = 4;
    w.rgba.assign(4 * 4 * 4, 255);
    white_ = place(w);
    // Sample the middle of the white block so filtering never reaches its edge.
    float cu = (white_.u0 + white_.u1) * 0.5f, cv = (white_.v0 + white_.v1) * 0.5f;
    white_ = {white_.page, cu, cv, cu, cv};
}

Region SpriteAtlas::place(const Pixels& px) {
    int w = px.width + 2 * kPad, h = px.height + 2 * kPad;
    for (size_t i = 0; i < packers_.size(); ++i) {
        if (auto r = packers_[i].insert(w, h)) {
            Page& p = *pages_[i];
            blitPremultiplied(p, r->x + kPad, r->y + kPad, px, kPad);
            return {int(i), float(r->x + kPad) / float(p.width), float(r->y + kPad) / float(p.height),
                    float(r->x + kPad + px.width) / float(p.width), float(r->y + kPad + px.height) / float(p.height)};
        }
    }
    // A new page; a picture larger than a page gets a page of its own size.
    int pw = std::max(pageSize_, w), ph = std::max(pageSize_, h);
    // A 3000x100 picture needs 3004x104 with its border and gets a page of just that size.
    if (w > pageSize_ || h > pageSize_) pw = w, ph = h;
    pages_.push_back(std::make_unique<Page>(pw, ph));
    packers_.emplace_back(pw, ph);
    // The new, empty page is at least w by h, so this call finds room and recurses no further.
    return place(px);
}

bool SpriteAtlas::placed(const Sprite& s, Region& out) const {
    uint32_t tag = serial_ << 16;
    // The upper half of gpu must match this atlas's serial; the lower half is the page index plus
    // one, so 0 means not placed.
    if ((s.gpu & 0xffff0000u) != tag || (s.gpu & 0xffffu) == 0) return false;
    out = {int(s.gpu & 0xffffu) - 1, s.uv[0], s.uv[1], s.uv[2], s.uv[3]};
    return true;
}

Region SpriteAtlas::lookup(const Sprite& s) {
    uint32_t tag = serial_ << 16;
    if (Region r; placed(s, r)) return r;
    const Pixels* px = s.picture();
    if (!px || px->width <= 0 || px->height <= 0 || px->rgba.size() < size_t(px->width) * size_t(px->height) * 4)
        return white_;
    Region r = place(*px);
    s.gpu = tag | uint32_t(r.page + 1);
    s.uv[0] = r.u0;
    s.uv[1] = r.v0;
    s.uv[2] = r.u1;
    s.uv[3] = r.v1;
    return r;
}

}  // namespace engine::gl
