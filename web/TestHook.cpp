// Test builds of the site only: Module.brellowsTest lets the browser tests
// see what reached the engine and what was drawn, and play a level.
#include "board/Brellow.h"
#include "engine/backend/gl/App.h"
#include "engine/backend/gl/Letterbox.h"
#include "engine/backend/gl/TestScene.h"
#include "screens/MainScript.h"
#include "state/Flow.h"
#include "state/GameData.h"
#include "state/LevelQueue.h"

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

// Framebuffer pixel (origin top-left) of a logical screen point (origin bottom-left).
engine::Vec2 toFramebuffer(engine::Vec2 logical) {
    const auto* st = engine::gl::appStatus();
    auto lb = engine::gl::Letterbox::fit(st ? st->fbWidth : 1, st ? st->fbHeight : 1);
    return {lb.offsetX + logical.x * lb.scale, float(lb.fbHeight) - logical.y * lb.scale};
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

// Brings the game screen in and builds level n of difficulty d, as the main
// menu's continue does but at once: 0 while the screens are still loading
// or the level's file has not arrived (call again), 1 once built, -1 when it
// cannot be.
EMSCRIPTEN_KEEPALIVE int brellows_test_level(int d, int n) {
    engine::Engine* e = engine::gl::appEngine();
    if (!e || d < 0 || d >= GameData::kDifficultyCount || n < 0) return -1;
    engine::Object* game = e->find("all_game");
    engine::Object* screen = game ? game->parent() : nullptr;
    auto* controller = screen ? screen->get<MainScript>() : nullptr;
    // Its slide distance is set when it starts, and it parks the game screen then.
    if (!controller || !(controller->moveX > 0)) return 0;
    // Asked for already and waiting for its file (a later asset bundle): call again.
    GameData& g = GameData::getInstance();
    if (controller->waitingLevel() && GameData::difficulty == d && g.cLevel == n) return 0;
    bool built = false;
    e->guarded("test level", [&] {
        e->service<Flow>().run([d, n](session::Session& s, session::Progress& p, double, session::Effects& out) {
            s.jump(p, d, n, out);
        });
        built = true;
    });
    if (built && controller->waitingLevel()) return 0;
    return built ? 1 : -1;
}

// The board: size, pairs, pairs linked now, every cell's centre in
// framebuffer pixels (row by row from the bottom) and the level's stored
// solution, each path as [x, y, x, y, ...].
EMSCRIPTEN_KEEPALIVE const char* brellows_test_board() {
    static std::string out;
    engine::Engine* e = engine::gl::appEngine();
    GameData* g = e ? e->findService<GameData>() : nullptr;
    engine::Camera* cam = e ? e->mainCamera() : nullptr;
    if (!g || !cam) return "null";
    int n = GameData::bsize, linked = 0;
    for (int32_t v : g->linkedLines) linked += v == 1;
    out = "{\"size\":" + std::to_string(n) + ",\"pairs\":" + std::to_string(g->winLinkCount) +
          ",\"linked\":" + std::to_string(linked) + ",\"won\":" + (g->isWin ? "true" : "false") + ",\"cells\":[";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            engine::Object* c = e->find("BG_" + std::to_string(x) + "_" + std::to_string(y));
            engine::Vec3 s = c ? cam->worldToScreen(c->position()) : engine::Vec3{-1, -1, 0};
            engine::Vec2 p = toFramebuffer({s.x, s.y});
            out += std::string(x || y ? "," : "") + "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
        }
    out += "],\"solution\":[";
    for (size_t i = 0; i < g->level.paths.size(); ++i) {
        out += i ? ",[" : "[";
        const auto& path = g->level.paths[i];
        for (size_t k = 0; k < path.size(); ++k)
            out += (k ? "," : "") + std::to_string(path[k].x) + "," + std::to_string(path[k].y);
        out += "]";
    }
    out += "]}";
    return out.c_str();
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

extern "C" {

// Where the browser test writes an object's name.
EMSCRIPTEN_KEEPALIVE char* brellows_test_name_buffer() {
    static char name[256];
    return name;
}

// The sprite of the first active object named `name`: its bounds in
// framebuffer pixels (origin top-left) and its colour's alpha, or null.
EMSCRIPTEN_KEEPALIVE const char* brellows_test_sprite(const char* name) {
    static std::string out;
    out = "null";
    const auto* st = engine::gl::appStatus();
    engine::Engine* e = engine::gl::appEngine();
    engine::Object* o = e ? e->find(name) : nullptr;
    auto* sr = o ? o->get<engine::SpriteRenderer>() : nullptr;
    engine::Camera* cam = e ? e->mainCamera() : nullptr;
    if (!st || !sr || !cam) return out.c_str();
    auto lb = engine::gl::Letterbox::fit(st->fbWidth, st->fbHeight);
    auto b = sr->bounds();
    engine::Vec3 lo = cam->worldToScreen({b[0].x, b[0].y, 0}), hi = cam->worldToScreen({b[1].x, b[1].y, 0});
    auto px = [&](float x) { return std::to_string(lb.offsetX + x * lb.scale); };
    auto py = [&](float y) { return std::to_string(float(lb.fbHeight) - y * lb.scale); };
    out = "{\"x0\":" + px(lo.x) + ",\"y0\":" + py(hi.y) + ",\"x1\":" + px(hi.x) + ",\"y1\":" + py(lo.y) +
          ",\"alpha\":" + std::to_string(sr->color.a) +
          ",\"picture\":" + quoted(sr->sprite ? sr->sprite->name : std::string()) + "}";
    return out.c_str();
}

// The sized level in play (mode 0 levels, 1 endless, 2 daily), its seed as
// text, whether the board waits for it to be made, the levels made ahead by
// side, whether a job runs, whether the endless level after the last won is
// made, and the stored line of the level in play.
EMSCRIPTEN_KEEPALIVE const char* brellows_test_sized() {
    static std::string out;
    out = "null";
    engine::Engine* e = engine::gl::appEngine();
    if (!e) return out.c_str();
    const GameData& g = GameData::getInstance();
    const session::Sized& z = g.sized;
    bool waiting = false;
    if (engine::Object* game = e->find("all_game"))
        if (engine::Object* screen = game->parent())
            if (auto* m = screen->get<MainScript>()) waiting = m->waitingLevel();
    LevelQueue& q = LevelQueue::get();
    // Endless: the side's level after the one won last (the next in play).
    const bool nextReady = z.mode == session::Mode::Endless && z.side >= session::kMinSide &&
                           z.side <= session::kMaxSide &&
                           q.ready(z.side, session::endlessSeedOf(z, z.side, z.solved[size_t(z.side)]));
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    out = "{\"mode\":" + std::to_string(int(z.mode)) + ",\"side\":" + std::to_string(z.side) +
          ",\"index\":" + std::to_string(z.index) + ",\"seed\":\"" + std::to_string(z.seed) +
          "\",\"today\":" + std::to_string(z.today) + ",\"waiting\":" + flag(waiting) + ",\"busy\":" + flag(q.busy()) +
          ",\"inPlayReady\":" + flag(q.ready(z.side, z.seed)) + ",\"nextReady\":" + flag(nextReady) +
          ",\"line\":" + quoted(q.line(z.side, z.seed)) + "}";
    return out.c_str();
}

// The level on the board: its stored paths as [x, y] cells and how many
// pairs are linked.
EMSCRIPTEN_KEEPALIVE const char* brellows_test_current() {
    static std::string out;
    out = "null";
    if (!engine::gl::appEngine()) return out.c_str();
    const GameData& g = GameData::getInstance();
    int linked = 0;
    for (int32_t v : g.linkedLines) linked += v == 1;
    out = "{\"size\":" + std::to_string(g.bsize) + ",\"linked\":" + std::to_string(linked) + ",\"paths\":[";
    for (size_t k = 0; k < g.level.paths.size(); ++k) {
        out += k ? ",[" : "[";
        for (size_t i = 0; i < g.level.paths[k].size(); ++i) {
            const auto& c = g.level.paths[k][i];
            out += std::string(i ? "," : "") + "[" + std::to_string(c.x) + "," + std::to_string(c.y) + "]";
        }
        out += "]";
    }
    out += "]}";
    return out.c_str();
}
}

EM_JS(void, brellows_test_install, (), {
    Module['brellowsTest'] = {
        'state': function() { return JSON.parse(UTF8ToString(_brellows_test_state())); },
        'pixel': function(x, y) { return _brellows_test_pixel(x, y); },
        'level': function(d, n) { return _brellows_test_level(d, n); },
        'board': function() { return JSON.parse(UTF8ToString(_brellows_test_board())); },
        'sprite': function(name) {
            // An ASCII name, through the hook's own buffer.
            var buf = _brellows_test_name_buffer(), n = Math.min(name.length, 255);
            for (var i = 0; i < n; ++i) HEAPU8[buf + i] = name.charCodeAt(i) & 127;
            HEAPU8[buf + n] = 0;
            return JSON.parse(UTF8ToString(_brellows_test_sprite(buf)));
        },
        'current': function() { return JSON.parse(UTF8ToString(_brellows_test_current())); },
        'sized': function() { return JSON.parse(UTF8ToString(_brellows_test_sized())); },
        // OpenAL's buffers that hold sound (emscripten's AL keeps them by id).
        'soundBuffers': function() {
            if (typeof AL === 'undefined') return [];
            return Object.values(AL.buffers || {})
                .filter(function(b) { return b && b.audioBuf && b.audioBuf.length > 0; })
                .map(function(b) { return {'seconds': b.audioBuf.duration, 'channels': b.audioBuf.numberOfChannels}; });
        },
        'object': function(name) {
            var p = _brellows_test_name_buffer(), n = Math.min(name.length, 255);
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
