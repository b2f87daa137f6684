#pragma once
// The window program: platform services, the engine, the renderer and one
// frame() function that both the desktop loop and the browser's animation
// frames call.
#include "engine/Assets.h"
#include "engine/Engine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine::gl {

// The names a program goes by in the backend; the engine has none of its own.
struct AppIdentity {
    std::string name;            // preference folder (desktop), prefix of messages ("name: ...")
    std::string title;           // window title, the test scene's title
    std::string storagePrefix;   // browser: each preference is localStorage[storagePrefix + key]
    std::string timingVariable;  // desktop: start-up stages go to stdout when this is set in the environment
    std::string markPrefix;      // browser: performance marks named markPrefix + stage
    std::string firstFrameKey;   // browser: Module[firstFrameKey] = performance.now() at the first frame
    std::string noDisplayHint;   // desktop: said after "no display to open a window on."
};

struct AppConfig {
    AppIdentity identity;
    std::string assets;  // asset folder; empty = "/assets" (browser), "assets" (desktop)
    std::string prefs;   // preference file (desktop); empty = the default one
    std::optional<uint32_t> seed;
    int width = 0, height = 0;  // window size; 0 = fitted to the screen
    std::string screenshot;     // PNG written after `frames` frames, then exit
    int frames = 60;
    std::string scene;          // first scene; empty = firstScene(), else the test scene
    std::function<void(Engine&)> registerScenes;
    std::function<std::string()> firstScene;
    AdService* ads = nullptr;        // outlive the run
    Analytics* analytics = nullptr;
};

// Runs until the window closes (desktop) or for ever (browser). Returns the
// exit code.
int runApp(const AppConfig& cfg);

// Writes RGBA pixels (rows from the top) as a PNG file.
bool writePng(const std::string& path, const Pixels& px);

// Figures of the running program, for tests and benchmarks.
struct AppStatus {
    unsigned long long frames = 0;     // frames run
    unsigned long long drawn = 0;      // frames drawn
    int drawCalls = 0;
    size_t quads = 0;
    double firstFrameSeconds = -1;     // from start-up to the first drawn frame
    int fbWidth = 0, fbHeight = 0;
};
// Null before runApp has set up the window.
const AppStatus* appStatus();
Engine* appEngine();
// A key for the running engine, as the window's own keys are sent (see
// Engine::keyDown); without one, `done` hears false at once.
void appKey(Key k, std::function<void(bool taken)> done = {});
// Draws the current frame again and reads one framebuffer pixel (origin top-left).
bool appReadPixel(int x, int y, uint8_t rgba[4]);

}  // namespace engine::gl
