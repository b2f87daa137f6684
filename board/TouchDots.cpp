#include "board/TouchDots.h"

#include "board/Constants.h"
#include "services/GameManager.h"
#include "state/GameData.h"

#if __has_include("screens/MainScript.h")
#include "screens/MainScript.h"
#define BRELLOWS_HAVE_MAIN_SCRIPT 1
#endif

#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <string>

using engine::Color;
using engine::Object;
using engine::ParticleSystem;
using engine::SpriteRenderer;
using engine::Vec3;

bool TouchDots::canPlatDotSfx = true;

namespace {

// The sound gap belongs to one engine and to the cell that played the sound.
// Its routine dies with that cell (a board rebuilt within 0.2 s); the gap
// then ends by the clock instead of lasting for the rest of the run.
uint64_t gapEngine = 0;
uint64_t gapOwner = 0;
double gapEnds = 0;

// The cell a stroke was pressed on; released goes to it.
uint64_t holdEngine = 0;
uint64_t holdCell = 0;

constexpr float kSoundGap = 0.2f;
constexpr float kFillGrow = 1.4f;
constexpr float kFillTime = 0.2f;
constexpr float kLinkGrowTime = 0.1f;
constexpr float kPulse = 1.2f;
constexpr float kPulseHalf = 0.25f;
constexpr float kConfettiDelay = 0.75f;
constexpr float kGameWinDelay = 2.0f;

bool soundGapOver(engine::Engine& e) {
    if (gapEngine != e.serial()) {
        gapEngine = e.serial();
        TouchDots::canPlatDotSfx = true;
    }
    if (TouchDots::canPlatDotSfx) return true;
    engine::Component* owner = e.component(gapOwner);
    bool routineGone = !owner || !owner->object().activeInHierarchy();
    if ((routineGone && e.time() >= gapEnds) || e.time() >= gapEnds + 1.0) TouchDots::canPlatDotSfx = true;
    return TouchDots::canPlatDotSfx;
}

const Color& colorOf(const GameData& g, int32_t c) {
    if (c < 0 || size_t(c) >= g.colors.size()) throw engine::BadData("colour id " + std::to_string(c) + " outside the palette");
    return g.colors[size_t(c)];
}

// prefix + column + "_" + row of cell v, in a caller's buffer (no allocation).
struct CellName {
    char buf[48];
    std::string_view make(const char* prefix, int32_t v) {
        int32_t n = GameData::bsize > 0 ? GameData::bsize : 1;
        int len = std::snprintf(buf, sizeof buf, "%s%d_%d", prefix, int(v % n), int(v / n));
        return {buf, size_t(len > 0 ? len : 0)};
    }
};

void haptic(HapticKind k) { GameManager::getInstance().makeVibrationFeedback(k); }
void sfx(std::string_view name) { GameManager::getInstance().playSfx(name); }

}  // namespace

namespace {
// The cell component of a board object (the builder adds it last).
TouchDots* touchOf(const Object& o) {
    const auto& cs = o.components();
    for (auto it = cs.rbegin(); it != cs.rend(); ++it)
        if (typeid(**it) == typeid(TouchDots)) return static_cast<TouchDots*>(it->get());
    return o.get<TouchDots>();
}
}  // namespace

Object* TouchDots::cellById(int32_t cell) {
    GameData& g = GameData::getInstance();
    auto matches = [cell](Object* o) {
        if (!o) return false;
        auto* t = touchOf(*o);
        return t && t->id == cell;
    };
    if (cell >= 0 && size_t(cell) < g.bgList.size())
        if (Object* o = g.bgList[size_t(cell)].get(); matches(o)) return o;
    for (auto& r : g.bgList)
        if (Object* o = r.get(); matches(o)) return o;
    return nullptr;
}

void TouchDots::started() { id = tx + ty * GameData::bsize; }

bool TouchDots::isNeighbourOfHead() const {
    const GameData& g = GameData::getInstance();
    int dx = tx - g.lasttx, dy = ty - g.lastty;
    return (dy == 0 && (dx == 1 || dx == -1)) || (dx == 0 && (dy == 1 || dy == -1));
}

// --- pointer hooks --------------------------------------------------------

void TouchDots::pressed() {
    GameData& g = GameData::getInstance();
    if (g.isWin || g.isHolding) return;
    // A cell of another board than the loaded level (arrays of another size).
    if (id < 0 || size_t(id) >= g.ColorData.size() || size_t(id) >= g.DotColorData.size()) return;
    int32_t d = g.DotColorData[size_t(id)];
    if (d != 0) {
        if (d <= g.tipUsed) return;
        clearOldPath(d);
        g.pickColor = d;
        g.ColorData[size_t(id)] = d;
        g.paths[size_t(d)].clear();
        addPath(d, id);
        if (colorPath)
            if (auto* sr = object().get<SpriteRenderer>()) {
                Color c = colorOf(g, d);
                sr->color = {c.r, c.g, c.b, 0.5f};
            }
    } else {
        int32_t c = g.ColorData[size_t(id)];
        if (c == 0) return;
        if (c <= g.tipUsed) return;
        g.pickColor = c;
        g.linkedLines[size_t(c)] = 0;
        auto& p = g.paths[size_t(c)];
        CellName name;
        while (p.size() > 1 && p.back() != id) {
            int32_t v = p.back();
            engine().require(name.make(Constants::CELL_BACKGROUND_PREFIX, v)).require<SpriteRenderer>().color =
                colorOf(g, 0);
            g.ColorData[size_t(v)] = 0;
            removePath(c, int32_t(p.size()) - 1, v);
        }
    }
    g.isHolding = true;
    g.lasttx = tx;
    g.lastty = ty;
    holdEngine = engine().serial();
    holdCell = componentId();
    checkWin();
}

void TouchDots::hovered() {
    GameData& g = GameData::getInstance();
    if (g.isWin || !g.isHolding) return;
    bool onBoard = id >= 0 && size_t(id) < g.ColorData.size() && size_t(id) < g.DotColorData.size();
    int32_t pick = g.pickColor;
    if (onBoard && pick > 0 && size_t(pick) < g.paths.size()) {
        int32_t d = g.DotColorData[size_t(id)];
        int32_t c = g.ColorData[size_t(id)];
        const auto& own = g.paths[size_t(pick)];
        bool otherDot = d == pick && !own.empty() && own.front() != id;
        if ((d == 0 && c == 0) || otherDot) {
            if (isNeighbourOfHead()) addColor();
        } else if (c != 0 && isNeighbourOfHead()) {
            auto& p = g.paths[size_t(c)];
            if (c == pick) {
                // Step back along the own path to this cell.
                while (!p.empty() && p.back() != id) {
                    int32_t v = p.back();
                    removePath(c, int32_t(p.size()) - 1, v);
                    g.ColorData[size_t(v)] = 0;
                    g.lasttx = tx;
                    g.lastty = ty;
                }
            } else {
                if (c <= g.tipUsed) return;
                sfx("unlink");
                if (d == 0) {
                    // Cut the other path from its far end down to this cell.
                    while (!p.empty()) {
                        int32_t v = p.back();
                        removePath(c, int32_t(p.size()) - 1, v);
                        g.ColorData[size_t(v)] = 0;
                        if (v == id) break;
                    }
                }
            }
        }
    }
    checkWin();
}

void TouchDots::released() {
    GameData& g = GameData::getInstance();
    if (!g.isWin) g.isHolding = false;
}

void TouchDots::destroyed() {
    // The board was rebuilt under a held stroke: its release can no longer
    // arrive, so the stroke ends here instead of blocking every later press.
    if (holdCell != componentId() || holdEngine != engine().serial()) return;
    holdCell = 0;
    GameData& g = GameData::getInstance();
    if (!g.isWin) g.isHolding = false;
}

bool TouchDots::receive(std::string_view method) {
    if (method == "playWinConfettiPS") {
        playWinConfettiPS();
        return true;
    }
    if (method == "checkWin") {
        checkWin();
        return true;
    }
    return false;
}

// --- path operations ------------------------------------------------------

void TouchDots::clearOldPath(int32_t tcolorid) {
    GameData& g = GameData::getInstance();
    auto& p = g.paths.at(size_t(tcolorid));
    while (!p.empty()) {
        int32_t v = p.back();
        g.ColorData[size_t(v)] = 0;
        removePath(tcolorid, int32_t(p.size()) - 1, v);
        g.linkedLines[size_t(tcolorid)] = 0;
    }
}

void TouchDots::addColor() {
    GameData& g = GameData::getInstance();
    int32_t d = g.DotColorData[size_t(id)];
    int32_t pick = g.pickColor;
    addPath(pick, id);
    g.ColorData[size_t(id)] = pick;
    if (colorPath)
        if (auto* sr = object().get<SpriteRenderer>()) {
            Color c = colorOf(g, pick);
            sr->color = {c.r, c.g, c.b, 0.5f};
        }
    if (d != 0 && g.paths[size_t(d)].size() >= 2) {
        g.linkedLines[size_t(d)] = 1;
        g.pickColor = 0;
        haptic(HapticKind::Selection);
        sfx("link");
        pairLinkedEffect(d);
    }
    g.lasttx = tx;
    g.lastty = ty;
}

void TouchDots::addPath(int32_t colorId, int32_t placeId) {
    GameData& g = GameData::getInstance();
    if (soundGapOver(engine())) {
        int r = engine().random().range(0, 5);
        char name[4] = {'d', char('0' + r), 0, 0};
        sfx(name);
        canPlatDotSfx = false;
        gapOwner = componentId();
        gapEnds = engine().time() + kSoundGap;
        startRoutine(sfxGap());
    }
    haptic(HapticKind::LightImpact);
    auto& p = g.paths.at(size_t(colorId));
    p.push_back(placeId);
    fillBackground(p, colorId);
    if (p.size() >= 2) showLinkSegment(colorId);
}

void TouchDots::removePath(int32_t colorId, int32_t index, int32_t cell) {
    GameData& g = GameData::getInstance();
    auto& p = g.paths.at(size_t(colorId));
    if (index < 0 || size_t(index) >= p.size()) throw engine::BadData("no entry " + std::to_string(index) + " in the path");
    hideLinkSegments(p[size_t(index)]);
    p.erase(p.begin() + index);
    haptic(HapticKind::Warning);
    unfillBackground(cell);
    if (index >= 1) hideLinkSegments(p[size_t(index) - 1]);
    g.linkedLines[size_t(colorId)] = 0;
}

engine::Routine TouchDots::sfxGap() {
    co_await engine::wait(kSoundGap);
    canPlatDotSfx = true;
}

// --- rendering ------------------------------------------------------------

void TouchDots::fillBackground(const std::vector<int32_t>& pathList, int32_t colorId) {
    GameData& g = GameData::getInstance();
    const Color& color = colorOf(g, colorId);
    const Vec3 grown{kFillGrow, kFillGrow, kFillGrow};
    for (int32_t v : pathList) {
        Object* cell = cellById(v);
        if (!cell || cell->childCount() == 0) continue;
        Object& fill = *cell->childAt(0);
        fill.require<SpriteRenderer>().color = color;
        // A fill that has finished growing would get a tween from 1.4 to 1.4:
        // nothing to see, and a path's cells would pile up tweens. A cell that
        // is shrinking is never at 1.4 (it was re-added, and grows again).
        Vec3 d = fill.localScale - grown;
        if (std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f && std::fabs(d.z) < 1e-4f) continue;
        engine().tweens().scale(fill, grown, kFillTime).setEase(engine::Ease::Linear);
    }
}

void TouchDots::unfillBackground(int32_t cell) {
    Object* o = cellById(cell);
    if (!o || o->childCount() == 0) return;
    engine().tweens().scale(*o->childAt(0), {0, 0, 0}, kFillTime).setEase(engine::Ease::Linear);
}

void TouchDots::showLinkSegment(int32_t colorId) {
    GameData& g = GameData::getInstance();
    const auto& p = g.paths[size_t(colorId)];
    int32_t a = p[p.size() - 2], b = p.back();
    int32_t diff = b - a;
    const char* prefix = nullptr;
    if (diff == 1) prefix = Constants::CELL_RIGHT_LINE_PREFIX;
    else if (diff == -1) prefix = Constants::CELL_LEFT_LINE_PREFIX;
    else if (diff == GameData::bsize) prefix = Constants::CELL_UP_LINE_PREFIX;
    else if (diff == -GameData::bsize) prefix = Constants::CELL_DOWN_LINE_PREFIX;
    else return;
    CellName name;
    Object* seg = engine().find(name.make(prefix, a));
    if (!seg) return;
    // Grow back to the size the builder gave it (its cell's scale): a grow
    // still running from an earlier show would otherwise leave it short.
    Vec3 rest = seg->localScale;
    if (Object* cell = cellById(a)) rest = cell->localScale;
    seg->localScale = {0, 0, 0};
    engine().tweens().scale(*seg, rest, kLinkGrowTime).setEase(engine::Ease::Linear);
    seg->require<SpriteRenderer>().color = colorOf(g, colorId);
}

void TouchDots::hideLinkSegments(int32_t cell) {
    const Color& clear = colorOf(GameData::getInstance(), 0);
    CellName name;
    for (const char* prefix : {Constants::CELL_RIGHT_LINE_PREFIX, Constants::CELL_LEFT_LINE_PREFIX,
                               Constants::CELL_UP_LINE_PREFIX, Constants::CELL_DOWN_LINE_PREFIX})
        engine().require(name.make(prefix, cell)).require<SpriteRenderer>().color = clear;
}

void TouchDots::pairLinkedEffect(int32_t colorId) {
    GameData& g = GameData::getInstance();
    const auto path = g.paths[size_t(colorId)];
    for (int32_t v : path) {
        Object* cell = cellById(v);
        if (!cell || cell->childCount() < 5) continue;
        Object& dot = *cell->childAt(4);
        Object& burst = dot.requireChild(0);
        Vec3 s = dot.localScale;
        Color c = dot.require<SpriteRenderer>().color;
        auto& ps = burst.require<ParticleSystem>();
        ps.startColor = c;
        for (auto& ch : burst.children()) ch->require<ParticleSystem>().startColor = c;
        ps.play(true);
        engine::Ref ref(dot);
        auto& tw = engine().tweens();
        tw.scale(dot, s * kPulse, kPulseHalf).onComplete([ref, s, &tw] {
            if (Object* o = ref.get()) tw.scale(*o, s, kPulseHalf);
        });
    }
}

// --- win ------------------------------------------------------------------

void TouchDots::checkWin() {
    GameData& g = GameData::getInstance();
    int32_t linked = 0;
    for (int32_t v : g.linkedLines)
        if (v == 1) ++linked;
    if (linked < g.winLinkCount) return;
    g.isHolding = false;
    g.isWin = true;
    Object* allGame = engine().find("all_game");
    invoke("playWinConfettiPS", kConfettiDelay);
    if (allGame) {
        Object* parent = allGame->parent();
        if (!parent) throw engine::Missing("'all_game' has no parent with the game screen");
#ifdef BRELLOWS_HAVE_MAIN_SCRIPT
        engine().invoke(parent->require<MainScript>(), "gameWin", kGameWinDelay);
#else
        throw engine::Missing("no game screen controller on the parent of 'all_game'");
#endif
        return;
    }
    if (engine::Scene* s = engine().activeScene()) {
        std::vector<Object*> roots;
        for (auto& r : s->roots()) roots.push_back(r.get());
        for (Object* r : roots)
            if (engine().alive(r, r->id())) r->broadcast("brellowWin");
    }
}

void TouchDots::playWinConfettiPS() {
    auto& left = engine().require("LeftConfetti").requireChild(0).require<ParticleSystem>();
    auto& right = engine().require("RightConfetti").requireChild(0).require<ParticleSystem>();
    haptic(HapticKind::HeavyImpact);
    sfx("win");
    left.play();
    right.play();
}
