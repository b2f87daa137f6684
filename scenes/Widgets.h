#pragma once
// The look shared by the menu scenes, and the small builders they are made
// of: sprites, labels (fixed or following the language), rounded buttons
// with a shadow, icons, the dimming overlay and cards.
#include "engine/Engine.h"
#include "scenes/Art.h"

#include <functional>
#include <string>
#include <string_view>

namespace widgets {

constexpr unsigned kBackgroundTop = 0x12162B;
constexpr unsigned kBackgroundBottom = 0x1A1F3D;
constexpr unsigned kFrame = 0x1C2242;
constexpr unsigned kGrid = 0x2B3262;
constexpr unsigned kText = 0xF3F4F8;
constexpr unsigned kSecondaryText = 0xA9AFCB;
constexpr unsigned kAccent = 0xF9CA24;
constexpr unsigned kAccentText = 0x12162B;
constexpr unsigned kSecondaryButton = 0x262D55;
constexpr unsigned kCard = 0x1C2242;

// Type sizes in logical units.
constexpr float kTitle = 96, kHeader = 64, kButtonText = 52, kBody = 40, kSmall = 32;
constexpr float kControl = 132;  // height of a button, side of a square one
constexpr float kMargin = 48;    // from the screen's top edge to a header's controls

engine::SpriteRenderer& sprite(engine::Object& o, engine::SpritePtr s, engine::Color c, int order,
                               engine::Vec2 size = {0, 0});
// `box` wraps the text (0 wide: one line).
engine::Text& label(engine::Object& parent, const char* name, const std::string& text, float size, unsigned rgb,
                    int order, bool bold = false, engine::Vec2 box = {0, 0});
// A label that follows the language: its text is that of `key`.
engine::Text& localized(engine::Object& parent, const char* name, const char* key, float size, unsigned rgb, int order,
                        bool bold = false, engine::Vec2 box = {0, 0});
// A rounded button with a soft shadow below; `press` gets the button's object.
engine::Object& button(engine::Object& parent, const char* name, engine::Vec2 size, unsigned fill, int order,
                       std::function<void(engine::Object&)> press);
engine::Object& icon(engine::Object& parent, art::Icon kind, float size, unsigned rgb, int order);
// Black at 60 % over the whole window, taking every press under it; it
// follows the window through every resize.
engine::Object& overlay(engine::Object& parent, const char* name, int order);
// A card with a thin rim.
engine::Object& card(engine::Object& parent, const char* name, engine::Vec2 size, int order);
// Resizes a sprite (and the box around it for a card's rim).
void resize(engine::Object& o, engine::Vec2 size);

// A screen's full-screen rectangle `name` (its width the slide distance),
// laid out by `layout` once the scene is built and again after every resize.
engine::Object& screenRect(engine::Engine& e, const char* name,
                           std::function<void(engine::Engine&, engine::Object&)> layout);

// The main camera and the background, unless a loaded scene already has them.
void backdrop(engine::Engine& e);

// The object named `name` at or below `root`, active or not; throws Missing.
engine::Object& part(engine::Object& root, std::string_view name);

}  // namespace widgets
