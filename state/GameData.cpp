#include "state/GameData.h"

#include "engine/Engine.h"
#include "engine/Errors.h"
#include "state/Datas.h"
#include "state/PrefKeys.h"

#include <string>

namespace {

constexpr engine::Color rgb255(int r, int g, int b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 255.0f};
}

// Where a level line came from, for failure messages: the asset, the line as
// an editor numbers it, and the level number the game holds.
std::string levelWhere(const std::string& asset, int32_t line) {
    return "level \"" + asset + "\" line " + std::to_string(int64_t(line) + 1) + " (cLevel " +
           std::to_string(line) + ")";
}

// Rejects content that would index outside the board or the palette.
void checkLevel(const engine::Json& root, int32_t r, const std::string& where) {
    if (r < 1 || r > GameData::kMaxBoardSize)
        throw engine::BadData(where + ": board size \"r\" " + std::to_string(r) + " is outside 1.." +
                              std::to_string(GameData::kMaxBoardSize));
    const engine::Json pairs = root["l"];
    const int pairCount = pairs.count();
    if (pairCount > GameData::kMaxPairs)
        throw engine::BadData(where + ": " + std::to_string(pairCount) + " pairs, at most " +
                              std::to_string(GameData::kMaxPairs));
    for (int n = 0; n < pairCount; ++n) {
        const engine::Json v = pairs[n]["v"];
        const int cells = v.count();
        if (cells < 2)
            throw engine::BadData(where + ": pair " + std::to_string(n + 1) + " has " + std::to_string(cells) +
                                  " cells in \"v\", needs at least 2");
        for (int i = 0; i < cells; ++i) {
            const int32_t x = v[i]["x"].asInt();
            const int32_t y = v[i]["y"].asInt();
            if (x < 0 || x >= r || y < 0 || y >= r)
                throw engine::BadData(where + ": pair " + std::to_string(n + 1) + " cell " + std::to_string(i) +
                                      " (" + std::to_string(x) + "," + std::to_string(y) + ") is outside the " +
                                      std::to_string(r) + "x" + std::to_string(r) + " board");
        }
    }
}

}  // namespace

const std::array<engine::Color, GameData::kColorCount>& GameData::palette() {
    static constexpr std::array<engine::Color, kColorCount> colors{
        engine::Color(0, 0, 0, 0),
        rgb255(246, 229, 141), rgb255(254, 190, 118), rgb255(222, 50, 38),   rgb255(187, 220, 89),
        rgb255(224, 250, 251), rgb255(249, 202, 36),  rgb255(240, 147, 43),  rgb255(235, 77, 74),
        rgb255(106, 176, 77),  rgb255(198, 236, 237), rgb255(126, 214, 224), rgb255(225, 85, 252),
        rgb255(49, 51, 108),   rgb255(104, 109, 226), rgb255(149, 175, 192), rgb255(34, 166, 179),
        rgb255(72, 52, 212),   rgb255(190, 46, 221),  rgb255(19, 15, 65),    rgb255(83, 93, 105),
        rgb255(255, 255, 255), rgb255(255, 121, 122),
    };
    return colors;
}

GameData& GameData::getInstance() { return engine::Engine::current().service<GameData>(); }

void GameData::resetData() {
    isWin = false;
    isLock = false;

    const engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    tipRemain = PrefKeys::tipRemain.get(prefs);

    bgList = {};

    std::vector<std::vector<int32_t>> states;
    states.reserve(totalLevel.size());
    for (int32_t d = 0; d < int32_t(totalLevel.size()); ++d) {
        std::vector<int32_t> row;
        row.reserve(size_t(totalLevel[size_t(d)]));
        for (int32_t n = 0; n < totalLevel[size_t(d)]; ++n) row.push_back(PrefKeys::levelState(prefs, d, n));
        states.push_back(std::move(row));
    }
    levelStates = std::move(states);
}

void GameData::init() {
    // 1. The line of the current level, parsed.
    Datas store;
    const std::vector<std::string> lines = store.getData("brellows");
    const std::string asset = Datas::assetPath("brellows");
    const std::string where = levelWhere(asset, cLevel);
    if (cLevel < 0 || size_t(cLevel) >= lines.size())
        throw engine::Missing(where + ": no such line, the asset has " + std::to_string(lines.size()));
    engine::Json root;
    try {
        root = engine::Json::parse(lines[size_t(cLevel)]);
    } catch (const engine::BadData& bad) {
        throw engine::BadData(where + ": not JSON: " + bad.what());
    }
    if (!root.isObject()) throw engine::BadData(where + ": not a JSON object");
    levelData = root;

    // 2. The board size; the whole level is checked against it before it is
    // kept, so a rejected level leaves bsize matching the previous arrays.
    int32_t r = 0;
    if (!engine::parseDecimal(root["r"].asString(), r))
        throw engine::BadData(where + ": \"r\" is missing or not a decimal integer");
    checkLevel(root, r, where);
    bsize = r;

    // 3. The palette.
    colors.assign(palette().begin(), palette().end());

    // 4. Board arrays.
    const size_t cells = size_t(bsize) * size_t(bsize);
    ColorData = std::vector<int32_t>(cells, 0);
    DotColorData = std::vector<int32_t>(cells, 0);

    // 5. The pairs.
    dotPoses = root["l"];

    // 6, 7. One empty path per colour (0 unused); both dots of every pair.
    const int pairCount = dotPoses.count();
    paths = std::vector<std::vector<int32_t>>(1);
    for (int n = 0; n < pairCount; ++n) {
        paths.emplace_back();
        const engine::Json v = dotPoses[n]["v"];
        const engine::Json first = v[0];
        const engine::Json last = v[v.count() - 1];
        DotColorData[size_t(first["x"].asInt() + first["y"].asInt() * bsize)] = n + 1;
        DotColorData[size_t(last["x"].asInt() + last["y"].asInt() * bsize)] = n + 1;
    }

    // 8, 9.
    winLinkCount = pairCount;
    linkedLines = std::vector<int32_t>(paths.size() + 1, 0);
}

void GameData::clearData() {
    engine::Engine& e = engine::Engine::current();
    engine::Object& elements = e.require("GameElementsContainer");
    engine::Object* container = elements.child("Container");
    if (!container) throw engine::Missing("\"GameElementsContainer\" has no child \"Container\"");
    std::vector<engine::Object*> board;
    board.reserve(container->childCount());
    for (const auto& child : container->children()) board.push_back(child.get());
    for (engine::Object* o : board) e.destroy(*o);
}

int32_t GameData::GetSystemLanguage() {
    engine::Device* device = engine::Engine::current().platform().device;
    if (!device) throw engine::Missing("no device to ask for its language");
    return device->language() == "spanish" ? 1 : 0;
}

int32_t GameData::GetPlayerLanguage(std::string_view playerLanguage) {
    return playerLanguage == "spanish" ? 1 : 0;
}
