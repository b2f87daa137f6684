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

void put(uint8_t* p, float r, float g, float b, float a) {
    p[0] = uint8_t(std::lround(std::clamp(r, 0.0f, 1.0f) * 255));
    p[1] = uint8_t(std::lround(std::clamp(g, 0.0f, 1.0f) * 255));
    p[2] = uint8_t(std::lround(std::clamp(b, 0.0f, 1.0f) * 255));
    p[3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
}

engine::Color rgb(unsigned v) { return engine::Color::hex(v); }

}  // namespace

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

engine::SpritePtr panel(float size, float radius, float border, unsigned fillRgb, unsigned borderRgb) {
    std::string key = "panel" + std::to_string(size) + "_" + std::to_string(radius) + "_" + std::to_string(border) +
                      "_" + std::to_string(fillRgb) + "_" + std::to_string(borderRgb);
    return cached(key, [&] {
        // One pixel per unit up to 1024 pixels.
        int n = int(std::min(1024.0f, std::ceil(size)));
        float k = float(n) / size;  // pixels per unit
        auto px = std::make_shared<engine::Pixels>();
        px->width = px->height = n;
        px->rgba.resize(size_t(n) * size_t(n) * 4);
        engine::Color f = rgb(fillRgb), e = rgb(borderRgb);
        float r = radius * k, bw = border * k;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float d = roundedBox(float(x) + 0.5f, float(y) + 0.5f, float(n), float(n), r);
                float outer = cover(d);
                float inner = cover(d + bw);  // inside the border
                engine::Color c = engine::Color::lerp(e, f, inner);
                put(&px->rgba[(size_t(y) * size_t(n) + size_t(x)) * 4], c.r, c.g, c.b, outer);
            }
        auto s = std::make_shared<engine::Sprite>();
        s->name = "art/panel";
        s->size = {size, size};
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
