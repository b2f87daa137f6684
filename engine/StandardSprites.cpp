/*
 * Paints a small set of built-in sprites in code, chosen by name, and hands out one shared copy of
 * each. A request looks in a cache under a lock, and only a name not seen before is built. The
 * shapes go through a common painter that turns a per-pixel alpha function into white pixels, so
 * the alpha channel alone carries the shape; the gradient, which differs from top to bottom, fills
 * its pixels itself.
 */
#include "engine/StandardSprites.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace engine {

namespace {

// Coverage of a signed distance (negative inside) with one pixel of smoothing.
float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Every shape here is symmetric about the picture's middle, across and down
// (its distance is taken from the middle, whose offsets mirror exactly): a
// quarter is worked out and copied to the other three.
std::shared_ptr<Pixels> paint(int w, int h, float (*alpha)(float x, float y, int w, int h)) {
    auto px = std::make_shared<Pixels>();
    px->width = w;
    px->height = h;
    px->rgba.resize(size_t(w) * size_t(h) * 4);
    auto set = [&px, w](int x, int y, uint8_t a) {
        uint8_t* p = &px->rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = a;
    };
    // Halves round up so that an odd size still covers its middle row and column, which are then
    // written onto themselves.
    for (int y = 0; y < (h + 1) / 2; ++y)
        for (int x = 0; x < (w + 1) / 2; ++x) {
            // Sampled at pixel centres, so x and w - 1 - x lie equally far from the middle.
            float a = alpha(float(x) + 0.5f, float(y) + 0.5f, w, h);
            const uint8_t v = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
            set(x, y, v);
            set(w - 1 - x, y, v);
            set(x, h - 1 - y, v);
            set(w - 1 - x, h - 1 - y, v);
        }
    return px;
}

// Signed distance in pixels to a box with corner radius r. For the 128 box with r 30.72, the left
// edge's middle pixel gives 30.22 - 30.72 = -0.5, full coverage, while the corner pixel gives
// about 12, none.
float roundedBox(float x, float y, float w, float h, float r) {
    float qx = std::fabs(x - w * 0.5f) - (w * 0.5f - r);
    float qy = std::fabs(y - h * 0.5f) - (h * 0.5f - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

SpritePtr make(std::string_view name) {
    auto s = std::make_shared<Sprite>();
    s->name = "builtin/" + std::string(name);
    s->size = {100, 100};
    if (name == "square") {
        s->pixels = paint(8, 8, [](float, float, int, int) { return 1.0f; });
    } else if (name == "roundedSquare") {
        // 128 pixels span 100 units, so the 30.72 pixel radius is 24 units, the same as the
        // border; change them together.
        s->pixels = paint(128, 128, [](float x, float y, int w, int h) {
            return cover(roundedBox(x, y, float(w), float(h), 30.72f));
        });
        // The corners keep their radius however wide the square is drawn.
        s->border = {24, 24, 24, 24};
    } else if (name == "circle") {
        s->pixels = paint(128, 128, [](float x, float y, int w, int) {
            float c = float(w) * 0.5f;
            return cover(std::hypot(x - c, y - c) - (c - 1));
        });
    } else if (name == "ring") {
        // The smaller of the two coverages keeps only what is inside the outer circle and outside
        // the inner one.
        s->pixels = paint(128, 128, [](float x, float y, int w, int) {
            float c = float(w) * 0.5f;
            float d = std::hypot(x - c, y - c);
            float outer = c - 1, inner = outer - 10.24f;
            return std::min(cover(d - outer), cover(inner - d));
        });
    } else if (name == "bar") {
        s->size = {132, 32};
        // The pivot is the centre of the left round cap: its radius is 32 of 264 pixels, or 16 of
        // 132 units.
        s->pivot = {16.0f / 132.0f, 0.5f};
        s->pixels = paint(264, 64, [](float x, float y, int w, int h) {
            return cover(roundedBox(x, y, float(w), float(h), float(h) * 0.5f));
        });
    } else if (name == "shadow") {
        s->pixels = paint(64, 64, [](float x, float y, int w, int) {
            float c = float(w) * 0.5f;
            float d = std::hypot(x - c, y - c) / c;
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // Squaring softens the fade: 0.6 at the middle, 0.15 halfway out, 0 at the rim.
            return a * a * 0.6f;
        });
    } else if (name == "gradient") {
        s->size = {100, 100};
        auto px = std::make_shared<Pixels>();
        px->width = 4;
        px->height = 256;
        px->rgba.resize(4 * 256 * 4);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 4; ++x) {
                // Runs from 255 in row 0 to 217 in row 255.
                uint8_t v = uint8_t(255 - (y * 38) / 255);
                uint8_t* p = &px->rgba[(size_t(y) * 4 + size_t(x)) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        s->pixels = px;
    } else {
        return nullptr;
    }
    return s;
}

}  // namespace

SpritePtr standardSprite(std::string_view name) {
    static std::mutex m;
    static std::map<std::string, SpritePtr, std::less<>> cache;
    // Held while painting too, so threads asking for the same new name at once build it only once.
    std::lock_guard lock(m);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    SpritePtr s = make(name);
    // An unknown name's null is cached as well.
    cache.emplace(std::string(name), s);
    return s;
}

}  // namespace engine
