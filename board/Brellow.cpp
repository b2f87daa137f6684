#include "board/Brellow.h"

#include "board/BoardParts.h"
#include "board/Constants.h"
#include "board/TouchDots.h"
#include "services/AdsManager.h"
#include "services/Localization.h"
#include "state/GameData.h"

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

}  // namespace

void Brellow::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&container, &bgCellTemplate, &cubeTemplate, &linkTemplate, &tutorialText}) m.fix(*r);
}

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
        label->text = Localization::Get("tutorialText");
    } else {
        t.setActive(false);
    }
}

void Brellow::clear() {
    Object* c = container.get();
    if (!c) return;
    for (auto& ch : c->children()) engine().tweens().scale(*ch, {0, 0, 0}, kShrinkTime);
}

void Brellow::fit(engine::Vec2 centre, engine::Vec2 room) {
    Object& board = object();
    engine::Vec2 size = board.require<SpriteRenderer>().drawSize();
    // The frame around the grid, when there is one, is the board's extent.
    for (auto& child : board.children())
        if (auto* r = child->get<SpriteRenderer>(); r && child.get() != container.get()) {
            engine::Vec2 f = r->drawSize();
            size = {std::max(size.x, f.x * child->localScale.x), std::max(size.y, f.y * child->localScale.y)};
        }
    float k = 1;
    if (size.x > 0 && room.x > 0) k = std::min(k, room.x / size.x);
    if (size.y > 0 && room.y > 0) k = std::min(k, room.y / size.y);
    board.localPosition = {centre.x, centre.y, board.localPosition.z};
    board.localScale = {k, k, 1};
}

void Brellow::init() {
    GameData& g = GameData::getInstance();
    g.clearData();
    g.resetData();
    g.init();

    if (AdsManager* ads = AdsManager::instance()) ads->showBanner();
    toggleTutorial();

    Object& box = *container;
    const Object& cellT = *bgCellTemplate;
    const Object& linkT = *linkTemplate;
    const Object& dotT = *cubeTemplate;

    const int32_t n = GameData::bsize;
    if (n <= 0) throw engine::BadData("board size " + std::to_string(n));
    const float W = object().require<SpriteRenderer>().drawSize().x;
    auto cellBounds = cellT.require<SpriteRenderer>().bounds();
    const float Wc = cellBounds[1].x - cellBounds[0].x;
    if (!(Wc > 0)) throw engine::BadData("cell template has no width");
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
    parts.cells.resize(cells);
    parts.origin = {f + cx, f + cy};
    parts.pitch = d;
    // Room for the longest list of changes one hook makes (a whole path cleared).
    parts.effects.reserve(4 * cells + 32);
    std::vector<Object*> built(cells, nullptr);
    for (size_t c = 0; c < cells; ++c) {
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
        cell.add<engine::BoxCollider>();
        auto& td = cell.add<TouchDots>();
        td.tx = x;
        td.ty = y;
        td.board = parts_;
        g.ColorData.at(c) = 0;
        g.DotColorData.at(c) = 0;

        for (size_t k = 0; k < std::size(kSegments); ++k) {
            const auto& seg = kSegments[k];
            Object& link = engine().instantiate(linkT, &box);
            cp.segments[k] = link;
            link.localPosition = cell.localPosition;
            link.localScale = cell.localScale;
            link.localRotation = seg.angle;
            auto& sr = link.require<SpriteRenderer>();
            sr.color = engine::Color::clear();
            sr.sortingOrder = 4;
            link.setName(seg.prefix + xy);
        }
    }

    const std::string folder = "brellows/Decorations/" + getDecorationPath() + "/";
    const int pairs = int(g.level.paths.size());
    for (int k = 0; k < pairs; ++k) {
        const brellows::levels::Path& path = g.level.paths[size_t(k)];
        if (path.empty()) throw engine::BadData("pair " + std::to_string(k + 1) + " has no cells");
        for (brellows::levels::Cell at : {path.front(), path.back()}) {
            const int32_t x = at.x, y = at.y;
            if (x < 0 || y < 0 || x >= n || y >= n)
                throw engine::BadData("dot of pair " + std::to_string(k) + " outside the board");
            size_t i = size_t(x) + size_t(y) * size_t(n);

            Object& dot = engine().instantiate(dotT, built[i]);
            auto& sr = dot.require<SpriteRenderer>();
            sr.sortingOrder = 4;
            if (size_t(k) + 1 >= g.colors.size()) throw engine::BadData("more pairs than colours");
            sr.color = g.colors[size_t(k) + 1];
            std::string picture = folder + std::to_string(k);
            requireNamedChild(dot, Constants::DOT_DECORATION).require<SpriteRenderer>().sprite =
                engine().assets().sprite(picture);
            auto& shadow = requireNamedChild(dot, Constants::DOT_DECORATION_SHADOW).require<SpriteRenderer>();
            shadow.sprite = engine().assets().sprite(picture + "_shadow");
            shadow.color = sr.color;
            dot.setName(Constants::DOT);
            // A cell keeps the first dot put on it.
            if (!parts.cells[i].dot) {
                parts.cells[i].dot = dot;
                parts.cells[i].burst = dot.child(Constants::DOT_BURST);
            }
            Vec3 S = dot.localScale;
            dot.localScale = {0, 0, 0};
            engine()
                .tweens()
                .scale(dot, S, kDotPopTime)
                .setDelay(float(k + 1) * kDotPopStagger)
                .setEase(engine::Ease::OutBack);
            g.DotColorData.at(i) = k + 1;
        }
    }
}
