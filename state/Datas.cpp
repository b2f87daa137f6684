/*
 * Reads the asset of whichever difficulty is current at the call and cuts its text into copied
 * lines.
 */
#include "state/Datas.h"

#include "engine/Engine.h"
#include "engine/Errors.h"
#include "state/GameData.h"

std::string Datas::assetPath(std::string_view dataName) {
    return std::string(dataName) + "/" + std::to_string(GameData::difficulty);
}

std::vector<std::string> Datas::getData(std::string_view dataName) {
    const std::string path = assetPath(dataName);
    auto text = engine::Engine::current().assets().text(path);
    if (!text) throw engine::Missing("level asset \"" + path + "\" not found");
    // Reached only once the asset is found, so a throw leaves the previous text in place.
    datas = std::move(*text);

    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = datas.find('\n', start);
        if (end == std::string::npos) {
            // The rest after the last line feed, even when empty: an empty asset gives one empty
            // line.
            lines.emplace_back(datas, start);
            break;
        }
        lines.emplace_back(datas, start, end - start);
        start = end + 1;
    }
    return lines;
}
