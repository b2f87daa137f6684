#include "scenes/Art.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace art {

namespace {

std::mutex g_mutex;
std::map<std::string, engine::SpritePtr> g_cache;

template <class Make>
engine::SpritePtr cached(const std::string& key, Make make) {
    std::lock_guard lock(g_mutex);
    if (auto it = g_cache.find(key); it != g_cache.end()) return it->second;
    engine::SpritePtr s = make();
    g_cache.emplace(key, s);
    return s;
}

float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Signed distance to a rounded box of w × h centred in the picture.
float roundedBox(float x, float y, float w, float h, float r) {
    float qx = std::fabs(x - w * 0.5f) - (w * 0.5f - r);
    float qy = std::fabs(y - h * 0.5f) - (h * 0.5f - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A channel of 0..1 as a byte.
uint8_t byteOf(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

void put(uint8_t* p, float r, float g, float b, float a) {
    p[0] = byteOf(r);
    p[1] = byteOf(g);
    p[2] = byteOf(b);
    p[3] = byteOf(a);
}

engine::Color rgb(unsigned v) { return engine::Color::hex(v); }

// Distance from (x, y) to the segment a-b.
float segment(float x, float y, float ax, float ay, float bx, float by) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    float qx = px - dx * t, qy = py - dy * t;
    return std::sqrt(qx * qx + qy * qy);
}

constexpr float kPi = 3.14159265f;

// The corners an icon is drawn from that take sines and cosines, worked out
// once rather than for every pixel.
struct IconPoints {
    float cogX0[8], cogY0[8], cogX1[8], cogY1[8];  // the cog's teeth, inner and outer ends
    float starX[10], starY[10];                    // the star's corners, outer first
};

const IconPoints& iconPoints() {
    static const IconPoints p = [] {
        IconPoints q{};
        for (int k = 0; k < 8; ++k) {
            float t = float(k) * kPi / 4;
            q.cogX0[k] = 0.5f + 0.27f * std::cos(t), q.cogY0[k] = 0.5f + 0.27f * std::sin(t);
            q.cogX1[k] = 0.5f + 0.33f * std::cos(t), q.cogY1[k] = 0.5f + 0.33f * std::sin(t);
        }
        for (int k = 0; k < 10; ++k) {
            float t = kPi / 2 + float(k) * kPi / 5, r = k % 2 ? 0.15f : 0.36f;
            q.starX[k] = 0.5f + r * std::cos(t);
            q.starY[k] = 0.48f + r * std::sin(t);
        }
        return q;
    }();
    return p;
}

// Signed distance of an icon's shape at (x, y), in units of a 1 × 1 picture
// with y up; strokes are `w` wide.
float iconShape(Icon kind, float x, float y) {
    constexpr float w = 0.085f;
    switch (kind) {
        case Icon::Back:  // a chevron pointing left
            return std::min(segment(x, y, 0.60f, 0.24f, 0.34f, 0.50f), segment(x, y, 0.34f, 0.50f, 0.60f, 0.76f)) - w;
        case Icon::Undo: {  // an arch over the middle, its left end an arrowhead pointing down
            float dx = x - 0.54f, dy = y - 0.40f;
            constexpr float r = 0.22f;
            float arc = dy < 0 ? 1.0f : std::fabs(std::sqrt(dx * dx + dy * dy) - r) - w;
            float tail = segment(x, y, 0.76f, 0.40f, 0.76f, 0.30f) - w;
            float head = std::min(segment(x, y, 0.18f, 0.50f, 0.32f, 0.34f), segment(x, y, 0.46f, 0.50f, 0.32f, 0.34f)) - w;
            return std::min(arc, std::min(tail, head));
        }
        case Icon::Retry: {  // an open ring, its arrowhead pointing on round
            float dx = x - 0.5f, dy = y - 0.5f;
            float a = std::atan2(dy, dx);  // -pi..pi, 0 to the right
            constexpr float r = 0.26f;
            constexpr float end = 40 * kPi / 180;  // the ring runs from here round to 100°
            bool gap = a > end && a < 100 * kPi / 180;
            float arc = gap ? 1.0f : std::fabs(std::sqrt(dx * dx + dy * dy) - r) - w;
            // A filled triangle at the end, along the clockwise tangent.
            float ex = 0.5f + r * std::cos(end), ey = 0.5f + r * std::sin(end);
            float tx = std::sin(end), ty = -std::cos(end);  // clockwise tangent
            float nx = -ty, ny = tx;
            float px[3] = {ex - tx * 0.15f, ex + nx * 0.15f + tx * 0.02f, ex - nx * 0.15f + tx * 0.02f};
            float py[3] = {ey - ty * 0.15f, ey + ny * 0.15f + ty * 0.02f, ey - ny * 0.15f + ty * 0.02f};
            // Outside any edge: the distance to the nearest edge; inside: minus it.
            float edge = 1e9f;
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                int m = (k + 1) % 3;
                float cross = (px[m] - px[k]) * (y - py[k]) - (py[m] - py[k]) * (x - px[k]);
                float sign = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
                if (cross * sign < 0) inside = false;
                edge = std::min(edge, segment(x, y, px[k], py[k], px[m], py[m]));
            }
            return std::min(arc, inside ? -edge : edge);
        }
        case Icon::Hint: {  // a bulb: a ring above a short base
            float dx = x - 0.5f, dy = y - 0.58f;
            float bulb = std::fabs(std::sqrt(dx * dx + dy * dy) - 0.2f) - w * 0.9f;
            float base1 = segment(x, y, 0.42f, 0.25f, 0.58f, 0.25f) - w * 0.8f;
            float base2 = segment(x, y, 0.45f, 0.13f, 0.55f, 0.13f) - w * 0.8f;
            return std::min(bulb, std::min(base1, base2));
        }
        case Icon::Settings: {  // a cog: a ring with eight teeth
            float dx = x - 0.5f, dy = y - 0.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            float ring = std::fabs(r - 0.2f) - w;
            const IconPoints& pt = iconPoints();
            float tooth = 1e9f;
            for (int k = 0; k < 8; ++k)
                tooth = std::min(tooth, segment(x, y, pt.cogX0[k], pt.cogY0[k], pt.cogX1[k], pt.cogY1[k]) - w);
            return std::min(ring, tooth);
        }
        case Icon::Shop: {  // a bag with a handle
            float body = std::fabs(roundedBox(x - 0.2f, y - 0.16f, 0.6f, 0.46f, 0.06f)) - w * 0.9f;
            float dx = x - 0.5f, dy = y - 0.62f;
            float handle = dy < 0 ? 1.0f : std::fabs(std::sqrt(dx * dx + dy * dy) - 0.13f) - w * 0.8f;
            return std::min(body, handle);
        }
        case Icon::More: {  // four squares in a grid
            float best = 1e9f;
            for (float cx : {0.33f, 0.67f})
                for (float cy : {0.33f, 0.67f}) best = std::min(best, roundedBox(x - cx + 0.12f, y - cy + 0.12f, 0.24f, 0.24f, 0.05f));
            return best;
        }
        case Icon::Star: {  // a five-pointed star's outline
            const float* px = iconPoints().starX;
            const float* py = iconPoints().starY;
            float d = 1e9f;
            for (int k = 0; k < 10; ++k) d = std::min(d, segment(x, y, px[k], py[k], px[(k + 1) % 10], py[(k + 1) % 10]));
            return d - w * 0.8f;
        }
        case Icon::Lock: {  // a padlock: a filled body under a shackle
            float body = roundedBox(x - 0.26f, y - 0.16f, 0.48f, 0.38f, 0.06f);
            float dx = x - 0.5f, dy = y - 0.54f;
            float shackle = dy < 0 ? segment(x, y, 0.34f, 0.54f, 0.34f, 0.5f) - w * 0.8f
                                   : std::fabs(std::sqrt(dx * dx + dy * dy) - 0.16f) - w * 0.8f;
            if (dy < 0) shackle = std::min(shackle, segment(x, y, 0.66f, 0.54f, 0.66f, 0.5f) - w * 0.8f);
            return std::min(body, shackle);
        }
        case Icon::Tick:  // a check mark
            return std::min(segment(x, y, 0.24f, 0.52f, 0.42f, 0.32f), segment(x, y, 0.42f, 0.32f, 0.78f, 0.7f)) - w * 1.1f;
        case Icon::Flame: {  // a filled drop, round below, narrowing to a tip leaning right
            constexpr float cx = 0.5f, cy = 0.36f, r = 0.25f, tx = 0.56f, ty = 0.92f;
            const float dx = tx - cx, dy = ty - cy;
            const float t = std::clamp(((x - cx) * dx + (y - cy) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            const float qx = x - (cx + dx * t), qy = y - (cy + dy * t);
            const float outer = std::sqrt(qx * qx + qy * qy) - r * (1 - t) * (1 - t * 0.3f);
            return outer;
        }
    }
    return 1;
}

// Signed distance of a mark's filled shape at (x, y) in a 1 × 1 picture,
// each filling most of it, with room for the id inside.
float markShape(int shape, float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f;
    float ax = std::fabs(dx), ay = std::fabs(dy);
    switch (shape) {
        case 1: return roundedBox(x - 0.08f, y - 0.08f, 0.84f, 0.84f, 0.1f);  // square
        case 2: return (ax + ay - 0.5f) * 0.7071f;                              // diamond
        case 3: {  // triangle, point up; the id sits low in it
            float ty = y - 0.03f;
            return std::max(ax * 0.866f + (ty - 0.94f) * 0.5f, -ty);
        }
        case 4: return std::max(ax * 0.866f + ay * 0.5f, ay) - 0.42f;  // hexagon, flat top
        case 5:                                                          // plus, thick arms
            return std::min(std::max(ax - 0.47f, ay - 0.2f), std::max(ax - 0.2f, ay - 0.47f));
        default: return std::sqrt(dx * dx + dy * dy) - 0.46f;  // circle
    }
}

}  // namespace

namespace {

// The pixels of a white shape `n` a side, covered where the signed distance
// `shape(u, v)` (u right, v up, 0..1) is below zero. Every call within is
// inlined (the size-optimised web build would call even std::min out of line
// for each of its 16,384 pixels); white needs no colour worked out per pixel.
template <class Shape>
[[gnu::flatten]] std::shared_ptr<const engine::Pixels> paintWhite(int n, const Shape& shape) {
    auto px = std::make_shared<engine::Pixels>();
    px->width = px->height = n;
    px->rgba.resize(size_t(n) * size_t(n) * 4);
    uint8_t* p = px->rgba.data();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x, p += 4) {
            // Rows run top to bottom in the picture, v up in the shape.
            float u = (float(x) + 0.5f) / float(n), v = 1.0f - (float(y) + 0.5f) / float(n);
            p[0] = p[1] = p[2] = 255;
            p[3] = byteOf(cover(shape(u, v) * float(n)));
        }
    return px;
}

// A white 100 × 100 sprite, 128 pixels a side, of `shape` (see paintWhite).
// Drawn when it is first shown: the start builds every screen, most of them
// out of view.
template <class Shape>
engine::SpritePtr whiteShape(const std::string& key, const char* name, Shape shape) {
    return cached(key, [&] {
        auto s = std::make_shared<engine::Sprite>();
        s->name = name;
        s->size = {100, 100};
        s->paint = [shape]() { return paintWhite(128, shape); };
        return engine::SpritePtr(s);
    });
}

}  // namespace

engine::SpritePtr mark(int shape) {
    return whiteShape("mark" + std::to_string(shape), "art/mark", [shape](float u, float v) { return markShape(shape, u, v); });
}

engine::SpritePtr icon(Icon kind) {
    return whiteShape("icon" + std::to_string(int(kind)), "art/icon", [kind](float u, float v) { return iconShape(kind, u, v); });
}

engine::SpritePtr gradient(unsigned topRgb, unsigned bottomRgb) {
    return cached("gradient" + std::to_string(topRgb) + "_" + std::to_string(bottomRgb), [&] {
        auto px = std::make_shared<engine::Pixels>();
        px->width = 4;
        px->height = 256;
        px->rgba.resize(4 * 256 * 4);
        engine::Color t = rgb(topRgb), b = rgb(bottomRgb);
        for (int y = 0; y < 256; ++y) {
            engine::Color c = engine::Color::lerp(t, b, float(y) / 255.0f);
            for (int x = 0; x < 4; ++x) put(&px->rgba[(size_t(y) * 4 + size_t(x)) * 4], c.r, c.g, c.b, 1);
        }
        auto s = std::make_shared<engine::Sprite>();
        s->name = "art/gradient";
        s->size = {100, 100};
        s->pixels = px;
        return engine::SpritePtr(s);
    });
}

engine::SpritePtr panel(float radius, float border, unsigned fillRgb, unsigned borderRgb) {
    std::string key = "panel" + std::to_string(radius) + "_" + std::to_string(border) + "_" + std::to_string(fillRgb) +
                      "_" + std::to_string(borderRgb);
    return cached(key, [&] {
        // One pixel per unit: the corners (radius and border, a pixel more for
        // the edge's smoothing) and a middle of two pixels that stretches.
        const float corner = std::ceil(std::max(radius, border)) + 1;
        const int n = int(2 * corner) + 2;
        auto px = std::make_shared<engine::Pixels>();
        px->width = px->height = n;
        px->rgba.resize(size_t(n) * size_t(n) * 4);
        engine::Color f = rgb(fillRgb), e = rgb(borderRgb);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float d = roundedBox(float(x) + 0.5f, float(y) + 0.5f, float(n), float(n), radius);
                float outer = cover(d);
                float inner = cover(d + border);  // inside the border
                engine::Color c = engine::Color::lerp(e, f, inner);
                put(&px->rgba[(size_t(y) * size_t(n) + size_t(x)) * 4], c.r, c.g, c.b, outer);
            }
        auto s = std::make_shared<engine::Sprite>();
        s->name = "art/panel";
        s->size = {float(n), float(n)};
        s->border = {corner, corner, corner, corner};
        s->pixels = px;
        return engine::SpritePtr(s);
    });
}

engine::SpritePtr wash(float alpha, float radius) {
    return cached("wash" + std::to_string(alpha) + "_" + std::to_string(radius), [&] {
        constexpr int n = 128;
        float r = radius * float(n) / 100.0f;
        auto px = std::make_shared<engine::Pixels>();
        px->width = px->height = n;
        px->rgba.resize(size_t(n) * size_t(n) * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float d = roundedBox(float(x) + 0.5f, float(y) + 0.5f, float(n), float(n), r);
                put(&px->rgba[(size_t(y) * size_t(n) + size_t(x)) * 4], 1, 1, 1, cover(d) * alpha);
            }
        auto s = std::make_shared<engine::Sprite>();
        s->name = "art/wash";
        s->size = {100, 100};
        s->pixels = px;
        return engine::SpritePtr(s);
    });
}

}  // namespace art
