// Window runs: the game on the GL backend (desktop window or browser canvas).
#include "app/brellows/AdSettings.h"
#include "app/brellows/Options.h"
#include "app/brellows/WindowRun.h"
#include "engine/HouseAds.h"
#include "engine/JsonLinesAnalytics.h"
#include "scenes/Scenes.h"

#include <cstdio>
#include <memory>

engine::gl::AppConfig appConfig(const Options& o) {
    engine::gl::AppConfig cfg;
    cfg.assets = o.assets;
    cfg.prefs = o.prefs;
    cfg.seed = o.seed;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.screenshot = o.screenshot;
    cfg.frames = o.frames;
    // The built-in ad network (scripted runs: answering at once) and the
    // analytics file; both live for the whole program.
    static std::unique_ptr<engine::HouseAds> ads;
    static std::unique_ptr<engine::JsonLinesAnalytics> analytics;
    if (!ads) ads = std::make_unique<engine::HouseAds>(houseAdsConfig(!o.script.empty()));
    if (!analytics)
        analytics = std::make_unique<engine::JsonLinesAnalytics>(engine::JsonLinesAnalytics::defaultPath(kStateFolder));
    cfg.ads = ads.get();
    cfg.analytics = analytics.get();
    return cfg;
}

int runWindow(const Options& o) {
    engine::gl::AppConfig cfg = appConfig(o);
    cfg.scene = o.scene;
    cfg.registerScenes = registerScenes;
    cfg.firstScene = firstScene;
    if (o.editor && cfg.scene.empty()) {
        cfg.scene = "Editor";
        cfg.firstScene = nullptr;
    }
    return engine::gl::runApp(cfg);
}
