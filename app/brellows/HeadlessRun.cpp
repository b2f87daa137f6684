// Headless runs: the game on the headless backend with a fixed 1/60 s frame,
// driven by a command script.
#include "app/brellows/Options.h"
#include "app/brellows/ScriptRunner.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

int runHeadless(const Options& o) {
    if (o.script.empty()) {
        std::fprintf(stderr, "brellows: --headless needs --script FILE\n");
        return 2;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (o.script != "-") {
        file.open(o.script);
        if (!file) {
            std::fprintf(stderr, "brellows: cannot read %s\n", o.script.c_str());
            return 2;
        }
        in = &file;
    }
    auto hp = std::make_unique<engine::headless::HeadlessPlatform>(
        o.assets.empty() ? std::string(BRELLOWS_ASSET_DIR) : o.assets, o.prefs, o.seed.value_or(1));
    engine::Engine e(hp->platform());
    registerScenes(e);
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
