// The "Editor" scene: the level editor on "Canvas" with its grid, swatches,
// size and colour controls, play/check/copy/clear, the level text field, and
// the test view with the game's board. Desktop first: the board on top, the
// controls in rows below it; the level text and "copy link" at the bottom.
//
//   constants     colours and the layout, in world units (1080 wide)
//   pieces        sprites, labels and buttons
//   the scene     camera, sound pool and languages, editor view, test view
#include "board/Brellow.h"
#include "editor/CameraControls.h"
#include "editor/DragInEditor.h"
#include "editor/EditorNames.h"
#include "editor/LevelEditor.h"
#include "scenes/Art.h"
#include "scenes/Scenes.h"
#include "scenes/Widgets.h"
#include "services/Localization.h"
#include "services/TextLocalizer.h"
#include "services/musicScript.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <functional>
#include <memory>
#include <string>

using engine::Color;
using engine::Engine;
using engine::Object;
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

constexpr float kTitleY = 910;
constexpr float kBoardSide = 920;             // the editor's board
constexpr Vec2 kBoardCorner{-460, -60};       // its lower-left corner
constexpr float kBoardRim = 16;
constexpr float kCountsY = -165;
// The size and colour-count rows: caption, minus, count, plus. A caption ends
// kCaptionGap left of its minus button, whatever its language's length.
constexpr float kSizeMinusX = -300, kColorMinusX = 250;
constexpr float kCountStep = 110;             // minus to count, count to plus
constexpr float kCaptionGap = 20;
constexpr float kCaptionSize = 34;
constexpr Vec2 kSwatches{-450, -290};         // first swatch; rows of ten below
constexpr float kSwatchSize = 70;
constexpr float kButtonsY = -640;
constexpr Vec2 kButton{240, 132};
constexpr Vec2 kSmallButton{110, 110};
constexpr float kCheckY = -760;
constexpr float kFieldY = -870;
constexpr Vec2 kField{740, 150};              // the level text, left of "copy link"
constexpr float kFieldX = -130;
constexpr Vec2 kLinkButton{240, 150};
constexpr size_t kFieldPreview = 110;         // characters the field shows
constexpr float kCellSprite = 100;            // the cell template's own size
constexpr float kCellInset = 3;               // grid line around each fill
constexpr Vec2 kOffScreen{4000, 0};           // where the templates wait

// A sprite with its pivot at the lower-left corner, from a built-in one.
engine::SpritePtr cornerSprite(Engine& e, std::string_view builtin) {
    engine::SpritePtr base = e.assets().sprite(builtin);
    if (!base) throw engine::Missing("no sprite '" + std::string(builtin) + "'");
    auto s = std::make_shared<engine::Sprite>(*base);
    s->pivot = {0, 0};
    return s;
}

using widgets::sprite;

engine::Text& label(Engine& e, Object* parent, const char* name, std::string text, float x, float y, float size,
                    unsigned rgb, bool bold = false) {
    Object& o = e.create(name, parent);
    o.localPosition = {x, y, 0};
    auto& t = o.add<engine::Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.bold = bold;
    t.color = Color::hex(rgb);
    t.sortingOrder = 12;
    return t;
}

// Keeps a label showing the text of `key` in the current language.
engine::Text& localize(engine::Text& t, const char* key) {
    t.text = key;
    t.object().add<TextLocalizer>().key = key;
    return t;
}

LevelEditor& editorOf(const Object& o) { return o.engine().require(EditorNames::CANVAS).require<LevelEditor>(); }

Object& button(Engine& e, Object* parent, const char* name, const char* text, float x, float y, Vec2 size, bool accent,
               std::function<void(LevelEditor&)> handler) {
    Object& b = e.create(name, parent);
    b.localPosition = {x, y, 0};
    sprite(b, e.assets().sprite("builtin/roundedSquare"), Color::hex(accent ? kAccent : kSecondaryButton), 10, size);
    b.add<engine::BoxCollider>();
    b.add<engine::Button>().addListener([handler](Object& o) { handler(editorOf(o)); });
    // A wide button holds a longer word than a small one.
    const float textSize = size.x > kSmallButton.x ? 38 : 52;
    label(e, &b, "Text", text, 0, 0, textSize, accent ? kAccentText : kText, true);
    return b;
}

// The cell template: a grid-coloured square whose child "gridin" is the fill.
Object& cellTemplate(Engine& e, Object* parent) {
    Object& cell = e.create(EditorNames::CELL_TEMPLATE, parent);
    cell.localPosition = {kOffScreen.x, kOffScreen.y, 0};
    sprite(cell, cornerSprite(e, "builtin/square"), Color::hex(kGrid), 1, {kCellSprite, kCellSprite});
    Object& fill = e.create(EditorNames::CELL_FILL, &cell);
    fill.localPosition = {kCellInset, kCellInset, 0};
    const float side = kCellSprite - 2 * kCellInset;
    sprite(fill, cornerSprite(e, "builtin/roundedSquare"), Color::white(), 2, {side, side});
    cell.add<engine::BoxCollider>();
    cell.add<DragInEditor>();
    return cell;
}

// The swatch template: a round image button that selects its colour.
Object& swatchTemplate(Engine& e, Object* parent) {
    Object& dot = e.create(EditorNames::SWATCH_TEMPLATE, parent);
    dot.localPosition = {kOffScreen.x, kOffScreen.y + 300, 0};
    auto& img = dot.add<engine::Image>();
    img.sprite = e.assets().sprite("builtin/circle");
    img.size = {kSwatchSize, kSwatchSize};
    img.sortingOrder = 10;
    dot.add<engine::BoxCollider>();
    dot.add<engine::Button>().addListener([](Object& o) { editorOf(o).clickDot(o); });
    return dot;
}

// The sound pool and the language tables the editor and the test view's
// board use, in the player's language (the stored choice, else the device's).
void soundAndLanguages(Engine& e) {
    Object& music = e.create("MusicManager");
    music.add<musicScript>().startScene.clear();
    auto& l10n = music.add<Localization>();
    addLanguages(e, l10n);
    const engine::PreferenceStore& prefs = e.prefs();
    l10n.SetLanguage(prefs.hasKey(PrefKeys::PlayerLanguage.key)
                         ? GameData::GetPlayerLanguage(PrefKeys::PlayerLanguage.get(prefs))
                         : GameData::GetSystemLanguage());
}

std::string fieldPreview(const std::string& text) {
    if (text.size() <= kFieldPreview) return text;
    return text.substr(0, kFieldPreview - 1) + "\u2026 (" + std::to_string(text.size()) + " characters)";
}

void editorView(Engine& e, Object& view) {
    localize(label(e, &view, "Title", "", 0, kTitleY, 52, kText, true), EditorNames::TITLE_KEY);

    // The board: "editorBoard" sits at its lower-left corner, and so do the cells.
    Object& frame = e.create("editorFrame", &view);
    frame.localPosition = {kBoardCorner.x + kBoardSide / 2, kBoardCorner.y + kBoardSide / 2, 0};
    const float frameSide = kBoardSide + 2 * kBoardRim;
    sprite(frame, art::panel(24 + kBoardRim, 2, kFrame, kGrid), Color::white(), 0, {frameSide, frameSide});
    Object& board = e.create(EditorNames::BOARD, &view);
    board.localPosition = {kBoardCorner.x, kBoardCorner.y, 0};
    sprite(board, cornerSprite(e, "builtin/square"), Color::hex(kGrid), 0, {kBoardSide, kBoardSide});
    Object& cells = e.create(EditorNames::CELL_PARENT, &view);
    cells.localPosition = board.localPosition;
    cellTemplate(e, &view);

    // Size and colour count.
    const float captionEnd = kSmallButton.x / 2 + kCaptionGap;
    engine::Text& sizeCaption = label(e, &view, "captionSize", "", kSizeMinusX - captionEnd, kCountsY, kCaptionSize, kSecondaryText);
    sizeCaption.align = engine::Align::Right;
    localize(sizeCaption, EditorNames::SIZE_KEY);
    button(e, &view, EditorNames::SIZE_MINUS, "\u2212", kSizeMinusX, kCountsY, kSmallButton, false,
           [](LevelEditor& ed) { ed.Minus(); });
    label(e, &view, EditorNames::BOARD_SIZE_LABEL, "", kSizeMinusX + kCountStep, kCountsY, 52, kText, true);
    button(e, &view, EditorNames::SIZE_PLUS, "+", kSizeMinusX + 2 * kCountStep, kCountsY, kSmallButton, false,
           [](LevelEditor& ed) { ed.plus(); });
    engine::Text& colorCaption =
        label(e, &view, "captionColors", "", kColorMinusX - captionEnd, kCountsY, kCaptionSize, kSecondaryText);
    colorCaption.align = engine::Align::Right;
    localize(colorCaption, EditorNames::COLORS_KEY);
    button(e, &view, EditorNames::COLOR_MINUS, "\u2212", kColorMinusX, kCountsY, kSmallButton, false,
           [](LevelEditor& ed) { ed.minusColor(); });
    label(e, &view, EditorNames::COLOR_COUNT_LABEL, "", kColorMinusX + kCountStep, kCountsY, 52, kText, true);
    button(e, &view, EditorNames::COLOR_PLUS, "+", kColorMinusX + 2 * kCountStep, kCountsY, kSmallButton, false,
           [](LevelEditor& ed) { ed.AddColor(); });

    // Swatches.
    Object& swatches = e.create(EditorNames::SWATCH_PARENT, &view);
    swatches.localPosition = {kSwatches.x, kSwatches.y, 0};
    swatchTemplate(e, &view);

    // Check, copy, clear; the answer; the level text.
    Object& check =
        button(e, &view, EditorNames::CHECK, "", -130, kButtonsY, kButton, false, [](LevelEditor& ed) { ed.check(); });
    localize(*check.findInChildren<engine::Text>(true), EditorNames::CHECK_KEY);
    button(e, &view, EditorNames::COPY, EditorNames::COPY_TEXT, 130, kButtonsY, kButton, false,
           [](LevelEditor& ed) { ed.copy(); });
    Object& clear =
        button(e, &view, EditorNames::CLEAR, "", 390, kButtonsY, kButton, false, [](LevelEditor& ed) { ed.clearAll(); });
    localize(*clear.findInChildren<engine::Text>(true), EditorNames::CLEAR_KEY);
    label(e, &view, EditorNames::CHECK_LABEL, "", 0, kCheckY, 40, kText);

    Object& field = e.create(EditorNames::JSON_FIELD, &view);
    field.localPosition = {kFieldX, kFieldY, 0};
    sprite(field, e.assets().sprite("builtin/roundedSquare"), Color::hex(kSecondaryButton), 10, kField);
    field.add<engine::BoxCollider>();
    field.add<engine::Button>().addListener([](Object& o) { editorOf(o).selectField(); });
    engine::Text& shown = label(e, &field, "JsonText", "", 0, 0, 30, kSecondaryText);
    shown.box = {kField.x - 40, kField.y - 20};
    shown.align = engine::Align::Left;
    auto& input = field.add<engine::InputField>();
    engine::ComponentRef<engine::Text> shownRef(shown);
    input.onChanged.push_back([shownRef](const std::string& text) {
        if (auto* t = shownRef.get()) t->text = fieldPreview(text);
    });
    input.setText(EditorNames::EMPTY_LEVEL);

    Object& link = button(e, &view, EditorNames::COPY_LINK, "", 390, kFieldY, kLinkButton, false,
                          [](LevelEditor& ed) { ed.copyLink(); });
    link.findInChildren<engine::Text>(true)->text = EditorNames::COPY_LINK_KEY;
}

}  // namespace

void buildEditorScene(Engine& e) {
    // The camera: its map is the screen, so the editor's view stays put.
    Object& cam = e.create(EditorNames::CAMERA);
    cam.localPosition = {0, 0, -10};
    cam.add<engine::Camera>().orthographicSize = e.screenHeight() / 2;
    auto& controls = cam.add<CameraControls>();
    const float w = e.screenWidth(), h = e.screenHeight();
    controls.sizeX = {-w / 2, -h / 2};
    controls.sizeY = {w / 2, h / 2};
    controls.bounds = Bounds::fromCorners({-w / 2, -h / 2, 0}, {w / 2, h / 2, 0});

    Object& bg = e.create("Background");
    sprite(bg, art::gradient(kBackgroundTop, kBackgroundBottom), Color::white(), -100, {w, h});
    soundAndLanguages(e);

    Object& canvas = e.create(EditorNames::CANVAS);
    Object& edit = e.create("editorView", &canvas);
    editorView(e, edit);

    Object& test = e.create("testView", &canvas);
    buildBoard(e, &test);
    test.setActive(false);

    Object& play = button(e, &canvas, EditorNames::PLAY, EditorNames::PLAY_TEXT, -390, kButtonsY, kButton, true,
                          [](LevelEditor& ed) { ed.play(); });
    auto& ed = canvas.add<LevelEditor>();
    ed.editorScene = edit;
    ed.testScene = test;
    ed.playText = play.findInChildren<engine::Text>(true);
}
