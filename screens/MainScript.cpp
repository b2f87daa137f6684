/*
 * Carries out the session's effects on the game screen. started() opens the session's Game door
 * with a callback into play(), which slides the screen, builds or clears the board, and moves the
 * panels; button presses travel the other way, through Flow to the session. init() either builds
 * the board or sets waitingLevel_, and frame() then tries again until the level is there. The
 * labels and the undo and redo buttons are read anew from GameData every frame, so a stroke needs
 * no notice to this screen.
 */
#include "screens/MainScript.h"

#include "board/Brellow.h"
#include "board/TouchDots.h"
#include "screens/LevelTitle.h"
#include "screens/Slide.h"
#include "screens/StorePages.h"
#include "screens/TipPanel.h"
#include "screens/WinPanel.h"
#include "services/AdsManager.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/Datas.h"
#include "state/Flow.h"
#include "state/GameData.h"
#include "state/LevelQueue.h"

#include <cmath>
#include <initializer_list>
#include <string>

// Sections: helpers, hooks, the session's effects, the board and the labels,
// leaving, the panel and the rate prompt, fades.

using engine::Object;

namespace {

// The first text label on `o` or below it.
engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

Brellow& board(engine::Engine& e) { return e.require(MainScript::kBoard).require<Brellow>(); }

void click() { GameManager::getInstance().playSfx("click"); }

// A cell of the board built, to play what the history changes.
TouchDots* anyCell(const GameData& g) {
    // Null and destroyed references are passed over, since the list can still hold cells that are
    // gone. The first live cell will do, as the history is shared through GameData.
    for (const engine::Ref& r : g.bgList)
        if (Object* o = r.get(); o && !o->isDestroyed())
            if (auto* t = o->get<TouchDots>()) return t;
    return nullptr;
}

// `text` with "{0}", "{1}", ... replaced by `values` in turn.
std::string withValues(std::string text, std::initializer_list<int32_t> values) {
    size_t k = 0;
    for (int32_t v : values) {
        const std::string mark = "{" + std::to_string(k++) + "}";
        // Only the first occurrence of each mark is replaced, and a mark the text lacks is
        // skipped: "{0} of {1}" with 3 and 7 becomes "3 of 7". The inserted numbers hold no
        // braces, so they cannot form a new mark.
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), std::to_string(v));
    }
    return text;
}

void setText(Object* o, const std::string& text) {
    if (!o) return;
    engine::Text& t = labelIn(*o);
    // Called every frame, so the label is written only when its text differs.
    if (t.text != text) t.text = text;
}

// Greyed: not interactable, its icon dimmed.
void setOpen(Object* button, bool open) {
    if (!button) return;
    auto& b = button->require<engine::Button>();
    b.interactable = open;
    // The icon is optional; a button without one only changes whether it can be pressed.
    if (Object* icon = button->child("Icon"))
        if (auto* sr = icon->get<engine::SpriteRenderer>()) sr->color.a = open ? 1.0f : 0.3f;
}

}  // namespace

// --- hooks --------------------------------------------------------------------

void MainScript::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&panelBuyCoinC, &panelWin, &panelRateUs, &panelRateContainer, &panelTip, &all_level,
                           &all_game, &mask, &cannotSave})
        m.fix(*r);
}

void MainScript::started() {
    refreshView();
    all_game = engine().find(kAllGame);
    all_level = engine().find(kAllLevel);
    Object& game = *all_game;
    Object* screen = game.parent();
    if (!screen) throw engine::Missing("'all_game' has no screen rectangle above it");
    corners = screen->require<engine::Rect>().localCorners();
    // Must be set before flow.open() below: the effects played from there place the screen at
    // multiples of moveX.
    moveX = slideDistance(engine(), corners[2].x - corners[1].x);
    GameManager::getInstance();  // progress loaded into the game state
    GameManager::openSoundDoor();
    Flow& flow = Flow::get();
    // The session times its slides by this value, so it is handed over before the door opens.
    flow.session.timing.slide = transitionDuration;
    // The callbacks below can be called after this component is gone, so they hold a reference
    // that then reads null instead of a bare pointer.
    engine::ComponentRef<MainScript> self = this;
    // Parks the screen beside the level menu, or plays at once without one.
    flow.open(session::Door::Game, [self](const session::Effect& e) {
        if (MainScript* m = self.get()) m->play(e);
    });
    // Refused once this screen is gone (its reference reads null).
    engine().onEdit = [self](engine::Key k) {
        MainScript* m = self.get();
        // Every key other than Redo counts as undo.
        return m && (k == engine::Key::Redo ? m->redo() : m->undo());
    };
}

void MainScript::frame() {
    // Runs first, so that whatever the session changes in this frame is already in the labels
    // refreshed below.
    Flow::get().frame();
    if (waitingLevel_) {
        const session::Sized& z = GameData::getInstance().sized;
        // A numbered level waits for its asset file, a sized one for the queue to have its side
        // and seed. init() repeats the test and clears waitingLevel_ itself.
        if (z.mode == session::Mode::Levels ? !levelFileComing() : LevelQueue::get().ready(z.side, z.seed)) init();
    }
    refreshPlay();
    refreshSaving();
}

void MainScript::refreshSaving() {
    engine::Engine& e = engine();
    // Without a preference store nothing counts as failing, and the line stays away.
    const bool failing = e.platform().prefs && e.platform().prefs->failing();
    Object* line = cannotSave.get();
    if (!line) {
        // Until the first failure there is no line and nothing to do. If the top bar is not found,
        // the next frame tries again.
        Object* top = failing && all_game ? all_game->child("TopBar") : nullptr;
        if (!top) return;
        line = &e.create(kCannotSaveLabel, top);
        line->localPosition = {0, -100, 0};
        auto& t = line->add<engine::Text>();
        t.text = Localization::Get("cannotSave");
        t.fontSize = 28;
        t.color = engine::Color::hex(0xA9AFCB);
        t.sortingOrder = 20;
        cannotSave = line;
    }
    if (line->activeSelf() != failing) line->setActive(failing);
}

void MainScript::screenResized() {
    // The old distance is needed to recognise a parked screen. With 800 before and 1000 now, a
    // screen at -800 moves to -1000, while one at 0 or halfway through a slide stays put; the half
    // unit absorbs rounding.
    const float old = moveX;
    moveX = slideDistance(engine(), engine().screenWidth());
    // A game screen waiting aside waits beyond the window's new edge.
    if (Object* game = all_game.get(); game && old != 0 && std::fabs(game->localPosition.x) >= old - 0.5f)
        game->localPosition.x = game->localPosition.x > 0 ? moveX : -moveX;
}

void MainScript::destroyed() {
    // Looked up without insisting on it, since a Flow may no longer exist when the screen is
    // destroyed.
    if (Flow* f = engine().findService<Flow>()) f->close(session::Door::Game);
}

// --- the session's effects ----------------------------------------------------

void MainScript::play(const session::Effect& e) {
    using K = session::Effect::Kind;
    using session::Panel;
    // Slides are handled first; only effects that playSlide() turns down reach the switch.
    if (playSlide(engine(), all_game.get(), e, moveX, screenTransitionEase)) return;
    switch (e.kind) {
        case K::BuildBoard: init(); break;
        case K::ClearBoard: board(engine()).clear(); break;
        case K::RefreshGame: refreshView(); break;
        // value is the number of colours to draw, and value2 of 1 also turns the hint button off.
        case K::DrawHints: panelTip->require<TipPanel>().drawHints(e.value, e.value2 == 1); break;
        case K::OpenPanel:
            if (e.panel == Panel::Win) showWinPanel();
            else if (e.panel == Panel::Rate) showRateUs();
            else if (e.panel == Panel::Tip) panelTip->require<TipPanel>().showOrHideTipPanel();
            else if (e.panel == Panel::Shop) panelBuyCoinC->setActive(true);
            break;
        case K::ClosePanel:
            // Closing calls the same toggle as opening. The hint panel picks the direction from
            // its own flag, which changes only on PanelOpened and PanelClosed, so those effects
            // must follow each slide.
            if (e.panel == Panel::Win) panelWin->require<WinPanel>().showHidePanel();
            else if (e.panel == Panel::Tip) panelTip->require<TipPanel>().showOrHideTipPanel();
            else if (e.panel == Panel::Rate)
                engine().tweens().scale(*panelRateContainer, {0, 0, 0}, e.seconds).setEase(engine::Ease::OutBack);
            else if (e.panel == Panel::Shop)
                panelBuyCoinC->setActive(false);
            break;
        case K::PanelOpened:
            if (e.panel == Panel::Win) panelWin->require<WinPanel>().OnShowCompleted();
            else if (e.panel == Panel::Tip) panelTip->require<TipPanel>().OnShowCompleted();
            break;
        case K::PanelClosed:
            if (e.panel == Panel::Win) panelWin->require<WinPanel>().OnHideCompleted();
            else if (e.panel == Panel::Tip) panelTip->require<TipPanel>().OnHideCompleted();
            else if (e.panel == Panel::Rate) OnHideRateCompleted();
            break;
        case K::RequestAd:
            // With no ads manager the request is dropped silently.
            if (AdsManager* ads = AdsManager::instance()) {
                if (e.ad == session::Ad::Interstitial) ads->showInterstitial();
                else if (e.ad == session::Ad::Reward) ads->showVideoReward();
                else ads->hideBanner();
            }
            break;
        case K::OpenStore: {
            engine::UrlOpener* urls = engine().platform().urls;
            if (!urls) throw engine::Missing("no way to open the store page");
            urls->open(StorePages::storePageUrl);
            break;
        }
        default: break;
    }
}

// --- the board and the labels -------------------------------------------------

void MainScript::init() {
    GameData& data = GameData::getInstance();
    const session::Sized& z = data.sized;
    LevelQueue& queue = LevelQueue::get();
    const bool sized = z.mode != session::Mode::Levels;
    // A sized level is waited for only when the queue works in the background; otherwise the board
    // is built at once, ready or not.
    waitingLevel_ = sized ? queue.background() && !queue.ready(z.side, z.seed) : levelFileComing();
    if (waitingLevel_) {
        // Made in the background, first of all (or its file still on its
        // way): the board follows when it is there.
        if (sized) queue.changed();
        // waitingLevel_ is already set, so the refreshView() that follows shows the "makingLevel"
        // text and turns the hint button off.
        board(engine()).clear();
        refreshView();
        return;
    }
    board(engine()).init();
    // The strokes kept for this level go on, unless it is retried.
    GameData& g = GameData::getInstance();
    // On a retry the kept strokes are not read back, and storeHistory() below writes the current
    // history over them. Reading them here would bring back what the player wanted gone.
    if (!retrying_) {
        g.history = g.storedHistory();
        if (TouchDots* cell = anyCell(g)) cell->showHistory();
    }
    g.storeHistory();
    refreshView();
}

bool MainScript::levelFileComing() {
    engine::Engine& e = engine();
    // While late assets are still due, a missing level file means waiting. Once none are expected
    // this returns false and the build goes ahead.
    return GameData::lateAssetsComing && !e.assets().text(Datas::assetPath("brellows"));
}

std::string MainScript::getDifficultyLabel() const { return difficultyLabel(GameData::difficulty); }

void MainScript::refreshView() {
    GameData& g = GameData::getInstance();
    Object& tip = engine().require(kTipButton);
    labelIn(tip).text = std::to_string(g.tipRemain);
    // cLevel counts from zero, so 11 is shown as 12; the widening keeps the largest value from
    // overflowing.
    labelIn(engine().require(kLevelLabel)).text = g.sized.mode == session::Mode::Levels
                                                      ? getDifficultyLabel() + std::to_string(int64_t(g.cLevel) + 1)
                                                      : sizedTitle(g.sized);
    if (Object* ins = engine().find(kInstructionLabel))
        labelIn(*ins).text = Localization::Get(waitingLevel_ ? "makingLevel" : "lb_ins");
    // No hint for a board not built yet.
    tip.require<engine::Button>().interactable = !waitingLevel_;
    refreshPlay();
}

void MainScript::refreshPlay() {
    GameData& g = GameData::getInstance();
    engine::Engine& e = engine();
    setText(e.find(kMovesLabel), withValues(Localization::Get("movesLabel"), {g.moves, g.winLinkCount}));
    setText(e.find(kFilledLabel), withValues(Localization::Get("filledLabel"), {g.filledPercent()}));
    // One snapshot of the paths serves both tests, so the two buttons agree about the same board.
    PathState s = TouchDots::pathState(g);
    setOpen(e.find(kUndoButton), g.history.canUndo(s));
    setOpen(e.find(kRedoButton), g.history.canRedo(s));
}

bool MainScript::undo() { return edit(false); }

bool MainScript::redo() { return edit(true); }

bool MainScript::edit(bool redo) {
    GameData& g = GameData::getInstance();
    const session::Session& ss = Flow::get().session;
    // Refused while the game or the session is locked, during a slide, or on another screen.
    // hasScreen() is asked before screen(), which has a meaning only when there is one.
    if (g.isLock || ss.locked() || ss.sliding() || !ss.hasScreen() || ss.screen() != session::Screen::Game) return false;
    TouchDots* cell = anyCell(g);
    // The click sounds only after a stroke really changed; otherwise false tells the caller that
    // the key was not used.
    if (!cell || !(redo ? cell->redoStroke() : cell->undoStroke())) return false;
    click();
    refreshPlay();
    return true;
}

void MainScript::OnRetryClick() {
    // init() learns of the retry only through this flag, which is up just while press() runs, so
    // the BuildBoard effect has to be played before press() returns.
    retrying_ = true;
    struct Done {
        bool& flag;
        // A destructor lowers the flag even if the press throws; left up, it would make the next
        // level drop its kept strokes.
        ~Done() { flag = false; }
    } done{retrying_};
    Flow::get().press(&session::Session::retry);
}

void MainScript::buttonHandler(Object& /*control*/) { click(); }

void MainScript::gameWin() {
    Flow& flow = Flow::get();
    const session::StoredInt stored = flow.stored();
    // stored is captured by reference, which holds only because it outlives the call to run().
    flow.run([&stored](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.winNow(p, stored, now, out);
    });
}

// --- leaving ------------------------------------------------------------------

void MainScript::loadMainScene() {
    engine().require(kParticle).setActive(false);
    engine().loadScene("MainMenu");
}

void MainScript::loadLevelScene() {
    Flow::get().press(&session::Session::back);
}

// --- the level-complete panel and the rate prompt -----------------------------

void MainScript::showWinPanel() {
    Object& panel = *panelWin;
    panel.setActive(true);
    // Set here, so winpanel refers to nothing before the panel is first shown.
    winpanel = &panel.require<WinPanel>();
    winpanel->showHidePanel();
}

void MainScript::showRateUs() {
    panelRateUs->setActive(true);
    Object& box = *panelRateContainer;
    // Starts from nothing, whatever scale the scene or an earlier showing left, so that the box
    // always grows into view.
    box.localScale = {0, 0, 0};
    engine().tweens().scale(box, {1, 1, 1}, kRateScaleTime).setEase(engine::Ease::OutBack);
}

void MainScript::closeRateUsPanel(std::string_view action) {
    // Copied because the view may point at text the caller owns; the lambda carries its own
    // string.
    const std::string a(action);
    Flow::get().run([a](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.rateAnswer(p, a, now, out);
    });
}

void MainScript::OnHideRateCompleted() { panelRateUs->setActive(false); }

// --- fades ----------------------------------------------------------------------

void MainScript::fadeInOver(std::string_view sceneName) { engine().loadScene(sceneName); }

void MainScript::fadeOutOver() { mask->setActive(false); }

// The tweened value is the opacity of a black cover: 0 shows the scene, 1 hides it.
void MainScript::OnUpdateTween(float value) { mask->require<engine::Image>().color = {0, 0, 0, value}; }
