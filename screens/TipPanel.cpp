/*
 * Runs the hint panel and draws hints on the board. Its buttons only pass presses to the session,
 * whose effects return through MainScript::play() to slide the panel, report the end of a slide
 * and draw. canShow and isShowed keep the slides in order: a toggle drops canShow, and only
 * OnShowCompleted() or OnHideCompleted() raises it again. drawHints() empties the level, lets
 * PathRules work out the strokes as a list of effects, and play() turns that list into colours and
 * fills.
 */
#include "screens/TipPanel.h"

#include "board/BoardParts.h"
#include "board/Brellow.h"
#include "board/Constants.h"
#include "board/PathLook.h"
#include "board/TouchDots.h"
#include "screens/MainScript.h"
#include "services/Localization.h"
#include "state/Flow.h"
#include "state/GameData.h"

#include <algorithm>
#include <string>
#include <vector>

// Sections: texts, hooks, opening and closing, the hint, drawing.

using engine::Object;
using engine::SpriteRenderer;

namespace {

// The panel's texts: object name and localization key.
constexpr struct {
    const char* object;
    const char* key;
} kTexts[] = {{"tipTitle", "askTip"}, {"TipWarning", "tipWarning"}, {"btnYes", "btnyes"}, {"btnNo", "btnno"}};

constexpr const char* kContainer = "Container";
constexpr const char* kLabel = "lb_notip";

engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

// The object `name` at or below `root`, active or not; nullptr when none.
Object* named(Object& root, std::string_view name) {
    if (root.name() == name) return &root;
    // Depth first, so of several objects with one name the first in child order wins.
    for (const auto& ch : root.children())
        if (Object* o = named(*ch, name)) return o;
    return nullptr;
}

engine::Color colorOf(const GameData& g, int32_t c) {
    // The sign is tested before the cast, which would turn a negative id into a huge index.
    if (c < 0 || size_t(c) >= g.colors.size()) throw engine::BadData("colour id " + std::to_string(c) + " outside the palette");
    return g.colors[size_t(c)];
}

}  // namespace

// --- hooks --------------------------------------------------------------------

void TipPanel::remap(const engine::CloneMap& m) {
    m.fix(bg);
    m.fix(overlay);
}

void TipPanel::shown() {
    // Must come before refreshLabel(), which writes through lb_notip without a test.
    lb_notip = &labelIn(requireNamedChild(*bg, kLabel));
    canTick = true;
    localizeUI();
    refreshLabel();  // not blank until the first refresh
}

void TipPanel::localizeUI() {
    // The panel's own texts first: while it becomes active its children are
    // not findable yet.
    for (const auto& t : kTexts) {
        // Falls back to a search of the whole scene, which throws nothing away: a text placed
        // outside the panel is still translated.
        Object* o = named(object(), t.object);
        labelIn(o ? *o : engine().require(t.object)).text = Localization::Get(t.key);
    }
}

void TipPanel::frame() {
    // Counts kRefreshFrames frames and refreshes on the one after, so a value of 10 would mean
    // every eleventh frame.
    if (n < kRefreshFrames) {
        ++n;
        return;
    }
    n = 0;
    if (canTick && engine().findService<GameData>()) refreshLabel();
}

void TipPanel::refreshLabel() {
    const int32_t left = GameData::getInstance().tipRemain;
    // At zero or below the label offers to buy hints instead of showing a count.
    lb_notip->text = left <= 0 ? Localization::Get("buyTip") : Localization::Get("tipRemain") + " " + std::to_string(left);
}

// --- opening and closing ------------------------------------------------------

void TipPanel::showTipPanel() { Flow::get().press(&session::Session::hintButton); }

void TipPanel::showOrHideTipPanel() {
    // A toggle during a slide is ignored; otherwise the panel could be turned round halfway and
    // startX taken from a passing position.
    if (!canShow) return;
    object().setActive(true);
    Object& body = *bg;
    if (isShowed) {
        canShow = false;
        engine().tweens().moveX(body, startX, kSlideTime).setEase(engine::Ease::InBack);
        return;
    }
    localizeUI();
    engine().tweens().moveX(body, 0, kSlideTime).setEase(engine::Ease::OutBack);
    overlay->setActive(true);
    // The place the next close slides back to, so it has to be read while the body still stands at
    // its closed position.
    startX = body.position().x;
    canShow = false;
    checkUI();
}

void TipPanel::OnShowCompleted() {
    // From now on the next toggle closes the panel. Without this call canShow stays down and the
    // panel answers no more toggles.
    isShowed = true;
    canShow = true;
}

void TipPanel::OnHideCompleted() {
    isShowed = false;
    canShow = true;
    // Retry is made pressable again on every close, whatever turned it off.
    engine().require(MainScript::kRetryButton).require<engine::Button>().interactable = true;
    overlay->setActive(false);
    // A closed panel is out of the scene's way until the hint button opens it.
    object().setActive(false);
}

void TipPanel::checkUI() {
    // Looked up anew at each opening, under bg, so that equally named objects elsewhere are not
    // taken.
    btnYes = &requireNamedChild(*bg, "btnYes").require<engine::Button>();
    btnNo = &requireNamedChild(*bg, "btnNo").require<engine::Button>();
}

void TipPanel::yesHandler() { Flow::get().press(&session::Session::tipYes); }

void TipPanel::noHandler() { Flow::get().press(&session::Session::tipNo); }

void TipPanel::buyNow() { Flow::get().press(&session::Session::tipStore); }

// --- the hint -----------------------------------------------------------------

void TipPanel::showTip() {
    Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects& out) { s.showTip(p, out); });
}

void TipPanel::drawHints(int32_t upTo, bool buttonOff) {
    GameData& g = GameData::getInstance();
    // Every link segment hides.
    Object& container = requireNamedChild(engine().require(MainScript::kBoard), kContainer);
    // Only children named with "Line_" are link segments; the container's other children keep
    // their colour.
    for (const auto& child : container.children())
        if (child->name().find("Line_") != std::string::npos)
            if (auto* sr = child->get<SpriteRenderer>()) sr->color = engine::Color::clear();
    // The level anew: every path is gone.
    g.init();
    // Comes before the hints are played, so that the shrinking of all fills is started ahead of
    // the growing of the hinted ones.
    unfillBackground();
    if (buttonOff) engine().require(MainScript::kTipButton).require<engine::Button>().interactable = false;
    // Colours 1 to upTo along their stored solutions.
    const auto pairs = int32_t(g.level.paths.size());
    // Asking for 5 colours on a level with 3 paths draws 3. Zero or less draws none, but the board
    // has been emptied all the same.
    upTo = std::min(upTo, pairs);
    if (upTo > 0) {
        std::vector<std::vector<PathCell>> solutions;
        solutions.reserve(size_t(pairs));
        for (const auto& path : g.level.paths) {
            auto& v = solutions.emplace_back();
            v.reserve(path.size());
            for (auto c : path) v.push_back({c.x, c.y, -1});
        }
        // Taken after g.init(), so the rules start from the emptied paths and not from the
        // player's strokes.
        PathState s = TouchDots::pathState(g);
        PathEffects effects;
        // What a failing rule drew before it failed is shown too.
        try {
            PathRules::drawHints(s, solutions, upTo, effects);
        } catch (...) {
            // The effects are played before the error goes on, which keeps the picture in step
            // with the steps the rules completed.
            play(effects);
            throw;
        }
        play(effects);
    }
    // The strokes before the hint are gone for good.
    g.storeHistory();
    // A board finished by hints is won like any other.
    if (!g.bgList.empty())
        if (Object* cell = g.bgList.front().get())
            if (auto* touch = cell->get<TouchDots>()) touch->checkWin();
}

void TipPanel::play(const PathEffects& effects) {
    GameData& g = GameData::getInstance();
    Brellow& builder = engine().require(MainScript::kBoard).require<Brellow>();
    BoardParts* parts = builder.parts().get();
    for (const PathEffect& fx : effects) {
        // Fill and ShowSegment are the kinds drawn here; any other kind passes without effect.
        if (fx.kind == PathEffect::Fill) {
            fillBackground(fx.cell, fx.color);
        } else if (fx.kind == PathEffect::ShowSegment) {
            CellParts* p = parts ? parts->at(fx.cell) : nullptr;
            // A cell without parts or a segment index out of range skips this effect alone, and
            // the rest of the list is still played.
            if (!p || fx.value < 0 || size_t(fx.value) >= p->segments.size()) continue;
            if (Object* seg = p->segments[size_t(fx.value)].get()) seg->require<SpriteRenderer>().color = colorOf(g, fx.color);
        }
    }
}

// --- drawing ------------------------------------------------------------------

void TipPanel::unfillBackground() {
    BoardParts* parts = engine().require(MainScript::kBoard).require<Brellow>().parts().get();
    if (!parts) return;
    // Cells whose fill object is gone are skipped; the others shrink to nothing over kFillTime.
    for (const CellParts& p : parts->cells)
        if (Object* fill = p.fill.get()) engine().tweens().scale(*fill, {0, 0, 0}, kFillTime).setEase(engine::Ease::Linear);
}

void TipPanel::fillBackground(int32_t id, int32_t colorId) {
    GameData& g = GameData::getInstance();
    // Ids above zero take the fill of their look; zero and below go to the palette, where a
    // negative id throws.
    const engine::Color color = colorId > 0 ? look::colorLook(colorId).fill : colorOf(g, colorId);
    BoardParts* parts = engine().require(MainScript::kBoard).require<Brellow>().parts().get();
    CellParts* p = parts ? parts->at(id) : nullptr;
    Object* filled = p ? p->fill.get() : nullptr;
    // Without a board or a fill object for this cell there is nothing to colour or mark.
    if (!filled) return;
    Object& fill = *filled;
    fill.require<SpriteRenderer>().color = color;
    // The size test guards the index into g.paths; a colour without a path there passes -1 as its
    // position.
    const bool held = colorId > 0 && size_t(colorId) < g.paths.size();
    showPathMark(*parts, id, colorId, held ? pathIndex(g.paths[size_t(colorId)], id) : -1);
    engine().tweens().scale(fill, {kHintFill, kHintFill, kHintFill}, kFillTime).setEase(engine::Ease::Linear);
}
