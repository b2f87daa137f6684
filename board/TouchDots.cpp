#include "board/TouchDots.h"

#include "board/BoardParts.h"
#include "board/Constants.h"
#include "board/PathLook.h"
#include "services/GameManager.h"
#include "state/Flow.h"
#include "state/GameData.h"

#include <algorithm>
#include <cmath>
#include <string>

// Sections: per-run state, helpers, running a rule, hooks, operations,
// playing the rules' changes, drawing, win.

using engine::Color;
using engine::Object;
using engine::ParticleSystem;
using engine::SpriteRenderer;
using engine::Vec3;

static_assert(PathRules::kHapticSelection == int32_t(HapticKind::Selection));
static_assert(PathRules::kHapticWarning == int32_t(HapticKind::Warning));
static_assert(PathRules::kHapticLight == int32_t(HapticKind::LightImpact));

namespace {

constexpr float kSoundGap = 0.2f;
constexpr float kFillGrow = 1.4f;
constexpr float kFillTime = 0.2f;
constexpr float kLinkGrowTime = 0.1f;
constexpr float kPulse = 1.2f;
constexpr float kPulseHalf = 0.25f;
constexpr float kConfettiDelay = 0.75f;

// --- per-run state ------------------------------------------------------------
// Two pieces of state that last for one engine's run, kept as its services:
// the sound gap and the held stroke.

// The sound gap belongs to the cell that played the sound. Its routine dies
// with that cell (a board rebuilt within 0.2 s); the gap then ends by the
// clock instead of lasting for the rest of the run.
struct SoundGap {
    bool canPlay = true;
    uint64_t owner = 0;
    double ends = 0;
};

// The cell a stroke was pressed on (released goes to it), the paths it cut
// and the pointer's last sample, in board units and on the screen.
struct HeldStroke {
    uint64_t cell = 0;
    std::vector<PathCut> cuts;
    bool sampled = false;
    BoardPoint last;
    engine::Vec2 lastScreen;
};

bool soundGapOver(engine::Engine& e) {
    SoundGap& gap = e.service<SoundGap>();
    if (gap.canPlay) return true;
    engine::Component* owner = e.component(gap.owner);
    bool routineGone = !owner || !owner->object().activeInHierarchy();
    if ((routineGone && e.time() >= gap.ends) || e.time() >= gap.ends + 1.0) gap.canPlay = true;
    return gap.canPlay;
}

void startSoundGap(engine::Engine& e, uint64_t owner) {
    SoundGap& gap = e.service<SoundGap>();
    gap.canPlay = false;
    gap.owner = owner;
    gap.ends = e.time() + kSoundGap;
}

void holdStroke(engine::Engine& e, uint64_t cell) { e.service<HeldStroke>().cell = cell; }

// True (once) when `cell` holds the stroke.
bool dropHeldStroke(engine::Engine& e, uint64_t cell) {
    HeldStroke* held = e.findService<HeldStroke>();
    if (!held || held->cell != cell) return false;
    held->cell = 0;
    return true;
}

// --- helpers ------------------------------------------------------------------

const Color& colorOf(const GameData& g, int32_t c) {
    if (c < 0 || size_t(c) >= g.colors.size()) throw engine::BadData("colour id " + std::to_string(c) + " outside the palette");
    return g.colors[size_t(c)];
}

// An object a scene-wide lookup by name would find: alive, not being
// destroyed, active.
Object* findable(const engine::Ref& r) {
    Object* o = r.get();
    return o && !o->isDestroyed() && o->activeInHierarchy() ? o : nullptr;
}

void haptic(HapticKind k) { GameManager::getInstance().makeVibrationFeedback(k); }
void sfx(std::string_view name) { GameManager::getInstance().playSfx(name); }

}  // namespace

void TouchDots::prepareSounds() {
    // A cell added plays one of d0..d5 (playAddSound).
    for (std::string_view name : {"d0", "d1", "d2", "d3", "d4", "d5", "link", "unlink", "win"})
        GameManager::prepareSfx(name);
}

CellParts* TouchDots::parts(int32_t cell) const { return board ? board->at(cell) : nullptr; }

// --- running a rule -----------------------------------------------------------

template <class Rule>
void TouchDots::run(Rule&& rule) {
    // The board's list is reused; a rule run from inside a play (a message
    // sent by the win) gets a list of its own.
    PathEffects own;
    bool shared = board && !board->playing;
    PathEffects& out = shared ? board->effects : own;
    out.clear();
    struct Busy {
        BoardParts* b;
        ~Busy() {
            if (b) b->playing = false;
        }
    } busy{shared ? board.get() : nullptr};
    if (shared) board->playing = true;
    // What a failing rule changed before it failed is shown too.
    try {
        rule(out);
    } catch (...) {
        play(out);
        throw;
    }
    play(out);
}

// --- pointer hooks ------------------------------------------------------------

void TouchDots::started() { id = tx + ty * GameData::bsize; }

void TouchDots::pressed() {
    GameData& g = GameData::getInstance();
    PathState s = pathState(g);
    g.history.strokeStarted(s, here());
    run([&](PathEffects& out) { PathRules::press(s, here(), out); });
    keepSample(pointerOnBoard(true));
}

// Each sample over a cell walks from the one before; a sample off the cells
// is walked by the cell the stroke was pressed on (dragged).
void TouchDots::hovered() {
    BoardPoint to = pointerOnBoard(true);
    HeldStroke& held = engine().service<HeldStroke>();
    BoardPoint from = held.sampled ? held.last : to;
    keepSample(to);
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::sample(s, from, to, out); });
}

void TouchDots::dragged() {
    HeldStroke& held = engine().service<HeldStroke>();
    if (!held.sampled || held.lastScreen == engine().pointer().screen) return;
    BoardPoint from = held.last, to = pointerOnBoard(false);
    keepSample(to);
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::sample(s, from, to, out); });
}

BoardPoint TouchDots::pointerOnBoard(bool inThisCell) const {
    BoardPoint centre{tx + 0.5, ty + 0.5};
    const Object* parent = object().parent();
    if (!board || !(board->pitch > 0) || !parent) return centre;
    engine::Vec2 screen = engine().pointer().screen;
    engine::Camera* cam = engine().mainCamera();
    engine::Vec2 world = cam ? cam->screenToWorld({screen.x, screen.y, 0}).xy()
                             : engine::Vec2{screen.x - engine().screenWidth() * 0.5f,
                                            screen.y - engine().screenHeight() * 0.5f};
    engine::Vec2 local = parent->worldMatrix().inverse().apply(world);
    BoardPoint p{double(local.x - board->origin.x) / board->pitch + 0.5,
                 double(local.y - board->origin.y) / board->pitch + 0.5};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return centre;
    // On a grid far finer than a pixel: a cell's centre is exactly its centre,
    // so a stroke between diagonal cells meets the corner rule on every platform.
    constexpr double kGrid = 1024;
    p = {std::round(p.x * kGrid) / kGrid, std::round(p.y * kGrid) / kGrid};
    if (inThisCell) {
        // The cell the engine picked, whatever the rounding says.
        p.x = std::clamp(p.x, double(tx), tx + 1 - 1 / kGrid);
        p.y = std::clamp(p.y, double(ty), ty + 1 - 1 / kGrid);
    }
    return p;
}

void TouchDots::keepSample(BoardPoint at) {
    HeldStroke& held = engine().service<HeldStroke>();
    held.sampled = true;
    held.last = at;
    held.lastScreen = engine().pointer().screen;
}

void TouchDots::released() {
    GameData& g = GameData::getInstance();
    PathState s = pathState(g);
    PathRules::release(s);
    if (!g.history.strokeEnded(s)) return;
    g.moves = g.history.moves();
    g.storeHistory();
}

void TouchDots::destroyed() {
    // The board was rebuilt under a held stroke: its release can no longer
    // arrive, so the stroke ends here instead of blocking every later press.
    if (!dropHeldStroke(engine(), componentId())) return;
    GameData& g = GameData::getInstance();
    g.history.strokeDropped();
    PathState s = pathState(g);
    PathRules::release(s);
}

bool TouchDots::receive(std::string_view method) {
    if (method != "playWinConfettiPS") return false;
    playWinConfettiPS();
    return true;
}

// --- operations ---------------------------------------------------------------

void TouchDots::clearOldPath(int32_t tcolorid) {
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::clearOldPath(s, tcolorid, out); });
}

void TouchDots::addColor() {
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::addColor(s, here(), out); });
}

void TouchDots::addPath(int32_t colorId, int32_t placeId) {
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::addPath(s, colorId, placeId, out); });
}

void TouchDots::removePath(int32_t colorId, int32_t index, int32_t cell) {
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::removePath(s, colorId, index, cell, out); });
}

void TouchDots::checkWin() {
    PathState s = pathState(GameData::getInstance());
    run([&](PathEffects& out) { PathRules::checkWin(s, out); });
}

bool TouchDots::undoStroke() { return stepHistory(false); }

bool TouchDots::redoStroke() { return stepHistory(true); }

bool TouchDots::stepHistory(bool forward) {
    GameData& g = GameData::getInstance();
    PathState s = pathState(g);
    bool done = false;
    run([&](PathEffects& out) { done = forward ? g.history.redo(s, out) : g.history.undo(s, out); });
    if (!done) return false;
    g.moves = g.history.moves();
    g.storeHistory();
    return true;
}

void TouchDots::showHistory() {
    GameData& g = GameData::getInstance();
    const PathSnapshot* now = g.history.current();
    g.moves = g.history.moves();
    if (!now) return;
    PathState s = pathState(g);
    // Drawn quietly: no sounds, haptics or pulses while the board comes in.
    run([&](PathEffects& out) {
        PathRules::restoreSnapshot(s, *now, out);
        std::erase_if(out, [](const PathEffect& fx) {
            return fx.kind != PathEffect::Fill && fx.kind != PathEffect::ShowSegment &&
                   fx.kind != PathEffect::Unfill && fx.kind != PathEffect::HideSegments;
        });
    });
}

engine::Routine TouchDots::sfxGap() {
    co_await engine::wait(kSoundGap);
    canPlatDotSfx = true;
}

// --- playing the rules' changes -----------------------------------------------

void TouchDots::play(const PathEffects& effects) {
    const GameData& g = GameData::getInstance();
    for (const PathEffect& fx : effects) {
        switch (fx.kind) {
            case PathEffect::AddSound: playAddSound(); break;
            case PathEffect::LinkSound: sfx("link"); break;
            case PathEffect::UnlinkSound: sfx("unlink"); break;
            case PathEffect::Haptic: haptic(HapticKind(fx.value)); break;
            case PathEffect::Fill: fillCell(fx.cell, fx.color); break;
            case PathEffect::Unfill: shrinkFill(fx.cell); break;
            case PathEffect::ShowSegment: showLinkSegment(fx.cell, fx.value, fx.color); break;
            case PathEffect::HideSegments: hideLinkSegments(fx.cell, colorOf(g, 0)); break;
            case PathEffect::ClearCell: clearCellSprite(fx.cell); break;
            case PathEffect::StrokeCell: tintStrokeCell(fx.cell, fx.color); break;
            case PathEffect::PairLinked: pulseDot(fx.cell); break;
            case PathEffect::Held: holdStroke(engine(), componentId()); break;
            case PathEffect::Won: announceWin(); break;
        }
    }
}

void TouchDots::playAddSound() {
    if (!soundGapOver(engine())) return;
    int r = engine().random().range(0, 5);
    char name[3] = {'d', char('0' + r), 0};
    sfx(name);
    startSoundGap(engine(), componentId());
    startRoutine(sfxGap());
}

void TouchDots::tintStrokeCell(int32_t cell, int32_t colorId) {
    if (!colorPath) return;
    CellParts* p = parts(cell);
    Object* o = p ? findable(p->cell) : &object();
    if (auto* sr = o ? o->get<SpriteRenderer>() : nullptr) {
        Color c = colorOf(GameData::getInstance(), colorId);
        sr->color = {c.r, c.g, c.b, 0.5f};
    }
}

// --- drawing ------------------------------------------------------------------

void TouchDots::fillBackground(const std::vector<int32_t>& pathList, int32_t colorId) {
    for (int32_t v : pathList) fillCell(v, colorId);
}

void TouchDots::unfillBackground(int32_t cell) { shrinkFill(cell); }

void TouchDots::fillCell(int32_t cell, int32_t colorId) {
    CellParts* p = parts(cell);
    Object* fill = p ? p->fill.get() : nullptr;
    if (!fill) return;
    const GameData& g = GameData::getInstance();
    fill->require<SpriteRenderer>().color = colorId > 0 ? look::colorLook(colorId).fill : colorOf(g, colorId);
    // Where the cell lies along its path matters only to the aid's marks.
    const bool held = board->aid && colorId > 0 && size_t(colorId) < g.paths.size();
    showPathMark(*board, cell, colorId, held ? pathIndex(g.paths[size_t(colorId)], cell) : -1);
    // A fill at rest at full size would get a tween from 1.4 to 1.4: nothing
    // to see, and a long path's cells would pile up tweens. A fill whose
    // shrink has just begun still reads 1.4, so it grows again.
    Vec3 d = fill->localScale - Vec3{kFillGrow, kFillGrow, kFillGrow};
    bool full = std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f && std::fabs(d.z) < 1e-4f;
    if (full && engine().time() >= p->shrinkEnds) return;
    // Filled again before the last grow began (samples of one frame): that
    // grow stands for this one too.
    auto& tw = engine().tweens();
    const Vec3 grown{kFillGrow, kFillGrow, kFillGrow};
    if (!tw.repeatScale(*fill, grown, kFillTime, engine::Ease::Linear))
        tw.scale(*fill, grown, kFillTime).setEase(engine::Ease::Linear);
}

void TouchDots::shrinkFill(int32_t cell) {
    CellParts* p = parts(cell);
    Object* fill = p ? p->fill.get() : nullptr;
    if (!fill) return;
    engine().tweens().scale(*fill, {0, 0, 0}, kFillTime).setEase(engine::Ease::Linear);
    p->shrinkEnds = engine().time() + kFillTime;
}

void TouchDots::showLinkSegment(int32_t cell, int32_t direction, int32_t colorId) {
    CellParts* p = parts(cell);
    if (!p || direction < 0 || size_t(direction) >= p->segments.size()) return;
    Object* seg = findable(p->segments[size_t(direction)]);
    if (!seg) return;
    // Grow back to the size the builder gave it (its cell's scale): a grow
    // still running from an earlier show would otherwise leave it short.
    Vec3 rest = seg->localScale;
    if (Object* c = p->cell.get()) rest = c->localScale;
    seg->localScale = {0, 0, 0};
    engine().tweens().scale(*seg, rest, kLinkGrowTime).setEase(engine::Ease::Linear);
    seg->require<SpriteRenderer>().color = colorOf(GameData::getInstance(), colorId);
}

void TouchDots::hideLinkSegments(int32_t cell, const Color& clear) {
    CellParts* p = parts(cell);
    for (int32_t dir : {PathRules::Right, PathRules::Left, PathRules::Up, PathRules::Down}) {
        Object* seg = p ? findable(p->segments[size_t(dir)]) : nullptr;
        if (!seg) throw engine::Missing("cell " + std::to_string(cell) + " has no link segment " + std::to_string(dir));
        seg->require<SpriteRenderer>().color = clear;
    }
}

void TouchDots::clearCellSprite(int32_t cell) {
    CellParts* p = parts(cell);
    Object* o = p ? findable(p->cell) : nullptr;
    if (!o) throw engine::Missing("no cell object for cell " + std::to_string(cell));
    o->require<SpriteRenderer>().color = colorOf(GameData::getInstance(), 0);
}

void TouchDots::pulseDot(int32_t cell) {
    CellParts* p = parts(cell);
    Object* dot = p ? p->dot.get() : nullptr;
    if (!dot) return;
    Object* burst = p->burst.get();
    if (!burst) throw engine::Missing("the dot of cell " + std::to_string(cell) + " has no burst");
    Vec3 s = dot->localScale;
    Color c = dot->require<SpriteRenderer>().color;
    auto& ps = burst->require<ParticleSystem>();
    ps.startColor = c;
    for (auto& ch : burst->children()) ch->require<ParticleSystem>().startColor = c;
    ps.play(true);
    engine::Ref ref(*dot);
    auto& tw = engine().tweens();
    tw.scale(*dot, s * kPulse, kPulseHalf).onComplete([ref, s, &tw] {
        if (Object* o = ref.get()) tw.scale(*o, s, kPulseHalf);
    });
}

// --- win ----------------------------------------------------------------------

void TouchDots::announceWin() {
    invoke("playWinConfettiPS", kConfettiDelay);
    // The stroke that won is a move of the win, though the finger is still down.
    GameData& g = GameData::getInstance();
    PathState ps = pathState(g);
    if (g.history.strokeEnded(ps)) {
        g.moves = g.history.moves();
        g.storeHistory();  // a won board keeps none
    }
    // The game screen's session takes the win (its choice follows 2 s later).
    Flow& flow = Flow::get();
    if (flow.isOpen(session::Door::Game)) {
        const bool filled = g.filledPercent() == 100;
        flow.run([filled](session::Session& s, session::Progress& p, double now, session::Effects& out) {
            s.won(p, filled, now, out);
        });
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
    auto& left = requireNamedChild(engine().require(Constants::LEFT_CONFETTI), Constants::CONFETTI_PARTICLES)
                     .require<ParticleSystem>();
    auto& right = requireNamedChild(engine().require(Constants::RIGHT_CONFETTI), Constants::CONFETTI_PARTICLES)
                      .require<ParticleSystem>();
    haptic(HapticKind::HeavyImpact);
    sfx("win");
    left.play();
    right.play();
}

PathState TouchDots::pathState(GameData& g) {
    std::vector<PathCut>& cuts = engine::Engine::current().service<HeldStroke>().cuts;
    return {g.paths,  g.ColorData, g.DotColorData, g.linkedLines, g.pickColor,    g.lasttx,         g.lastty,
            g.isHolding, g.isWin,  cuts,           g.tipUsed,     g.winLinkCount, GameData::bsize};
}

TouchDots::SoundGapFlag::operator bool() const { return engine::Engine::current().service<SoundGap>().canPlay; }

TouchDots::SoundGapFlag& TouchDots::SoundGapFlag::operator=(bool canPlay) {
    engine::Engine::current().service<SoundGap>().canPlay = canPlay;
    return *this;
}
