// Window runs: the game on the GL backend (desktop window or browser canvas).
#include "app/brellows/AdSettings.h"
#include "app/brellows/Options.h"
#include "app/brellows/WindowRun.h"

#include "editor/LevelLink.h"
#include "engine/HouseAds.h"
#include "engine/JsonLinesAnalytics.h"
#include "engine/backend/gl/Services.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser's back, from the page (see its history entry in index.html):
// the system's back for the game, read on the next frame. The page hears
// whether the game took it through Module.onBackDone(taken).
// The browser's share sheet for a level's address, where there is one.
EM_JS(int, brellows_share, (const char* url), {
    if (!navigator.share) return 0;
    var text = UTF8ToString(url);
    // Refused (not cancelled): the clipboard instead.
    navigator.share({ 'title': 'Brellows', 'url': text }).catch(function(e) {
        if (e && e.name !== 'AbortError' && navigator.clipboard) navigator.clipboard.writeText(text).catch(function() {});
    });
    return 1;
});

// The page wrote a later bundle (level files, decorations, sounds, music)
// into /assets (scenes/Scenes.h, assetsArrived).
// `left`: bundles still to come (0 also when the rest failed to arrive).
extern "C" EMSCRIPTEN_KEEPALIVE void brellows_assets_arrived(int left) {
    engine::Engine* e = engine::Engine::currentOrNull();
    if (!e) return;
    GameData::lateAssetsComing = left > 0;
    e->guarded("late assets", [e] { assetsArrived(*e); });
}

extern "C" EMSCRIPTEN_KEEPALIVE void brellows_back() {
    engine::gl::appKey(engine::Key::Back, [](bool taken) {
        EM_ASM({ if (Module['onBackDone']) Module['onBackDone'](!!$0); }, taken);
    });
}
#endif

namespace {

// The game's names in the window backend. Players' saved preferences live
// under the first and third (~/.local/share/brellows/, localStorage
// "brellows.KEY"); the bench and the browser tests read the timing names.
engine::gl::AppIdentity identity() {
    engine::gl::AppIdentity id;
    id.name = "brellows";
    id.title = "Brellows";
    id.storagePrefix = "brellows.";
    id.timingVariable = "BRELLOWS_TIMING";
    id.markPrefix = "brellows-";
    id.firstFrameKey = "brellowsFirstFrame";
    id.noDisplayHint = "Play in the browser with `scripts/play --web`, or run scripted with --headless.";
    return id;
}

}  // namespace

engine::gl::AppConfig appConfig(const Options& o) {
    engine::gl::AppConfig cfg;
    cfg.identity = identity();
#ifdef __EMSCRIPTEN__
    cfg.assets = o.assets;  // the packaged /assets
#else
    cfg.assets = o.assets.empty() ? std::string(BRELLOWS_ASSET_DIR) : o.assets;
#endif
    cfg.prefs = o.prefs;
    cfg.seed = o.seed;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.screenshot = o.screenshot;
    cfg.frames = o.frames;
    // The built-in ad network (scripted runs: answering at once, except when
    // they take a picture, which shows the ads as a player sees them) and the
    // analytics file; both live for the whole program.
    static std::unique_ptr<engine::HouseAds> ads;
    static std::unique_ptr<engine::JsonLinesAnalytics> analytics;
    if (!ads) ads = std::make_unique<engine::HouseAds>(houseAdsConfig(!o.script.empty() && o.screenshot.empty()));
    static engine::gl::ConsoleLog analyticsLog;
    if (!analytics)
        analytics = std::make_unique<engine::JsonLinesAnalytics>(engine::JsonLinesAnalytics::defaultPath(kStateFolder),
                                                                 &analyticsLog);
    cfg.ads = ads.get();
    cfg.analytics = analytics.get();
    return cfg;
}

std::optional<std::string> levelOptionText(const std::string& value, std::string* fault) {
#ifndef __EMSCRIPTEN__
    constexpr std::uintmax_t kMaxLevelFile = std::uintmax_t(64) << 10;
    std::error_code ec;
    if (!value.empty() && value.size() < 4096 && std::filesystem::is_regular_file(value, ec)) {
        const std::uintmax_t bytes = std::filesystem::file_size(value, ec);
        if (ec || bytes > kMaxLevelFile) {
            if (fault) *fault = "the level file " + value + " is too large";
            return std::nullopt;
        }
        std::ifstream in(value, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            if (fault) *fault = "the level file " + value + " cannot be read";
            return std::nullopt;
        }
        return text;
    }
#else
    (void)fault;
#endif
    return value;
}

int runWindow(const Options& o) {
    if (std::string why = firstSceneFault(o.scene); !why.empty()) {
        std::fprintf(stderr, "brellows: --scene: %s\n", why.c_str());
        return 2;
    }
    engine::gl::AppConfig cfg = appConfig(o);
    cfg.scene = o.scene;
    cfg.registerScenes = registerScenes;
    cfg.firstScene = firstScene;
    if (o.editor && cfg.scene.empty()) {
        cfg.scene = "Editor";
        cfg.firstScene = nullptr;
    }
    // A level by link plays in the editor's test view; a refused one leaves
    // its reason for the main menu.
    std::optional<brellows::levels::Level> linked;
    std::string fault;
    if (!o.levelFault.empty()) {
        fault = o.levelFault;
    } else if (o.level) {
        if (std::optional<std::string> text = levelOptionText(*o.level, &fault)) linked = linkedLevel(*text, &fault);
        if (linked && o.scene.empty()) {
            cfg.scene = "Editor";
            cfg.firstScene = nullptr;
        }
    }
    const std::string base = o.linkBase;
    cfg.registerScenes = [linked, fault, base](engine::Engine& e) {
        registerScenes(e);
        LevelLink& link = levelLink(e);
        link.pending = linked;
        link.fault = linked ? std::string() : fault;
        if (!base.empty()) link.base = base;
#ifdef __EMSCRIPTEN__
        link.share = [](const std::string& url) { return brellows_share(url.c_str()) != 0; };
        GameData::lateAssetsComing = EM_ASM_INT({ return Module['brellowsLateAssets'] ? 1 : 0; }) != 0;
#endif
    };
    return engine::gl::runApp(cfg);
}
