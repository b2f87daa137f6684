// The "Game" scene: the board of the game screen over a calm dark background.
#include "board/Brellow.h"
#include "board/Constants.h"
#include "scenes/FreePlay.h"
#include "scenes/Art.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

using engine::Color;
using engine::Engine;
using engine::Object;
using engine::ParticleSystem;
using engine::SpriteRenderer;

namespace {

constexpr unsigned kBackgroundTop = 0x12162B;
constexpr unsigned kBackgroundBottom = 0x1A1F3D;
constexpr unsigned kFrame = 0x1C2242;
constexpr unsigned kGrid = 0x2B3262;
constexpr unsigned kSecondaryText = 0xA9AFCB;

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
constexpr float kWashAlpha = 0.3f;

SpriteRenderer& sprite(Engine& e, Object& o, engine::SpritePtr s, Color c, int order, engine::Vec2 size = {0, 0}) {
    auto& r = o.add<SpriteRenderer>();
    r.sprite = std::move(s);
    r.color = c;
    r.sortingOrder = order;
    r.size = size;
    (void)e;
    return r;
}

Object& cellTemplate(Engine& e) {
    Object& cell = e.createTemplate("BG");
    // The cell's own sprite sizes the grid and the collider; it stays invisible.
    sprite(e, cell, e.assets().sprite("builtin/square"), Color::clear(), 1);

    Object& fill = e.create(Constants::CELL_FILL, &cell);
    fill.localScale = {0, 0, 0};
    sprite(e, fill, art::wash(kWashAlpha, 18), Color::clear(), 2, {kFillSize, kFillSize});

    Object& line = e.create("GridLine", &cell);
    sprite(e, line, e.assets().sprite("builtin/square"), Color::hex(kGrid), 1, {kCell, kCell}).pixelSnap = true;

    // The grid lines are the gaps between the faces: snapped, even in width.
    Object& face = e.create("Face", &cell);
    auto& faceSprite = sprite(e, face, e.assets().sprite("builtin/square"), Color::hex(kFrame), 1,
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
    cam.add<engine::Camera>().orthographicSize = e.screenHeight() / 2;
    return cam;
}

Object& buildBoard(Engine& e, Object* parent) {
    Object& game = e.create("GameElementsContainer", parent);
    game.localPosition = {0, kBoardY, 0};
    sprite(e, game, art::panel(kBoardWidth, 0, 0, kFrame, kFrame), Color::white(), 0);
    // The rounded frame shows around the grid, whose corner cells are square.
    Object& rim = e.create("Frame", &game);
    sprite(e, rim, art::panel(kBoardWidth + 2 * kRim, 24 + kRim, 2, kFrame, kGrid), Color::white(), -1);
    auto& b = game.add<Brellow>();

    Object& box = e.create("Container", &game);
    b.container = box;
    b.bgCellTemplate = cellTemplate(e);
    b.cubeTemplate = dotTemplate(e);
    b.linkTemplate = linkTemplate(e);

    Object& tutorial = e.create("tutorialText", parent);
    tutorial.localPosition = {0, kBoardY + kBoardWidth / 2 + 80, 0};
    auto& t = tutorial.add<engine::Text>();
    t.fontSize = 40;
    t.color = Color::hex(kSecondaryText);
    t.box = {960, 120};
    t.sortingOrder = 10;
    tutorial.setActive(false);
    b.tutorialText = tutorial;

    float bottom = -e.screenHeight() / 2;
    confetti(e, Constants::LEFT_CONFETTI, -e.screenWidth() / 2 + 20, bottom + 60, 68);
    confetti(e, Constants::RIGHT_CONFETTI, e.screenWidth() / 2 - 20, bottom + 60, 112);
    return game;
}

void buildGameScene(Engine& e) {
    buildMainCamera(e);
    Object& bg = e.create("Background");
    sprite(e, bg, art::gradient(kBackgroundTop, kBackgroundBottom), Color::white(), -100,
           {e.screenWidth(), e.screenHeight()});
    buildBoard(e, nullptr);
    // Without menus the scene plays the levels in order by itself.
    if (sceneSettings().startupLoads && !e.hasScene("MainMenu")) e.create("FreePlay").add<FreePlay>();
}
