// A level line through the whole level load and the board build: the line
// is level 0 of difficulty 0, the "Board" scene builds it on the headless
// backend (GameData::init, then Brellow::init), and a few frames run.
// A line the game takes must give a board of bsize² cells, each with a
// dot colour within the pairs.
#include "board/Brellow.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "levels/Level.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The shipped assets, with the line in place of "brellows/0".
class OneLevelAssets : public engine::AssetLoader {
public:
    explicit OneLevelAssets(engine::AssetLoader& inner) : inner_(inner) {}
    std::string line;
    std::optional<std::string> text(std::string_view path) override {
        if (path == "brellows/0") return line;
        return inner_.text(path);
    }
    engine::SpritePtr sprite(std::string_view path) override { return inner_.sprite(path); }
    engine::AudioClipPtr audio(std::string_view path) override { return inner_.audio(path); }
    std::optional<std::string> bytes(std::string_view path) override { return inner_.bytes(path); }

private:
    engine::AssetLoader& inner_;
};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "level fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    engine::headless::HeadlessPlatform hp;
    OneLevelAssets assets(hp.assets);
    assets.line.assign(reinterpret_cast<const char*>(data), size);
    engine::Platform p = hp.platform();
    p.assets = &assets;
    engine::Engine e(p);
    sceneSettings(e).startupLoads = false;
    registerScenes(e);
    e.loadScene(firstScene());
    e.frame(1.0f / 60.0f);
    e.loadScene("Board");
    e.frame(1.0f / 60.0f);

    GameData& g = GameData::getInstance();
    GameData::difficulty = 0;
    g.cLevel = 0;
    bool built = false;
    e.guarded("level fuzz build", [&] {
        e.require("GameElementsContainer").require<Brellow>().init();
        built = true;
    });
    for (int i = 0; i < 3; ++i) e.frame(1.0f / 60.0f);

    // What the game took must agree with the one level model.
    std::string firstLine = assets.line.substr(0, assets.line.find('\n'));
    auto playable = brellows::levels::playableLevel(brellows::levels::readLevel(firstLine));
    if (built) {
        check(playable.has_value(), "a board was built from a level the model refuses");
        const int n = GameData::bsize;
        check(n == playable->size, "board side differs from the level's");
        check(g.bgList.size() == size_t(n) * size_t(n), "cell count is not bsize squared");
        check(g.DotColorData.size() == size_t(n) * size_t(n), "dot table size");
        for (int32_t d : g.DotColorData) check(d >= 0 && size_t(d) < g.paths.size(), "dot colour outside the pairs");
        check(g.linkedLines.size() == g.paths.size() + 1, "linkedLines size");
    }
    return 0;
}
