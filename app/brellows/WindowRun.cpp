// Window runs: the game on the GL backend (desktop window or browser canvas).
#include "app/brellows/Options.h"
#include "app/brellows/WindowRun.h"
#include "scenes/Scenes.h"

#include <cstdio>

engine::gl::AppConfig appConfig(const Options& o) {
    engine::gl::AppConfig cfg;
    cfg.assets = o.assets;
    cfg.prefs = o.prefs;
    cfg.seed = o.seed;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.screenshot = o.screenshot;
    cfg.frames = o.frames;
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
