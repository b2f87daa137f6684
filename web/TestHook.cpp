// Test builds of the site only: Module.brellowsTest lets the browser tests
// see what reached the engine and what was drawn.
#include "engine/backend/gl/App.h"
#include "engine/backend/gl/Letterbox.h"
#include "engine/backend/gl/TestScene.h"

#include <emscripten.h>

#include <string>

namespace {
std::string quoted(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) o += c;
    }
    return o + "\"";
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* brellows_test_state() {
    static std::string out;
    const auto* st = engine::gl::appStatus();
    const auto& tap = engine::gl::tapRecord();
    engine::Engine* e = engine::gl::appEngine();
    out = "{\"frames\":" + std::to_string(st ? st->frames : 0) + ",\"drawn\":" + std::to_string(st ? st->drawn : 0) +
          ",\"drawCalls\":" + std::to_string(st ? st->drawCalls : 0) +
          ",\"quads\":" + std::to_string(st ? st->quads : 0) +
          ",\"fbWidth\":" + std::to_string(st ? st->fbWidth : 0) +
          ",\"fbHeight\":" + std::to_string(st ? st->fbHeight : 0) +
          ",\"screenHeight\":" + std::to_string(e ? e->screenHeight() : 0) +
          ",\"presses\":" + std::to_string(tap.presses) + ",\"releases\":" + std::to_string(tap.releases) +
          ",\"lastPressed\":" + quoted(tap.lastPressed) + ",\"probes\":[";
    // Where the test scene's known colours are, in framebuffer pixels (origin top-left).
    if (st && e) {
        auto lb = engine::gl::Letterbox::fit(st->fbWidth, st->fbHeight);
        bool first = true;
        for (auto& p : engine::gl::testSceneProbes()) {
            float lx = p.world.x + lb.logical.x * 0.5f, ly = p.world.y + lb.logical.y * 0.5f;
            int x = int(lb.offsetX + lx * lb.scale), y = int(float(lb.fbHeight) - ly * lb.scale);
            int rgb = int(p.expected.r * 255 + 0.5f) << 16 | int(p.expected.g * 255 + 0.5f) << 8 |
                      int(p.expected.b * 255 + 0.5f);
            out += std::string(first ? "" : ",") + "{\"what\":" + quoted(p.what) + ",\"x\":" + std::to_string(x) +
                   ",\"y\":" + std::to_string(y) + ",\"rgb\":" + std::to_string(rgb) + "}";
            first = false;
        }
    }
    out += "]}";
    return out.c_str();
}

// Where the browser tests write an object's name (ASCII) for brellows_test_object.
EMSCRIPTEN_KEEPALIVE char* brellows_test_name_buffer() {
    static char name[128];
    return name;
}

// Where the active object `name` is drawn, in framebuffer pixels (origin
// top-left): the centre of its sprite, else its position.
EMSCRIPTEN_KEEPALIVE const char* brellows_test_object(const char* name) {
    static std::string out;
    const auto* st = engine::gl::appStatus();
    engine::Engine* e = engine::gl::appEngine();
    engine::Object* o = e && name ? e->find(name) : nullptr;
    engine::Camera* cam = e ? e->mainCamera() : nullptr;
    if (!st || !o || !cam) return out = "{\"found\":false}", out.c_str();
    engine::Vec3 c = o->position();
    if (auto* s = o->get<engine::SpriteRenderer>()) {
        auto b = s->bounds();
        c = {(b[0].x + b[1].x) * 0.5f, (b[0].y + b[1].y) * 0.5f, c.z};
    }
    engine::Vec3 p = cam->worldToScreen(c);
    auto lb = engine::gl::Letterbox::fit(st->fbWidth, st->fbHeight);
    int x = int(lb.offsetX + p.x * lb.scale), y = int(float(lb.fbHeight) - p.y * lb.scale);
    out = "{\"found\":true,\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
    return out.c_str();
}

// Framebuffer pixel (origin top-left) as 0xRRGGBB, or -1.
EMSCRIPTEN_KEEPALIVE int brellows_test_pixel(int x, int y) {
    uint8_t p[4];
    if (!engine::gl::appReadPixel(x, y, p)) return -1;
    return p[0] << 16 | p[1] << 8 | p[2];
}
}

EM_JS(void, brellows_test_install, (), {
    Module.brellowsTest = {
        state: function() { return JSON.parse(UTF8ToString(_brellows_test_state())); },
        pixel: function(x, y) { return _brellows_test_pixel(x, y); },
        object: function(name) {
            var p = _brellows_test_name_buffer(), n = Math.min(name.length, 127);
            for (var i = 0; i < n; i++) HEAPU8[p + i] = name.charCodeAt(i) & 127;
            HEAPU8[p + n] = 0;
            return JSON.parse(UTF8ToString(_brellows_test_object(p)));
        }
    };
});

namespace {
struct Install {
    Install() { brellows_test_install(); }
} install;
}  // namespace
