// The shop panel, shared by the main menu and the game screen: a card with
// the title, three priced offers and a free one, each with its buy button,
// and the close button, over the dimming overlay. Inactive until opened.
#include "menus/PanelBuyCoin.h"
#include "scenes/Scenes.h"
#include "scenes/Widgets.h"

#include <string>

using engine::Object;
using namespace widgets;

namespace {
constexpr engine::Vec2 kCardSize{900, 1240};
constexpr engine::Vec2 kRowSize{780, 170};
constexpr float kRowTop = 300, kRowPitch = 196;
}  // namespace

Object& buildShop(engine::Engine& e, Object& parent, int order) {
    Object& shop = e.create("panelShop", &parent);
    auto& pb = shop.add<PanelBuyCoin>();
    engine::ComponentRef<PanelBuyCoin> ref = &pb;
    auto press = [ref](Object& b) { ref->OnClick2(b); };
    overlay(shop, "overlay", order);
    Object& body = card(shop, PanelBuyCoin::kPanel, kCardSize, order + 2);
    const int o = order + 4;
    label(body, "title", "", kHeader, kText, o, true).object().localPosition = {0, 500, 0};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "row" + std::to_string(i);
        Object& row = e.create(name, &body);
        row.localPosition = {0, kRowTop - float(i) * kRowPitch, 0};
        sprite(row, e.assets().sprite("builtin/roundedSquare"), engine::Color::hex(kSecondaryButton), o, kRowSize);
        // Left-aligned in the row's free width, wrapped onto two lines when long.
        engine::Text& detail = label(row, "lbDetail", "", kBody - 4, kText, o + 1);
        detail.align = engine::Align::Left;
        detail.box = {440, 150};
        detail.object().localPosition = {-130, 0, 0};
        Object& buy = button(row, PanelBuyCoin::kBuyButton, {250, 116}, kAccent, o + 1, press);
        buy.localPosition = {240, 0, 0};
        // The price lies on its buy button; a press on it reaches the button.
        label(row, "lbPrice", "", kBody, kAccentText, o + 3, true).object().localPosition = {240, 0, 0};
    }
    Object& close = button(body, PanelBuyCoin::kCloseButton, {560, kControl}, kSecondaryButton, o, press);
    close.localPosition = {0, -500, 0};
    label(close, "Label", "", kButtonText, kText, o + 1, true);
    shop.setActive(false);
    return shop;
}

