#pragma once
// Levels by address: the editor's level as a link to the game's page, and a
// level given by link (a code, the whole address or a level line) played at
// once in the editor's test view. A link that is refused leaves its reason
// for the main menu to show. A linked level is played in the editor scene
// only, where a win records no progress.
#include "engine/Engine.h"
#include "levels/Level.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#ifndef BRELLOWS_LINK_BASE
#define BRELLOWS_LINK_BASE "https://brellows.app/"
#endif

// One per engine (Engine::service).
struct LevelLink {
    // The page that opens levels by address: the page's own address in the
    // browser, the build's setting on desktop.
    std::string base = BRELLOWS_LINK_BASE;
    // Offers an address to the system's share sheet; false when there is
    // none and the address should go on the clipboard instead.
    std::function<bool(const std::string&)> share;
    // The level to play when the editor starts; taken once.
    std::optional<brellows::levels::Level> pending;
    // Why the link given at start was refused; the main menu shows it once.
    std::string fault;
};

LevelLink& levelLink(engine::Engine& e);

// The level of a link text: a level line (a JSON object, its paths chains of
// neighbours), else a code or an address holding one (levels/Link.h). Nothing
// and the reason in `fault` when it does not hold a level the game can win.
std::optional<brellows::levels::Level> linkedLevel(std::string_view text, std::string* fault);

// Sets `pending` or `fault` of the engine's LevelLink from a link text.
// True when the text holds a level.
bool openLink(engine::Engine& e, std::string_view text);
