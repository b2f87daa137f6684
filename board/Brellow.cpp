/*
 * Builds the playing board for the current level. init resets the game data, makes a cell and four
 * path segments per grid square, then puts two dots per pair on the end cells and pops them in
 * unless the same level is being rebuilt. The parts are recorded in the table parts_, which the
 * TouchDots of the cells share. assetsArrived and showMarks work on that table and do nothing
 * before init has made it. fit scales the board to its room, and clear shrinks its contents away.
 */
#include "board/Brellow.h"

#include "board/BoardParts.h"
#include "board/Constants.h"
#include "board/PathLook.h"
#include "board/TouchDots.h"
#include "services/AdsManager.h"
#include "services/Localization.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <iterator>
#include <string>

using engine::Object;
using engine::SpriteRenderer;
using engine::Vec3;

namespace {

constexpr float kShrinkTime = 0.2f;
constexpr float kDotPopTime = 0.5f;
constexpr float kDotPopStagger = 0.25f;
// A decoration is at least this many board units across (about 18 CSS px on
// a 412 px wide phone): on a big board the picture fills more of its dot,
// then the dot more of its cell.
constexpr float kMinDecoration = 48;
// Both caps win over kMinDecoration, so on a very fine grid the picture may still end up smaller
// than that.
constexpr float kMaxDecorationShare = 0.84f;  // of the dot
constexpr float kMaxDotShare = 0.9f;          // of the cell
// A pale ring stands out beyond the dot.
constexpr float kPaleRing = 112;

// A dot shows its mark or its decoration.
void showDotMark(Object& dot, bool on) {
    // All three children must exist on the dot, or requireNamedChild throws engine::Missing.
    requireNamedChild(dot, Constants::DOT_MARK).setActive(on);
    requireNamedChild(dot, Constants::DOT_DECORATION).setActive(!on);
    requireNamedChild(dot, Constants::DOT_DECORATION_SHADOW).setActive(!on);
}

// Sets the mark's shape and colours once, whether or not the aid is on, so that switching the aid
// later just swaps which children are active.
void paintDotMark(Object& dot, int32_t id, const std::vector<engine::SpritePtr>& sprites) {
    const look::ColorLook lk = look::colorLook(id);
    Object& mark = requireNamedChild(dot, Constants::DOT_MARK);
    auto& sr = mark.require<SpriteRenderer>();
    const size_t shape = size_t(look::markShape(id));
    if (shape < sprites.size()) sr.sprite = sprites[shape];
    sr.color = look::inkOn(lk.line);
    auto& number = requireNamedChild(mark, Constants::DOT_MARK_NUMBER).require<engine::Text>();
    number.text = std::to_string(id);
    // The number takes the line colour and the mark under it the matching ink, so the number reads
    // as if cut out of the mark.
    number.color = lk.line;
    // The triangle's room is low in it.
    Object& n = number.object();
    n.localPosition = {0, look::markShape(id) == look::Shape::Triangle ? -14.0f : 0.0f, 0};
}

}  // namespace

// Delay before the dots of zero-based pair k start to pop. At the full stagger pair 0 waits 0.25 s
// and pair 3 waits 1 s. The last pair waits pairs * stagger, at most kRevealTime - kDotPopTime, so
// its pop is over by kRevealTime.
float Brellow::popDelay(int k, int pairs) {
    if (pairs <= 0) return 0;
    // Pair by pair a quarter second apart, closer on boards with many pairs.
    const float stagger = std::min(kDotPopStagger, (kRevealTime - kDotPopTime) / float(pairs));
    return float(k + 1) * stagger;
}

// Passes the object references of this component through the clone map. A new Ref member that
// points into the cloned tree has to join this list.
void Brellow::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&container, &bgCellTemplate, &cubeTemplate, &linkTemplate, &tutorialText}) m.fix(*r);
}

void Brellow::assetsArrived() {
    if (!parts_) return;
    TouchDots::prepareSounds();  // the sounds come with the late assets
    const std::string folder = "brellows/Decorations/" + getDecorationPath() + "/";
    for (size_t i = 0; i < parts_->dots.size(); ++i) {
        Object* dot = parts_->dots[i].get();
        if (!dot) continue;
        // Relies on init adding both ends of a pair to dots one after the other: entries 4 and 5
        // both give picture 2.
        const std::string picture = folder + std::to_string(i / 2);  // two dots per pair
        Object* deco = dot->child(Constants::DOT_DECORATION);
        Object* shadow = dot->child(Constants::DOT_DECORATION_SHADOW);
        // A sprite that is already set stays, so this can run again without harm to finished dots.
        if (auto* sr = deco ? deco->get<SpriteRenderer>() : nullptr; sr && !sr->sprite)
            sr->sprite = engine().assets().sprite(picture);
        if (auto* sr = shadow ? shadow->get<SpriteRenderer>() : nullptr; sr && !sr->sprite)
            sr->sprite = engine().assets().sprite(picture + "_shadow");
    }
}

// Names the picture folder for init and assetsArrived alike; both must build the same path.
// Difficulty 0 and values outside 1 to 4 use Numbers.
std::string Brellow::getDecorationPath() const {
    switch (GameData::difficulty) {
        case 1: return "Letters";
        case 2: return "Shapes";
        case 3: return "Food";
        case 4: return "Animals";
        default: return "Numbers";
    }
}

void Brellow::toggleTutorial() {
    Object& t = *tutorialText;
    if (GameData::difficulty == 0 && GameData::getInstance().cLevel == 0) {
        t.setActive(true);
        auto* label = t.findInChildren<engine::Text>(true);
        if (!label) throw engine::Missing("tutorial text '" + t.name() + "' has no text label");
        // Looked up at each showing, so the text follows the language in use at that moment.
        label->text = Localization::Get("tutorialText");
    } else {
        t.setActive(false);
    }
}

// Starts the shrinking and returns at once. The children stay in the container at scale zero;
// nothing is removed here.
void Brellow::clear() {
    Object* c = container.get();
    if (!c) return;
    for (auto& ch : c->children()) engine().tweens().scale(*ch, {0, 0, 0}, kShrinkTime);
}

// Centres the board and scales it evenly to fit the room, never above its natural size. A board of
// 1000 x 1200 in a room of 500 x 900 gets min(1, 0.5, 0.75) = 0.5.
void Brellow::fit(engine::Vec2 centre, engine::Vec2 room) {
    Object& board = object();
    engine::Vec2 size = board.require<SpriteRenderer>().drawSize();
    // The frame around the grid, when there is one, is the board's extent.
    for (auto& child : board.children())
        if (auto* r = child->get<SpriteRenderer>(); r && child.get() != container.get()) {
            // The child's own scale brings its size into board units. The container is skipped, as
            // it holds the grid and is no frame.
            engine::Vec2 f = r->drawSize();
            size = {std::max(size.x, f.x * child->localScale.x), std::max(size.y, f.y * child->localScale.y)};
        }
    float k = 1;
    // A side with no extent or no room is ignored, which avoids a division by zero and a board
    // scaled to nothing.
    if (size.x > 0 && room.x > 0) k = std::min(k, room.x / size.x);
    if (size.y > 0 && room.y > 0) k = std::min(k, room.y / size.y);
    // Depth is kept, so fitting does not change how the board is layered.
    board.localPosition = {centre.x, centre.y, board.localPosition.z};
    board.localScale = {k, k, 1};
}

// Switches the colour-blind aid on a live board, covering both the dots and the paths already
// drawn.
void Brellow::showMarks(bool on) {
    if (!parts_) return;
    BoardParts& parts = *parts_;
    // Must be set before the loop over the cells, because showPathMark reads it from the table.
    parts.aid = on;
    for (const engine::Ref& r : parts.dots)
        if (Object* dot = r.get()) showDotMark(*dot, on);
    const GameData& g = GameData::getInstance();
    for (size_t c = 0; c < parts.cells.size(); ++c) {
        const int32_t color = c < g.ColorData.size() ? g.ColorData[c] : 0;
        // Guards the index into paths: colour 0 means an unheld cell, and a colour without a path
        // gets index -1.
        const bool held = color > 0 && size_t(color) < g.paths.size();
        showPathMark(parts, int32_t(c), color, held ? pathIndex(g.paths[size_t(color)], int32_t(c)) : -1);
    }
}

// Builds the board from scratch. The game data has to be reset and initialised first, because the
// size, level and colour tables are read from it further down.
void Brellow::init() {
    GameData& g = GameData::getInstance();
    g.clearData();
    g.resetData();
    g.init();

    if (AdsManager* ads = AdsManager::instance()) ads->showBanner();
    toggleTutorial();
    TouchDots::prepareSounds();
    // The editor's test view plays a new level under the same numbers every time.
    // A sized level is known by its seed.
    const uint64_t seed = g.sized.mode == session::Mode::Levels ? 0 : g.sized.seed;
    const bool again =
        !g.isTesting && GameData::difficulty == builtDifficulty_ && g.cLevel == builtLevel_ && seed == builtSeed_;
    // Remembered after the comparison above; stored earlier, each build would look like a repeat
    // and the dots would never pop in.
    builtDifficulty_ = GameData::difficulty;
    builtLevel_ = g.cLevel;
    builtSeed_ = seed;

    Object& box = *container;
    const Object& cellT = *bgCellTemplate;
    const Object& linkT = *linkTemplate;
    const Object& dotT = *cubeTemplate;

    const int32_t n = GameData::bsize;
    if (n <= 0) throw engine::BadData("board size " + std::to_string(n));
    const float W = object().require<SpriteRenderer>().drawSize().x;
    auto cellBounds = cellT.require<SpriteRenderer>().bounds();
    const float Wc = cellBounds[1].x - cellBounds[0].x;
    // Written as a negation so that a NaN width is refused as well as zero or less.
    if (!(Wc > 0)) throw engine::BadData("cell template has no width");
    // d is the distance between cell centres, s the scale that makes a cell fill it, and f the
    // offset of the first centre from the middle. With W = 1000, n = 5 and Wc = 100: d = 200, s =
    // 2 and f = 100 - 500 = -400, so the centres lie at -400, -200, 0, 200 and 400.
    const float d = W / float(n);
    const float s = d / Wc;
    const float f = d * 0.5f - (d * float(n)) * 0.5f;
    const float cx = box.localPosition.x, cy = box.localPosition.y;

    // In the order of PathRules::Direction, which indexes CellParts::segments.
    static constexpr struct {
        const char* prefix;
        float angle;
    } kSegments[] = {{Constants::CELL_RIGHT_LINE_PREFIX, 0},
                     {Constants::CELL_UP_LINE_PREFIX, 90},
                     {Constants::CELL_LEFT_LINE_PREFIX, 180},
                     {Constants::CELL_DOWN_LINE_PREFIX, 270}};

    const size_t cells = size_t(n) * size_t(n);
    g.bgList.reserve(cells);
    // A fresh table for this board; the cells share it.
    parts_ = std::make_shared<BoardParts>();
    BoardParts& parts = *parts_;
    // Sized once, up front, so the references into cells taken below stay valid.
    parts.cells.resize(cells);
    parts.origin = {f + cx, f + cy};
    parts.pitch = d;
    // Room for the longest list of changes one hook makes (a whole path cleared).
    parts.effects.reserve(4 * cells + 32);
    // And for the tweens a stroke over it starts in a frame (fills, segments, pulses).
    engine().tweens().reserve(4 * cells + 64);
    std::vector<Object*> built(cells, nullptr);
    for (size_t c = 0; c < cells; ++c) {
        // Row by row: on a board of side 5, cell 7 is x = 2, y = 1. The dots below use the same
        // formula backwards.
        int32_t x = int32_t(c % size_t(n)), y = int32_t(c / size_t(n));
        std::string xy = std::to_string(x) + "_" + std::to_string(y);

        Object& cell = engine().instantiate(cellT, &box);
        g.bgList.emplace_back(cell);
        cell.localScale = cell.localScale * s;
        cell.localPosition = {f + (cx + d * float(x)), f + (cy + d * float(y)), 0};
        cell.require<SpriteRenderer>().sortingOrder = 1;
        cell.setName(Constants::CELL_BACKGROUND_PREFIX + xy);
        built[c] = &cell;
        CellParts& cp = parts.cells[c];
        cp.cell = cell;
        cp.fill = cell.child(Constants::CELL_FILL);
        // Both children are optional here; without a fill or a mark the reference stays empty, and
        // showPathMark then does nothing.
        if (Object* fill = cp.fill.get()) cp.mark = fill->child(Constants::PATH_MARK);
        cell.add<engine::BoxCollider>();
        auto& td = cell.add<TouchDots>();
        td.tx = x;
        td.ty = y;
        // Shared ownership: a cell can still reach its table after parts_ has moved on to a newer
        // board.
        td.board = parts_;
        // at() throws when the tables are shorter than the grid; it does not grow them.
        g.ColorData.at(c) = 0;
        g.DotColorData.at(c) = 0;

        for (size_t k = 0; k < std::size(kSegments); ++k) {
            const auto& seg = kSegments[k];
            Object& link = engine().instantiate(linkT, &box);
            cp.segments[k] = link;
            // Segments are siblings of the cell, not its children, so they copy its position and
            // scale, which must be final by now.
            link.localPosition = cell.localPosition;
            link.localScale = cell.localScale;
            link.localRotation = seg.angle;
            auto& sr = link.require<SpriteRenderer>();
            // Starts invisible, as no path runs here yet.
            sr.color = engine::Color::clear();
            sr.sortingOrder = 4;
            link.setName(seg.prefix + xy);
        }
    }

    // Read before the dots are made, since showDotMark below depends on it.
    parts.aid = PrefKeys::colorBlindAid.get(engine().prefs()) == 1;
    parts.markSprites = markSprites;

    // The dot's and the decoration's share, grown on a big board.
    const float dotSize = dotT.require<SpriteRenderer>().drawSize().x;
    const Object& decoT = requireNamedChild(dotT, Constants::DOT_DECORATION);
    // Shares are fractions: dot of cell, decoration of dot. Their product should reach need. For
    // shares 0.7 and 0.6 with d = 80, need is 0.6: the decoration grows to 0.84, capped below
    // 0.857, and the dot to 0.6 / 0.84 = 0.714, giving 80 * 0.714 * 0.84 = 48. With d = 200, need
    // is 0.24 and both keep the template's shares.
    const float dotShare0 = dotT.localScale.x * dotSize / Wc;
    const float decoShare0 = decoT.require<SpriteRenderer>().drawSize().x / dotSize;
    const float need = kMinDecoration / d;
    const float decoShare = std::max(decoShare0, std::min(kMaxDecorationShare, need / dotShare0));
    const float dotShare = std::max(dotShare0, std::min(kMaxDotShare, need / decoShare));
    const float grow = dotShare / dotShare0;
    const Vec3 dotScale{dotT.localScale.x * grow, dotT.localScale.y * grow, dotT.localScale.z};
    // Measured in the dot's own units, before dotScale enlarges the dot and its children together.
    const float decoSize = decoShare * dotSize;

    const std::string folder = "brellows/Decorations/" + getDecorationPath() + "/";
    const int pairs = int(g.level.paths.size());
    for (int k = 0; k < pairs; ++k) {
        const brellows::levels::Path& path = g.level.paths[size_t(k)];
        if (path.empty()) throw engine::BadData("pair " + std::to_string(k + 1) + " has no cells");
        for (brellows::levels::Cell at : {path.front(), path.back()}) {
            const int32_t x = at.x, y = at.y;
            // Checked before the cell index is formed, as built and parts.cells are indexed
            // without a check of their own.
            if (x < 0 || y < 0 || x >= n || y >= n)
                throw engine::BadData("dot of pair " + std::to_string(k) + " outside the board");
            size_t i = size_t(x) + size_t(y) * size_t(n);

            // A child of its cell, so dotScale is relative to the cell and the cell's scale s
            // applies on top.
            Object& dot = engine().instantiate(dotT, built[i]);
            auto& sr = dot.require<SpriteRenderer>();
            sr.sortingOrder = 4;
            // Colour ids start at 1, so pair k uses entry k + 1.
            if (size_t(k) + 1 >= g.colors.size()) throw engine::BadData("more pairs than colours");
            sr.color = g.colors[size_t(k) + 1];
            dot.localScale = dotScale;
            std::string picture = folder + std::to_string(k);
            auto& deco = requireNamedChild(dot, Constants::DOT_DECORATION).require<SpriteRenderer>();
            // If this leaves the sprite null, assetsArrived fills it in later under the same name.
            deco.sprite = engine().assets().sprite(picture);
            deco.size = {decoSize, decoSize};
            auto& shadow = requireNamedChild(dot, Constants::DOT_DECORATION_SHADOW).require<SpriteRenderer>();
            shadow.sprite = engine().assets().sprite(picture + "_shadow");
            shadow.color = sr.color;
            shadow.size = {decoSize, decoSize};
            // Pale colours get a wider ring in their own ring colour; others keep the template's
            // rim, and a dot without a rim is accepted.
            if (const look::ColorLook lk = look::colorLook(k + 1); lk.pale)
                if (Object* rim = dot.child("Rim")) {
                    auto& ring = rim->require<SpriteRenderer>();
                    ring.color = lk.ring;
                    ring.size = {kPaleRing, kPaleRing};
                }
            paintDotMark(dot, k + 1, markSprites);
            showDotMark(dot, parts.aid);
            // Both ends of a pair must go in back to back, because assetsArrived derives the pair
            // from the position.
            parts.dots.emplace_back(dot);
            dot.setName(Constants::DOT);
            // A cell keeps the first dot put on it.
            if (!parts.cells[i].dot) {
                parts.cells[i].dot = dot;
                parts.cells[i].burst = dot.child(Constants::DOT_BURST);
            }
            if (!again) {
                // The final scale is saved before the dot is set to zero, as it is the target of
                // the tween.
                Vec3 S = dot.localScale;
                dot.localScale = {0, 0, 0};
                engine()
                    .tweens()
                    .scale(dot, S, kDotPopTime)
                    .setDelay(popDelay(k, pairs))
                    .setEase(engine::Ease::OutBack);
            }
            // Stored as a colour id, so 0 keeps meaning a cell without a dot.
            g.DotColorData.at(i) = k + 1;
        }
    }
}
