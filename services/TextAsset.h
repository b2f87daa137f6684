#pragma once
// A text asset as a scene holds it: its asset name (the file name without
// folder or extension) and its full text.
#include "engine/Assets.h"

#include <optional>
#include <string>
#include <string_view>

struct TextAsset {
    std::string name;
    std::string text;

    // Loads "languages/english" as {"english", <text>}; nullopt when missing.
    static std::optional<TextAsset> load(engine::AssetLoader& assets, std::string_view path);
};
