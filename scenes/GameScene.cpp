// The "Game" scene: the game screen for a phone held upright — top bar
// (back, level title over the moves and the part filled, hint with its
// count), the board centred in the space left, bottom bar (undo, retry,
// redo), the banner's strip below it — with the
// level-complete panel, the rate prompt, the hint panel and the shop.
// Also the "Board" scene: the board alone, as the win's test harness sees it.
//
// Sections: look, small builders, the board's templates, the board, the
// game screen, the panels, the scenes.
#include "board/Brellow.h"
#include "board/Constants.h"
#include "board/PathLook.h"
#include "engine/HouseAds.h"
#include "scenes/Art.h"
#include "scenes/Scenes.h"
#include "scenes/Widgets.h"
#include "screens/MainScript.h"
#include "screens/TipPanel.h"
#include "screens/WinPanel.h"
#include "services/GameManager.h"
#include "services/TextLocalizer.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <string>

using engine::Color;
using engine::ComponentRef;
using engine::Engine;
using engine::Object;
using engine::ParticleSystem;
using engine::SpriteRenderer;
using engine::Vec2;

namespace {

// The colours of the shared look.
using widgets::kBackgroundTop;
using widgets::kBackgroundBottom;
using widgets::kFrame;
using widgets::kGrid;
using widgets::kText;
using widgets::kSecondaryText;
using widgets::kAccent;
using widgets::kAccentText;
using widgets::kSecondaryButton;
using widgets::kCard;

// The game screen's bars and controls, in logical units.
constexpr float kBarMargin = 48;    // top bar from the top edge; bottom bar from the banner
constexpr float kControl = 132;     // thumb-sized square controls
constexpr float kBarGap = 24;       // between a bar and the board
constexpr float kBoardHalf = 500;   // the board with its rim: 968 + 2 × 16
constexpr float kIcon = 76;
constexpr float kBadge = 64;
constexpr float kWideButton = 560;

// Sorting orders: the board draws at 0..8 and its confetti at 60.
constexpr int kBarOrder = 20;
constexpr int kPanelOrder = 100;  // win panel; the rate prompt, hint panel and shop lie above
static_assert(kBarOrder < kBannerOrder && 60 < kBannerOrder && kBannerOrder < kPanelOrder,
              "the banner lies over the bars and the confetti, under the panels' veils");

constexpr float kBoardWidth = 968;   // the grid; with its rim, 40 units of margin on a 1080 screen
constexpr float kRim = 16;           // frame around the grid, with the rounded corners
constexpr float kBoardY = -40;
constexpr float kCell = 100;         // the cell template's own size
constexpr float kGridLine = 1.6f;    // grid line width, in cell units
constexpr float kDot = 0.72f;        // dot diameter, of a cell
constexpr float kDecoration = 60;    // decoration, of the dot's 100 units
// Stroke fills grow to 1.4, hint fills to 1.5: a hint fill covers its cell,
// a stroke fill leaves a thin seam between neighbours.
constexpr float kFillSize = kCell / 1.5f;
// The fill is opaque; its colour (board/PathLook.h) is already mixed with
// the face.
constexpr float kWashAlpha = 1.0f;
// The aid's marks: on a path, half a cell once the fill has grown; on a dot,
// most of it, with the colour id inside.
constexpr float kPathMark = 50 / 1.4f;
constexpr float kDotMark = 96;
constexpr float kDotMarkNumber = 38;

SpriteRenderer& sprite(Engine&, Object& o, engine::SpritePtr s, Color c, int order, engine::Vec2 size = {0, 0}) {
    return widgets::sprite(o, std::move(s), c, order, size);
}

using widgets::label;
using widgets::localized;

// A shared button placed at `at`; `press` runs on a click.
Object& button(Engine&, Object& parent, const char* name, Vec2 at, Vec2 size, unsigned fill, int order,
               std::function<void()> press) {
    Object& b = widgets::button(parent, name, size, fill, order, [press = std::move(press)](Object&) { press(); });
    b.localPosition = {at.x, at.y, 0};
    return b;
}

Object& iconOn(Engine& e, Object& b, art::Icon kind, int order) {
    Object& icon = e.create("Icon", &b);
    sprite(e, icon, art::icon(kind), Color::hex(kText), order, {kIcon, kIcon});
    return icon;
}

// A black veil at 60 % over the whole window that takes every press under it.
Object& overlay(Engine&, Object& parent, int order) { return widgets::overlay(parent, "overlay", order); }

Object& card(Engine& e, Object& parent, const char* name, Vec2 size, int order) {
    Object& c = e.create(name, &parent);
    sprite(e, c, e.assets().sprite("builtin/roundedSquare"), Color::hex(kCard), order, size);
    Object& rim = e.create("Rim", &c);
    sprite(e, rim, e.assets().sprite("builtin/roundedSquare"), Color::hex(kGrid), order - 1, {size.x + 4, size.y + 4});
    return c;
}

Object& cellTemplate(Engine& e) {
    Object& cell = e.createTemplate("BG");
    // The cell's own sprite sizes the grid and the collider; it stays invisible.
    sprite(e, cell, e.assets().sprite("builtin/square"), Color::clear(), 1);

    Object& fill = e.create(Constants::CELL_FILL, &cell);
    fill.localScale = {0, 0, 0};
    sprite(e, fill, art::wash(kWashAlpha, 18), Color::clear(), 2, {kFillSize, kFillSize});
    // Above the link line, off unless the colour-blind aid is on.
    Object& mark = e.create(Constants::PATH_MARK, &fill);
    sprite(e, mark, art::mark(0), Color::white(), 5, {kPathMark, kPathMark});
    mark.setActive(false);

    Object& line = e.create("GridLine", &cell);
    sprite(e, line, e.assets().sprite("builtin/square"), Color::hex(kGrid), 1, {kCell, kCell}).pixelSnap = true;

    // The grid lines are the gaps between the faces: snapped, even in width.
    Object& face = e.create("Face", &cell);
    auto& faceSprite = sprite(e, face, e.assets().sprite("builtin/square"), Color::hex(look::kCell), 1,
                              {kCell - kGridLine, kCell - kGridLine});
    faceSprite.pixelSnap = true;
    faceSprite.pixelGap = kGridLine;

    // A faint light from above on every cell.
    Object& sheen = e.create("Sheen", &cell);
    auto& sheenSprite = sprite(e, sheen, art::gradient(0xFFFFFF, kFrame), Color(1, 1, 1, 0.035f), 1,
                               {kCell - kGridLine, kCell - kGridLine});
    sheenSprite.pixelSnap = true;
    sheenSprite.pixelGap = kGridLine;
    return cell;
}

Object& dotTemplate(Engine& e) {
    Object& dot = e.createTemplate(Constants::DOT);
    dot.localScale = {kDot, kDot, 1};
    sprite(e, dot, e.assets().sprite("builtin/circle"), Color::white(), 4);

    Object& burst = e.create(Constants::DOT_BURST, &dot);
    auto& ps = burst.add<ParticleSystem>();
    ps.burstCount = 18;
    ps.startSpeed = 330;
    ps.speedJitter = 0.45f;
    ps.lifetime = 0.45f;
    ps.startSize = 11;
    ps.spread = 360;
    ps.sortingOrder = 8;
    Object& glow = e.create("Glow", &burst);
    auto& gs = glow.add<ParticleSystem>();
    gs.burstCount = 7;
    gs.startSpeed = 110;
    gs.speedJitter = 0.3f;
    gs.lifetime = 0.6f;
    gs.startSize = 24;
    gs.spread = 360;
    gs.sortingOrder = 7;

    Object& deco = e.create(Constants::DOT_DECORATION, &dot);
    sprite(e, deco, nullptr, Color::white(), 6, {kDecoration, kDecoration});
    Object& shadow = e.create(Constants::DOT_DECORATION_SHADOW, &dot);
    shadow.localPosition = {0, -3, 0};
    sprite(e, shadow, nullptr, Color::white(), 5, {kDecoration, kDecoration});
    // A faint light rim keeps the darkest palette colours visible on the board.
    Object& rim = e.create("Rim", &dot);
    sprite(e, rim, e.assets().sprite("builtin/ring"), Color(1, 1, 1, 0.16f), 5, {104, 104});
    // The colour-blind aid's mark in place of the decoration: the colour's
    // shape in ink, its id inside in the dot's colour.
    Object& mark = e.create(Constants::DOT_MARK, &dot);
    sprite(e, mark, art::mark(0), Color::white(), 7, {kDotMark, kDotMark});
    Object& number = e.create(Constants::DOT_MARK_NUMBER, &mark);
    auto& t = number.add<engine::Text>();
    t.fontSize = kDotMarkNumber;
    t.bold = true;
    t.sortingOrder = 8;
    mark.setActive(false);
    return dot;
}

Object& linkTemplate(Engine& e) {
    Object& link = e.createTemplate("Line");
    // The bar runs from its pivot to 100 units right, 32 thick: at the cell's
    // scale it spans one cell pitch and is 0.32 of a cell thick.
    sprite(e, link, e.assets().sprite("builtin/bar"), Color::clear(), 4);
    return link;
}

void confetti(Engine& e, const char* name, float x, float y, float direction) {
    Object& root = e.create(name);
    root.localPosition = {x, y, 0};
    Object& c = e.create(Constants::CONFETTI_PARTICLES, &root);
    auto& ps = c.add<ParticleSystem>();
    ps.confetti = true;
    ps.burstCount = 90;
    ps.startSpeed = 1500;
    ps.speedJitter = 0.4f;
    ps.lifetime = 2.6f;
    ps.startSize = 20;
    ps.gravity = 1300;
    ps.direction = direction;
    ps.spread = 28;
    ps.sortingOrder = 60;
    const auto& pal = GameData::palette();
    for (int id : {1, 2, 3, 4, 6, 8, 9, 11, 12, 14, 16, 18, 22}) {
        Color k = pal[size_t(id)];
        ps.palette.push_back({k.r, k.g, k.b, 1});
    }
}

}  // namespace

Object& buildMainCamera(Engine& e) {
    Object& cam = e.create("Main Camera");
    cam.tag = "MainCamera";
    cam.localPosition = {0, 0, -10};
    auto& c = cam.add<engine::Camera>();
    c.orthographicSize = e.screenHeight() / 2;
    c.followScreen = true;
    return cam;
}

Object& buildBackground(Engine& e) {
    Object& bg = e.create("Background");
    auto& r = sprite(e, bg, art::gradient(kBackgroundTop, kBackgroundBottom), Color::white(), -100, e.viewSize());
    bg.add<engine::ScreenLayout>().apply = [ref = ComponentRef<SpriteRenderer>(r)](Engine& en) {
        if (SpriteRenderer* s = ref.get()) s->size = en.viewSize();
    };
    return bg;
}

Object& buildBoard(Engine& e, Object* parent) {
    Object& game = e.create("GameElementsContainer", parent);
    game.localPosition = {0, kBoardY, 0};
    sprite(e, game, art::panel(0, 0, kFrame, kFrame), Color::white(), 0, {kBoardWidth, kBoardWidth});
    // The rounded frame shows around the grid, whose corner cells are square.
    Object& rim = e.create("Frame", &game);
    const float rimSide = kBoardWidth + 2 * kRim;
    sprite(e, rim, art::panel(24 + kRim, 2, kFrame, kGrid), Color::white(), -1, {rimSide, rimSide});
    auto& b = game.add<Brellow>();

    Object& box = e.create("Container", &game);
    b.container = box;
    b.bgCellTemplate = cellTemplate(e);
    b.cubeTemplate = dotTemplate(e);
    b.linkTemplate = linkTemplate(e);
    for (int k = 0; k < look::kShapeCount; ++k) b.markSprites.push_back(art::mark(k));

    Object& tutorial = e.create("tutorialText", parent);
    tutorial.localPosition = {0, kBoardY + kBoardWidth / 2 + 80, 0};
    auto& t = tutorial.add<engine::Text>();
    t.fontSize = 40;
    t.color = Color::hex(kSecondaryText);
    t.box = {960, 120};
    t.sortingOrder = 10;
    tutorial.setActive(false);
    b.tutorialText = tutorial;

    confetti(e, Constants::LEFT_CONFETTI, 0, 0, 68);
    confetti(e, Constants::RIGHT_CONFETTI, 0, 0, 112);
    placeConfetti(e, -e.screenHeight() / 2 + 60);
    return game;
}

void placeConfetti(Engine& e, float y) {
    const float x = e.screenWidth() / 2 - 20;
    if (Object* c = e.find(Constants::LEFT_CONFETTI)) c->localPosition = {-x, y, 0};
    if (Object* c = e.find(Constants::RIGHT_CONFETTI)) c->localPosition = {x, y, 0};
}

namespace {

// --- the panels -------------------------------------------------------------------

Object& buildWinPanel(Engine& e, Object& screen) {
    Object& panel = e.create("panelWin", &screen);
    auto& wp = panel.add<WinPanel>();
    ComponentRef<WinPanel> ref = &wp;
    overlay(e, panel, kPanelOrder);
    Object& body = card(e, panel, WinPanel::kBody, {880, 680}, kPanelOrder + 2);
    int o = kPanelOrder + 4;
    Object& title = label(body, "completeTitle", "", 72, kText, o, true).object();
    title.localPosition = {0, 190, 0};
    wp.completeTitle = title;
    Object& name = label(body, "levelName", "", 44, kSecondaryText, o).object();
    name.localPosition = {0, 100, 0};
    wp.levelName = name;
    // Whether the board was filled, and the star of a perfect win.
    Object& filled = label(body, "filledLine", "", 36, kSecondaryText, o).object();
    filled.localPosition = {0, 40, 0};
    wp.filledLine = filled;
    Object& star = e.create("winStar", &body);
    star.localPosition = {0, 280, 0};
    sprite(e, star, art::icon(art::Icon::Star), Color::hex(kAccent), o, {96, 96});
    star.setActive(false);
    wp.star = star;
    // A row of the palette's dots, linked: the board's look in small.
    for (int k = 0; k < 5; ++k) {
        Object& dot = e.create("Dot", &body);
        dot.localPosition = {float(k - 2) * 96, -40, 0};
        Color c = GameData::palette()[size_t(k + 1)];
        c.a = 1;
        sprite(e, dot, e.assets().sprite("builtin/circle"), c, o, {44, 44});
    }
    Object& link = e.create("Link", &body);
    link.localPosition = {-192, -40, 0};
    link.localScale = {3.84f, 0.5f, 1};
    sprite(e, link, e.assets().sprite("builtin/bar"), Color::hex(kGrid), o - 1);
    Object& conti = button(e, body, "btnConti", {0, -200}, {kWideButton, kControl}, kAccent, o,
                           [ref] { ref->OnContinueEventHandler(); });
    label(conti, "Label", "", 52, kAccentText, o + 1, true);
    wp.btnConti = conti;
    Object& back = button(e, body, "btnBack", {0, -200}, {kWideButton, kControl}, kSecondaryButton, o,
                          [ref] { ref->OnBackEventHandler(); });
    label(back, "Label", "", 52, kText, o + 1, true);
    wp.btnBack = back;
    return panel;
}

Object& buildRatePrompt(Engine& e, Object& screen, MainScript& main) {
    ComponentRef<MainScript> ms = &main;
    Object& panel = e.create("panelRateUs", &screen);
    const int base = kPanelOrder + 20;
    overlay(e, panel, base);
    Object& box = card(e, panel, "RateContainer", {880, 760}, base + 2);
    const int o = base + 4;
    localized(box, "rateText", "rateText", 44, kText, o, false, {760, 200}).object().localPosition = {0, 230, 0};
    Object& rate = button(e, box, "btnRate", {0, 50}, {kWideButton, kControl}, kAccent, o,
                          [ms] { ms->closeRateUsPanel("rate"); });
    localized(rate, "Label", "btnRate", 52, kAccentText, o + 1, true);
    Object& no = button(e, box, "btnNoRate", {0, -118}, {kWideButton, kControl}, kSecondaryButton, o,
                        [ms] { ms->closeRateUsPanel("norate"); });
    localized(no, "Label", "btnNoThanks", 52, kText, o + 1, true);
    Object& later = button(e, box, "btnRateLater", {0, -286}, {kWideButton, kControl}, kSecondaryButton, o,
                           [ms] { ms->closeRateUsPanel("later"); });
    localized(later, "Label", "btnLater", 52, kText, o + 1, true);
    main.panelRateUs = panel;
    main.panelRateContainer = box;
    return panel;
}

Object& buildTipPanel(Engine& e, Object& screen) {
    Object& panel = e.create("panelTip", &screen);
    auto& tp = panel.add<TipPanel>();
    ComponentRef<TipPanel> ref = &tp;
    const int base = kPanelOrder + 40;
    Object& veil = overlay(e, panel, base);
    veil.setActive(false);
    tp.overlay = veil;
    // Waits beside the screen; slides in to the centre.
    Object& body = card(e, panel, "bg", {900, 900}, base + 2);
    body.localPosition = {e.screenWidth(), 0, 0};
    tp.bg = body;
    const int o = base + 4;
    label(body, "tipTitle", "", 64, kText, o, true).object().localPosition = {0, 340, 0};
    label(body, "TipWarning", "", 40, kSecondaryText, o, false, {780, 160}).object().localPosition = {0, 200, 0};
    Object& bulb = e.create("Bulb", &body);
    bulb.localPosition = {0, 70, 0};
    sprite(e, bulb, art::icon(art::Icon::Hint), Color::hex(kAccent), o, {110, 110});
    label(body, "lb_notip", "", 44, kAccent, o, true).object().localPosition = {0, -50, 0};
    Object& yes = button(e, body, "btnYes", {-200, -190}, {360, kControl}, kAccent, o, [ref] { ref->yesHandler(); });
    label(yes, "Label", "", 52, kAccentText, o + 1, true);
    Object& no = button(e, body, "btnNo", {200, -190}, {360, kControl}, kSecondaryButton, o, [ref] { ref->noHandler(); });
    label(no, "Label", "", 52, kText, o + 1, true);
    Object& store = button(e, body, "btnStore", {0, -350}, {760, kControl}, kSecondaryButton, o, [ref] { ref->buyNow(); });
    localized(store, "Label", "titleShop", 52, kText, o + 1, true);
    return panel;
}

// --- the game screen ----------------------------------------------------------------

// The objects the game screen's layout places.
struct GameScreenLayout {
    engine::Ref top, back, tip, board, bottom, tipBody;
    ComponentRef<TipPanel> tips;

    // Bars at the top and bottom of the screen, the board centred in the
    // space between them, the tutorial line above the board; the hint panel
    // waits beyond the right edge of the window.
    void apply(Engine& e) const {
        const float W = e.screenWidth(), H = e.screenHeight();
        const float banner = engine::HouseAds::bannerHeight(W);
        const float topY = H / 2 - kBarMargin - kControl / 2;
        const float bottomY = -H / 2 + banner + kBarMargin * 0.75f + kControl / 2;
        const float boardTop = topY - kControl / 2 - kBarGap;
        const float boardBottom = bottomY + kControl / 2 + kBarGap;
        const float boardY = (boardTop + boardBottom) / 2;
        const float side = W / 2 - 40 - kControl / 2;
        if (Object* o = top.get()) o->localPosition = {0, topY, 0};
        if (Object* o = back.get()) o->localPosition = {-side, 0, 0};
        if (Object* o = tip.get()) o->localPosition = {side, 0, 0};
        if (Object* o = bottom.get()) o->localPosition = {0, bottomY, 0};
        if (Object* o = board.get()) {
            Brellow& b = o->require<Brellow>();
            b.fit({0, boardY}, {W - 2 * kBarGap, boardTop - boardBottom});
            if (Object* tutorial = b.tutorialText.get())
                tutorial->localPosition = {0, (boardY + kBoardHalf * o->localScale.y + boardTop) / 2, 0};
        }
        // Confetti from both lower corners, above the banner.
        placeConfetti(e, -H / 2 + banner + 40);
        const TipPanel* t = tips.get();
        if (Object* o = tipBody.get(); o && (!t || !t->isShowed)) o->localPosition = {e.viewSize().x, 0, 0};
    }
};

void buildGameScreen(Engine& e) {
    // The screen rectangle and its root.
    Object& screenRect = e.create("GameScreen");
    auto& rect = screenRect.add<engine::Rect>();
    rect.fillScreen = true;
    rect.size = e.screenSize();
    auto& main = screenRect.add<MainScript>();
    ComponentRef<MainScript> ms = &main;
    Object& root = e.create(MainScript::kAllGame, &screenRect);

    // Top bar: back, the level title, the hint button with its count.
    Object& top = e.create("TopBar", &root);
    Object& back = button(e, top, "btnGameBack", {0, 0}, {kControl, kControl}, kSecondaryButton, kBarOrder,
                          [ms] { ms->loadLevelScene(); });
    iconOn(e, back, art::Icon::Back, kBarOrder + 1);
    label(top, MainScript::kLevelLabel, "", 64, kText, kBarOrder, true);
    // Under the title: the moves with the pair count, and how much is filled.
    label(top, MainScript::kMovesLabel, "", 30, kSecondaryText, kBarOrder).object().localPosition = {-150, -54, 0};
    label(top, MainScript::kFilledLabel, "", 30, kSecondaryText, kBarOrder).object().localPosition = {150, -54, 0};
    // Bound to the hint panel once it is built.
    Object& tip = button(e, top, MainScript::kTipButton, {0, 0}, {kControl, kControl}, kSecondaryButton, kBarOrder,
                         [] {});
    // The count comes first among the button's labels.
    Object& badge = e.create("Badge", &tip);
    badge.localPosition = {kControl / 2 - 10, kControl / 2 - 10, 0};
    sprite(e, badge, e.assets().sprite("builtin/circle"), Color::hex(kAccent), kBarOrder + 2, {kBadge, kBadge});
    label(badge, "Count", "", 34, kAccentText, kBarOrder + 3, true);
    iconOn(e, tip, art::Icon::Hint, kBarOrder + 1);

    // The board, the tutorial line above it.
    Object& board = buildBoard(e, &root);

    // Bottom bar: undo, retry, redo; the banner's strip lies below it.
    Object& bottom = e.create("BottomBar", &root);
    Object& undo = button(e, bottom, MainScript::kUndoButton, {-(kControl + 40), 0}, {kControl, kControl},
                          kSecondaryButton, kBarOrder, [ms] { ms->undo(); });
    iconOn(e, undo, art::Icon::Undo, kBarOrder + 1);
    Object& retry = button(e, bottom, MainScript::kRetryButton, {0, 0}, {kControl, kControl}, kSecondaryButton,
                           kBarOrder, [ms] { ms->OnRetryClick(); });
    iconOn(e, retry, art::Icon::Retry, kBarOrder + 1);
    Object& redo = button(e, bottom, MainScript::kRedoButton, {kControl + 40, 0}, {kControl, kControl},
                          kSecondaryButton, kBarOrder, [ms] { ms->redo(); });
    // The undo arrow, mirrored.
    iconOn(e, redo, art::Icon::Undo, kBarOrder + 1).localScale = {-1, 1, 1};

    // The effect switched off on the way to the main menu.
    e.create(MainScript::kParticle, &root);

    Object& win = buildWinPanel(e, root);
    Object& rate = buildRatePrompt(e, root, main);
    Object& tipPanel = buildTipPanel(e, root);
    Object& shop = buildShop(e, root, kPanelOrder + 60);
    main.panelWin = win;
    main.panelBuyCoinC = shop;
    main.panelTip = tipPanel;
    ComponentRef<TipPanel> tips = &tipPanel.require<TipPanel>();
    tip.require<engine::Button>().onClick = {[tips](Object&) { tips->showTipPanel(); }};
    for (Object* closed : {&win, &rate, &tipPanel, &shop}) closed->setActive(false);

    // Laid out now and after every resize.
    GameScreenLayout layout{top, back, tip, board, bottom, tipPanel.require<TipPanel>().bg, tips};
    layout.apply(e);
    screenRect.add<engine::ScreenLayout>().apply = [layout](Engine& en) { layout.apply(en); };
}

}  // namespace

void buildGameScene(Engine& e) {
    if (!e.mainCamera()) {  // loaded beside the menus, it shares theirs
        buildMainCamera(e);
        buildBackground(e);
    }
    buildGameScreen(e);
}

void buildBoardScene(Engine& e) {
    buildMainCamera(e);
    buildBackground(e);
    buildBoard(e, nullptr);
}
