/*
 * Reads a text through the asset loader and names it after the last part of its path.
 */
#include "services/TextAsset.h"

std::optional<TextAsset> TextAsset::load(engine::AssetLoader& assets, std::string_view path) {
    auto text = assets.text(path);
    if (!text) return std::nullopt;
    std::string_view name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    // A leading dot is kept, so ".cfg" stays whole.
    if (auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return TextAsset{std::string(name), std::move(*text)};
}
