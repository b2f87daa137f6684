// Headless runs: the game on the headless backend with a fixed 1/60 s frame,
// driven by a command script.
#include "app/brellows/AdSettings.h"
#include "app/brellows/Options.h"
#include "app/brellows/ScriptRunner.h"
#include "app/brellows/WindowRun.h"
#include "editor/LevelLink.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

namespace {

// Plays a script inside the window's frame loop: each frame it runs the
// commands that are due; a command needing frames waits in its frame hook.
// Pointer input it queues is read on the next frame.
class ScriptDriver : public engine::Behaviour<ScriptDriver> {
public:
    ScriptRunner* runner = nullptr;
    int pending = 0;
    void started() override { engine().keepAcrossLoads(object()); }
    void frame() override {
        if (!runner || runner->done()) return;
        if (pending > 0 && --pending > 0) return;
        pending = runner->advance();
    }
};

constexpr const char* kScriptScene = "ScriptedRun";

// --screenshot with --script: the script runs in the window, and the picture
// is taken `frames` frames after the script's own frames.
int runScriptedScreenshot(const Options& o, std::istream& in) {
    static std::unique_ptr<ScriptRunner> runner;
    static std::string script;
    script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    engine::gl::AppConfig cfg = appConfig(o);
    cfg.scene = kScriptScene;
    // Check the script and count its frames on a scratch engine first.
    long long planned = 0;
    {
        engine::headless::HeadlessPlatform hp(o.assets.empty() ? std::string(BRELLOWS_ASSET_DIR) : o.assets);
        engine::Engine scratch(hp.platform());
        registerScenes(scratch);
        ScriptRunner check(scratch, nullptr, std::cout, std::cerr);
        std::istringstream lines(script);
        if (!check.load(lines)) return 2;
        planned = check.plannedFrames();
    }
    const long long total = planned + o.frames + 4;
    if (total > std::numeric_limits<int>::max()) {
        std::fprintf(stderr, "brellows: the script runs %lld frames, more than a screenshot run can count\n", planned);
        return 2;
    }
    cfg.frames = int(total);
    cfg.registerScenes = [](engine::Engine& e) {
        registerScenes(e);
        runner = std::make_unique<ScriptRunner>(e, nullptr, std::cout, std::cerr);
        std::istringstream lines(script);
        runner->load(lines);
        e.registerScene(kScriptScene, [](engine::Engine& en) {
            en.create("ScriptDriver").add<ScriptDriver>().runner = runner.get();
        });
    };
    int rc = engine::gl::runApp(cfg);
    if (runner && runner->failed()) return 2;
    return rc;
}

}  // namespace

int runHeadless(const Options& o) {
    if (o.script.empty()) {
        std::fprintf(stderr, "brellows: --headless needs --script FILE\n");
        return 2;
    }
    if (std::error_code ec; o.script != "-" && std::filesystem::is_directory(o.script, ec)) {
        std::fprintf(stderr, "brellows: %s is a folder, not a script\n", o.script.c_str());
        return 2;
    }
    // Read whole and bounded (a script is a few kilobytes); a pipe will do.
    constexpr size_t kMaxScriptBytes = size_t(16) << 20;
    engine::FileRead read = engine::readFileBounded(o.script == "-" ? "/dev/stdin" : o.script, kMaxScriptBytes, false);
    if (!read.ok()) {
        std::fprintf(stderr, "brellows: cannot read %s: %s\n", o.script.c_str(), read.error.c_str());
        return 2;
    }
    std::istringstream text(std::move(read.bytes));
    std::istream* in = &text;
    if (!o.screenshot.empty()) return runScriptedScreenshot(o, *in);
    auto hp = std::make_unique<engine::headless::HeadlessPlatform>(
        o.assets.empty() ? std::string(BRELLOWS_ASSET_DIR) : o.assets, o.prefs, o.seed.value_or(1));
    hp->houseAds.config() = houseAdsConfig(true);
    engine::Engine e(hp->platform());
    registerScenes(e);
    if (o.level) {
        std::string fault;
        if (std::optional<std::string> level = levelOptionText(*o.level, &fault)) openLink(e, *level);
        else levelLink(e).fault = fault;
    }
    if (!o.linkBase.empty()) levelLink(e).base = o.linkBase;
    ScriptRunner runner(e, hp.get(), std::cout, std::cerr);
    if (!runner.load(*in)) return 2;
    for (;;) {
        int k = runner.advance();
        if (runner.failed()) return 2;
        if (k == 0 && runner.done()) break;
        for (int i = 0; i < k; ++i) e.frame(ScriptRunner::kFrame);
    }
    return 0;
}
