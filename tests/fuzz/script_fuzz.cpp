// The scripted-run command parser: ScriptRunner::load over the bytes as a
// script, on an engine with the game's scenes. A refused script names its
// line; nothing runs.
#include "app/brellows/ScriptRunner.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    // One engine for the whole run, never destroyed: the engine's per-thread
    // list is gone by the time statics die.
    static engine::Engine& e = [] () -> engine::Engine& {
        auto* hp = new engine::headless::HeadlessPlatform;
        auto* en = new engine::Engine(hp->platform());
        registerScenes(*en);
        return *en;
    }();
    std::ostringstream out, err;
    ScriptRunner runner(e, nullptr, out, err);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    bool ok = runner.load(in);
    if (ok == runner.failed() || (!ok && err.str().rfind("line ", 0) != 0) || !out.str().empty()) {
        std::fprintf(stderr, "script fuzz: load %d, failed %d, error '%s'\n", int(ok), int(runner.failed()),
                     err.str().c_str());
        std::abort();
    }
    return 0;
}
