#pragma once
// The level store: loads the text asset of one difficulty and splits it into
// level lines. A new store is made for every level load; nothing is cached.
#include <string>
#include <string_view>
#include <vector>

class Datas {
public:
    // The text asset loaded by the last getData.
    std::string datas;

    // Loads dataName + "/" + GameData::difficulty and returns its lines, split
    // at every line feed (a final line feed gives a last empty line). Throws
    // engine::Missing when the asset does not exist.
    std::vector<std::string> getData(std::string_view dataName);

    // The asset path getData reads for the current difficulty.
    static std::string assetPath(std::string_view dataName);
};
