/*
 * Builds a scene of fixed shapes, texts, particles and tappable cells, and lists points in it with
 * the colours they should show. build() and testSceneProbes() share constants and helpers
 * (cellCentre, cellColour, hasDot), so those change together, while positions written as plain
 * numbers in both must be kept in step by hand. registerTestScene() stores build() under the
 * scene's name for the engine to run later. Taps on the cells are counted in one shared record
 * that tapRecord() hands out.
 */
#include "engine/backend/gl/TestScene.h"

#include <cmath>

namespace engine::gl {

namespace {

constexpr Color kBackground = Color::hex(0x12162B);
constexpr Color kFrame = Color::hex(0x1C2242);
constexpr Color kGrid = Color::hex(0x2B3262);
constexpr Color kText = Color::hex(0xF3F4F8);
constexpr Color kSecondary = Color::hex(0xA9AFCB);
constexpr Color kAccent = Color::hex(0xF9CA24);

const Color kPalette[] = {
    Color::hex(0xE84A5F), Color::hex(0x3B82F6), Color::hex(0x6AB04D), Color::hex(0xF9CA24),
    Color::hex(0xF0932B), Color::hex(0x9B59B6), Color::hex(0x22A6B3), Color::hex(0xFD79A8),
};
constexpr int kCells = 5;
constexpr float kCell = 150;
constexpr Vec2 kBoardCentre{0, 300};
constexpr Vec2 kBarsCentre{0, -300};
constexpr float kBarLength = 150;

// Centres the grid on the board: cell (0,0) is at (0 - 2) * 150 = -300 across and 300 - 300 = 0
// up, cell (4,4) at (300, 600).
Vec2 cellCentre(int x, int y) {
    return {kBoardCentre.x + (float(x) - (kCells - 1) * 0.5f) * kCell,
            kBoardCentre.y + (float(y) - (kCells - 1) * 0.5f) * kCell};
}

// The palette repeats after eight cells counted row by row: (3,1) is 3 + 1 * 5 = 8, so it takes
// entry 0 again.
Color cellColour(int x, int y) {
    Color c = kPalette[size_t(x + y * kCells) % std::size(kPalette)];
    // Every other cell uses the palette's 255 alpha, which draws opaque.
    if ((x + y) % 2) c.a = 255.0f;
    return c;
}

bool hasDot(int x, int y) { return (x == 0 && y == 0) || (x == 4 && y == 4) || (x == 1 && y == 3); }

Color blend(Color top, float a, Color under) {
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

Object& sprite(Engine& e, const char* name, Object* parent, const char* spriteName, Vec2 pos, Vec2 size,
               Color c, int order = 0) {
    Object& o = e.create(name, parent);
    o.localPosition = {pos.x, pos.y, 0};
    auto& r = o.add<SpriteRenderer>();
    r.sprite = e.assets().sprite(spriteName);
    r.size = size;
    r.color = c;
    r.sortingOrder = order;
    return o;
}

Object& label(Engine& e, const char* name, Object* parent, Vec2 pos, std::string text, float size, bool bold,
              Color c, int order = 10) {
    Object& o = e.create(name, parent);
    o.localPosition = {pos.x, pos.y, 0};
    auto& t = o.add<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.bold = bold;
    t.color = c;
    t.sortingOrder = order;
    return o;
}

class ConfettiButton : public Behaviour<ConfettiButton> {
public:
    void started() override {
        // Needs a Button on the same object. The particle systems are looked up at each click, so
        // build() may create them after the button, and one that is absent is skipped.
        object().require<Button>().addListener([](Object& b) {
            for (const char* n : {"ConfettiLeft", "ConfettiRight"})
                if (Object* o = b.engine().find(n)) o->require<ParticleSystem>().play();
            if (Object* s = b.engine().find("Sparkle")) s->require<ParticleSystem>().play();
        });
    }
};

void build(Engine& e, const std::string& title) {
    Object& cam = e.create("Main Camera");
    cam.tag = "MainCamera";
    cam.add<Camera>().orthographicSize = e.screenHeight() * 0.5f;

    Object& bg = e.create("Background");
    auto& bgr = bg.add<Image>();
    bgr.sprite = e.assets().sprite("builtin/square");
    bgr.color = kBackground;
    bgr.sortingOrder = -100;
    auto& bgRect = bg.add<Rect>();
    bgRect.fillScreen = true;
    bgRect.size = e.screenSize();

    label(e, "Title", nullptr, {0, 820}, title, 96, true, kText);
    label(e, "Subtitle", nullptr, {0, 730}, "every drawable, once", 32, false, kSecondary);

    // Board: frame, grid, coloured cells, dots with a ring.
    float side = kCells * kCell;
    Object& board = sprite(e, "Board", nullptr, "builtin/roundedSquare", kBoardCentre, {side + 40, side + 40}, kGrid, 0);
    // Four units smaller than the board at the same order, so a border of 2 stays visible on each
    // side.
    sprite(e, "BoardInner", &board, "builtin/roundedSquare", {0, 0}, {side + 36, side + 36}, kFrame, 0);
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            Vec2 c = cellCentre(x, y);
            std::string name = "BG_" + std::to_string(x) + "_" + std::to_string(y);
            Object& cell = sprite(e, name.c_str(), nullptr, "builtin/roundedSquare", c, {kCell - 10, kCell - 10},
                                  cellColour(x, y), 1);
            cell.add<BoxCollider>();
            cell.add<TapProbe>();
            if (hasDot(x, y)) {
                sprite(e, "dot", &cell, "builtin/circle", {0, 0}, {kCell * 0.62f, kCell * 0.62f}, kText, 3);
                sprite(e, "ring", &cell, "builtin/ring", {0, 0}, {kCell * 0.8f, kCell * 0.8f}, kText, 3);
            }
        }

    // Bars at the four rotations around a dot.
    Object& bars = e.create("Bars");
    bars.localPosition = {kBarsCentre.x, kBarsCentre.y, 0};
    for (int i = 0; i < 4; ++i) {
        std::string name = "Bar" + std::to_string(i * 90);
        Object& b = sprite(e, name.c_str(), &bars, "builtin/bar", {0, 0}, {0, 0}, kPalette[4], 2);
        b.localRotation = float(i * 90);
        b.localScale = {kBarLength / 100.0f, 1.4f, 1};
    }
    sprite(e, "BarsDot", &bars, "builtin/circle", {0, 0}, {90, 90}, kPalette[1], 3);

    // Sorting: the red square comes first in the hierarchy but sorts above the blue one.
    sprite(e, "SortRed", nullptr, "builtin/square", {-360, -300}, {120, 120}, kPalette[0], 5);
    // Spans x -370 to -250 and y -310 to -190, so it shares x -370 to -300 and y -310 to -240 with
    // the red square; the probes rely on that overlap.
    sprite(e, "SortBlue", nullptr, "builtin/square", {-310, -250}, {120, 120}, kPalette[1], 4);
    // Tint alpha multiplies the sprite's own: half-transparent white over the background.
    sprite(e, "HalfWhite", nullptr, "builtin/square", {360, -300}, {140, 140}, Color{1, 1, 1, 0.5f}, 5);

    label(e, "English", nullptr, {0, -520}, "The quick brown fox jumps", 52, false, kText);
    label(e, "Spanish", nullptr, {0, -600}, "¿Dónde está el niño? ¡Sí! áéíóú ñ", 44, false, kText);
    Object& wrapped = label(e, "Wrapped", nullptr, {0, -690},
                            "A long line wraps inside its box, left aligned.", 32, false, kSecondary);
    wrapped.require<Text>().box = {640, 80};
    wrapped.require<Text>().align = Align::Left;

    Object& btn = sprite(e, "BtnConfetti", nullptr, "builtin/roundedSquare", {0, -830}, {480, 132}, kAccent, 6);
    btn.add<BoxCollider>();
    btn.add<Button>();
    btn.add<ConfettiButton>();
    sprite(e, "BtnShadow", &btn, "builtin/shadow", {0, -8}, {600, 240}, Color{0, 0, 0, 1}, 5);
    label(e, "BtnLabel", &btn, {0, 0}, "Confetti", 52, true, kBackground, 7);

    // Confetti from both lower corners, like a win; a white sparkle from the button.
    std::vector<Color> palette(std::begin(kPalette), std::end(kPalette));
    for (int side2 : {-1, 1}) {
        Object& c = e.create(side2 < 0 ? "ConfettiLeft" : "ConfettiRight");
        c.localPosition = {540.0f * float(side2), -960, 0};
        auto& ps = c.add<ParticleSystem>();
        ps.confetti = true;
        ps.palette = palette;
        ps.burstCount = 60;
        ps.startSpeed = 900;
        ps.lifetime = 2.0f;
        ps.gravity = 300;
        ps.startSize = 22;
        // The two angles mirror each other about 90 (180 - 62 = 118), so both bursts lean towards
        // the middle.
        ps.direction = side2 < 0 ? 62 : 118;
        ps.spread = 40;
        // Above everything else in the scene, so flying confetti can cover probed points.
        ps.sortingOrder = 50;
    }
    Object& sp = e.create("Sparkle");
    sp.localPosition = {0, -830, 0};
    auto& s = sp.add<ParticleSystem>();
    s.startColor = kAccent;
    s.burstCount = 30;
    s.startSpeed = 500;
    s.lifetime = 0.6f;
    s.startSize = 16;
    s.sortingOrder = 49;

    for (const char* n : {"ConfettiLeft", "ConfettiRight"}) e.require(n).require<ParticleSystem>().play();
}

}  // namespace

// A second call keeps the first registration and its title. The lambda owns its copy of the title,
// since build() runs after this call returns, and leaves it unchanged for further builds.
void registerTestScene(Engine& e, std::string title) {
    if (!e.hasScene(kTestSceneName))
        e.registerScene(kTestSceneName, [title = std::move(title)](Engine& en) { build(en, title); });
}

std::vector<ColourProbe> testSceneProbes() {
    std::vector<ColourProbe> out;
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            Color c = hasDot(x, y) ? kText : cellColour(x, y);
            // Drawn cells are opaque whether their alpha is 1 or 255, so the expected colour is
            // brought to 1.
            c.a = 1;
            out.push_back({"cell " + std::to_string(x) + "," + std::to_string(y), cellCentre(x, y), c});
        }
    Color bar = kPalette[4];
    for (int i = 0; i < 4; ++i) {
        float a = float(i) * 3.14159265f / 2;
        // 105 from the centre is clear of the dot, whose radius is 45, and short of the bar's
        // length of 150: bar 0 is probed at (105, -300), bar 90 at (0, -195).
        Vec2 p{kBarsCentre.x + std::cos(a) * kBarLength * 0.7f, kBarsCentre.y + std::sin(a) * kBarLength * 0.7f};
        out.push_back({"bar at " + std::to_string(i * 90), p, bar});
    }
    out.push_back({"bars' dot", kBarsCentre, kPalette[1]});
    // Middle of the squares' overlap, where red shows because its order 5 beats 4.
    out.push_back({"sorting order over hierarchy", {-335, -275}, kPalette[0]});
    out.push_back({"blue square outside the overlap", {-270, -210}, kPalette[1]});
    out.push_back({"half-transparent white", {360, -300}, blend(Color::white(), 0.5f, kBackground)});
    // Left of the board, whose edge is at -(750 + 40) / 2 = -395.
    out.push_back({"background", {-470, 60}, kBackground});
    return out;
}

// One record for the whole process, made on the first call. Nothing here resets it, so counts
// carry on when the scene is built again.
TapRecord& tapRecord() {
    static TapRecord r;
    return r;
}

void TapProbe::pressed() {
    auto& rec = tapRecord();
    ++rec.presses;
    rec.lastPressed = object().name();
    auto& r = object().require<SpriteRenderer>();
    // Taken on the first press only: a later press may come in mid-fade, when the current colour
    // is a mix with white.
    if (!hasBase_) base_ = r.color, hasBase_ = true;
    // An earlier fade must end first, or it would go on writing the colour alongside the new one.
    engine().tweens().kill(object());
    r.color = Color::white();
    engine().tweens().color(r, base_, 0.35f);
}

void TapProbe::released() { ++tapRecord().releases; }

}  // namespace engine::gl
