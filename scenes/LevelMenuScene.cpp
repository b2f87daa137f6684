// The "LevelMenu" scene: the level screen, middle of the three side-by-side
// screens — a header with back and the title, the five difficulty cards
// (name and progress), and the grid view: the level buttons in pages of
// 5 × 5 with the page dots below. Levels open in order.
//
// Sections: look, the level button, the scene, the layout.
#include "menus/LevelMenu.h"
#include "menus/LevelPager.h"
#include "menus/LockShake.h"
#include "scenes/Scenes.h"
#include "scenes/Widgets.h"
#include "session/Session.h"

#include <algorithm>
#include <array>
#include <string>

using engine::Color;
using engine::ComponentRef;
using engine::Engine;
using engine::Object;
using engine::Vec2;
using namespace widgets;

namespace {

void layout(Engine& e, Object* screen);

constexpr const char* kScreen = "LevelScreen";
constexpr int kOrder = 20;
constexpr Vec2 kCardSize{880, 190};
constexpr float kCardPitch = 220;
// The endless card under the five: the title and count, two rows of chips.
constexpr Vec2 kEndlessSize{880, 430};
constexpr Vec2 kChip{126, 120};
constexpr float kChipPitch = 140;
constexpr float kStackGap = 30;
// The five cards sit this far above the middle of the space below the
// header, the endless card under them; the middle card stays the button
// nearest the screen's middle (the keyboard's first focus).
constexpr float kCardsRaise = 190;
// The grid: 5 × 5 buttons a page, thumb-sized.
constexpr float kButton = 168, kPitch = 196;
constexpr int kColumns = 5, kRows = 5;
// The number's label is drawn at this scale: its font sizes (33, 25) then
// read as 53 and 40 units.
constexpr float kNumberScale = 1.6f;
constexpr size_t kDots = 4;  // pages of the largest difficulty

Object& levelButtonTemplate(Engine& e, Object& grid) {
    Object& b = e.create("levelButton", &grid);
    sprite(b, e.assets().sprite("builtin/roundedSquare"), Color::white(), kOrder, {kButton, kButton});
    b.add<engine::BoxCollider>();
    b.add<engine::Button>();
    b.add<LockShake>();
    engine::Text& number = label(b, "Text", "", LevelMenu::kShortFont, kAccentText, kOrder + 1, true);
    number.object().localScale = {kNumberScale, kNumberScale, 1};
    Object& lock = icon(b, art::Icon::Lock, 80, kText, kOrder + 1);
    lock.setName("lock");
    lock.require<engine::SpriteRenderer>().color = Color(1, 1, 1, 0.75f);
    // A level won perfectly wears a star in its corner.
    Object& star = icon(b, art::Icon::Star, 52, kAccent, kOrder + 2);
    star.setName("star");
    star.localPosition = {kButton / 2 - 24, kButton / 2 - 24, 0};
    star.setActive(false);
    b.setActive(false);
    return b;
}

}  // namespace

// --- the scene ------------------------------------------------------------------------

void levelMenuAssetsArrived(Engine& e) {
    if (Object* screen = e.find(kScreen))
        if (auto* lm = screen->get<LevelMenu>()) lm->showBoardSizes();
}

void buildLevelMenuScene(Engine& e) {
    backdrop(e);
    Object& screen = screenRect(e, kScreen, [](Engine& en, Object& o) { layout(en, &o); });
    auto& lm = screen.add<LevelMenu>();
    lm.enableLock = true;
    ComponentRef<LevelMenu> ref = &lm;
    Object& root = e.create("all_level", &screen);
    lm.all_level = root;

    // Header: back, the title.
    Object& header = e.create("LevelHeader", &root);
    Object& back = button(header, "btnLevelBack", {kControl, kControl}, kSecondaryButton, kOrder,
                          [ref](Object&) { ref->chooseDiff(); });
    icon(back, art::Icon::Back, 76, kText, kOrder + 1);
    lm.levelTitleLabel = &label(header, "levelTitle", "", kHeader, kText, kOrder, true);

    // The difficulty cards.
    Object& panel = e.create("difficultPanel", &root);
    lm.difficultPanel = panel;
    const std::array<engine::Ref*, 5> buttons{&lm.buttonEasy, &lm.buttonMedium, &lm.buttonAdvanced, &lm.buttonHard,
                                              &lm.buttonExpert};
    const std::array<ComponentRef<engine::Text>*, 5> captions{&lm.buttonEasyLabel, &lm.buttonMediumLabel,
                                                              &lm.buttonAdvancedLabel, &lm.buttonHardLabel,
                                                              &lm.buttonExpertLabel};
    for (size_t d = 0; d < buttons.size(); ++d) {
        Object& b = button(panel, LevelMenu::kDifficultyNames[d], kCardSize, kSecondaryButton, kOrder,
                           [ref](Object& o) { ref->selectDifficulty(o); });
        // A dot of the difficulty's colour at the left.
        Object& dot = e.create("Dot", &b);
        dot.localPosition = {-370, 0, 0};
        const std::array<unsigned, 5> tint{0x6AB04D, 0x7ED6E0, 0xF9CA24, 0xF0932B, 0xEB4D4A};
        sprite(dot, e.assets().sprite("builtin/circle"), Color::hex(tint[d]), kOrder + 1, {44, 44});
        engine::Text& name = label(b, "Label", "", kButtonText, kText, kOrder + 1, true);
        name.align = engine::Align::Left;
        name.object().localPosition = {-320, 22, 0};
        *captions[d] = &name;
        engine::Text& sizes = label(b, "Sizes", "", kSmall, kSecondaryText, kOrder + 1);
        sizes.align = engine::Align::Left;
        sizes.object().localPosition = {-320, -38, 0};
        lm.sizeLabels[d] = &sizes;
        engine::Text& progress = label(b, "Progress", "", kBody, kSecondaryText, kOrder + 1);
        progress.align = engine::Align::Right;
        progress.object().localPosition = {390, 22, 0};
        lm.progressLabels[d] = &progress;
        // Stars won, under the levels won.
        engine::Text& stars = label(b, "Stars", "", kSmall, kSecondaryText, kOrder + 1);
        stars.align = engine::Align::Right;
        stars.object().localPosition = {350, -38, 0};
        lm.starLabels[d] = &stars;
        icon(b, art::Icon::Star, 34, kAccent, kOrder + 1).localPosition = {376, -38, 0};
        *buttons[d] = b;
    }

    // The endless card: title, what it is, the count of the side last played
    // on the right, and the chips of the sides.
    Object& endless = card(panel, LevelMenu::kEndlessCard, kEndlessSize, kOrder);
    lm.endlessCard = endless;
    engine::Text& title = label(endless, "Label", "", kButtonText, kText, kOrder + 1, true);
    title.align = engine::Align::Left;
    title.object().localPosition = {-390, kEndlessSize.y / 2 - 62, 0};
    lm.endlessLabel = &title;
    engine::Text& about = label(endless, "Caption", "", kSmall, kSecondaryText, kOrder + 1);
    about.align = engine::Align::Left;
    about.object().localPosition = {-390, kEndlessSize.y / 2 - 120, 0};
    lm.endlessCaption = &about;
    engine::Text& solved = label(endless, "Solved", "", kBody, kSecondaryText, kOrder + 1);
    solved.align = engine::Align::Right;
    solved.object().localPosition = {390, kEndlessSize.y / 2 - 62, 0};
    lm.endlessSolvedLabel = &solved;
    for (int32_t side = session::kMinSide; side <= session::kMaxSide; ++side) {
        const int32_t k = side - session::kMinSide;
        const int32_t row = k < 6 ? 0 : 1, col = k < 6 ? k : k - 6;
        const float rowWidth = float(row == 0 ? 6 : 5) * kChipPitch;
        const std::string name = LevelMenu::chipName(side);
        Object& chip = button(endless, name.c_str(), kChip, kSecondaryButton, kOrder + 2,
                              [ref, side](Object&) { ref->playEndless(side); });
        chip.localPosition = {-rowWidth / 2 + kChipPitch / 2 + float(col) * kChipPitch, -5 - float(row) * 135, 0};
        const std::string text = std::to_string(side) + "\u00D7" + std::to_string(side);
        label(chip, "Label", text, kSmall, kText, kOrder + 3, true);
        lm.sideChips[size_t(k)] = chip;
    }

    // The grid view.
    Object& view = e.create("mainContainer", &root);
    lm.mainContainer = view;
    Object& grid = e.create("levelButtons", &view);
    lm.levelButtonsContainer = grid;
    lm.levelButton = levelButtonTemplate(e, grid);
    auto& pager = grid.add<LevelPager>();
    pager.menu = ref;
    pager.columns = kColumns;
    pager.rows = kRows;
    pager.pitch = {kPitch, kPitch};
    ComponentRef<LevelPager> pages = &pager;
    Object& dots = e.create("pageDots", &view);
    for (size_t k = 0; k < kDots; ++k) {
        Object& dot = e.create("pageDot" + std::to_string(k), &dots);
        sprite(dot, e.assets().sprite("builtin/circle"), Color::white(), kOrder, {26, 26});
        // A thumb-sized target around the small dot.
        dot.add<engine::BoxCollider>().size = {pager.dotSpacing, 120};
        dot.add<engine::Button>().addListener([pages, k](Object&) { pages->goTo(int(k)); });
        lm.pageDots.push_back(dot);
    }
    view.setActive(false);
}

// --- the layout ---------------------------------------------------------------------

namespace {
void layout(Engine& e, Object* screen) {
    const float W = e.screenWidth(), H = e.screenHeight();
    screen->require<engine::Rect>().size = e.screenSize();
    const float headerY = H / 2 - kMargin - kControl / 2;
    Object& header = part(*screen, "LevelHeader");
    header.localPosition = {0, headerY, 0};
    part(header, "btnLevelBack").localPosition = {-W / 2 + 40 + kControl / 2, 0, 0};
    // The cards centred in the space below the header.
    const float top = headerY - kControl / 2;
    const float middle = (top - H / 2) / 2;
    Object& panel = part(*screen, "difficultPanel");
    panel.localPosition = {0, middle, 0};
    for (size_t d = 0; d < LevelMenu::kDifficultyNames.size(); ++d)
        part(panel, LevelMenu::kDifficultyNames[d]).localPosition = {0, (2 - float(d)) * kCardPitch + kCardsRaise, 0};
    const float expert = -2 * kCardPitch + kCardsRaise;
    part(panel, LevelMenu::kEndlessCard).localPosition = {0, expert - kCardSize.y / 2 - kStackGap - kEndlessSize.y / 2, 0};
    // The grid in the same space, the dots under it.
    Object& view = part(*screen, "mainContainer");
    view.localPosition = {0, middle + 40, 0};
    Object& grid = part(view, "levelButtons");
    auto& pager = grid.require<LevelPager>();
    // Two window widths apart: with the menu at rest or waiting aside, no
    // other page is in view, however wide the window.
    const float spacing = 2 * std::max(W, e.viewSize().x);
    if (pager.pageSpacing != spacing) {
        pager.pageSpacing = spacing;
        if (grid.activeInHierarchy()) {
            pager.arrange();
            grid.localPosition.x = -float(pager.page()) * spacing;
        }
    }
    pager.areaHalf = {W / 2, kRows * kPitch / 2 + 60};
    part(view, "pageDots").localPosition = {0, -(kRows * kPitch / 2) - 60, 0};
}
}  // namespace

void layoutLevelMenu(Engine& e) {
    if (Object* screen = e.find(kScreen)) layout(e, screen);
}
