/*
 * Turns presses, screen arrivals and the clock into a list of effects; nothing here draws, saves
 * or loads by itself. Slides, panel movements and waits sit in pending_ as steps with a due time,
 * and tick runs those that are due, which may schedule more. Input handlers first test the lock,
 * the screen in view or the state of a panel, and drop a press that does not fit. A win is
 * recorded in won, waits, and passes through gameWin to the rate prompt or the win panel; the next
 * board or the way back follows once the win panel has closed.
 */
#include "session/Session.h"

#include "levels/Daily.h"

#include <algorithm>

// Sections: keys, effect helpers, screens come and go (and the test hooks'
// jump), the frame, main menu (continue, random, settings, shop), level menu,
// game screen (hints, the panels, the system's back), the win, sized levels
// (endless and daily), the lock.

namespace session {

// --- keys -------------------------------------------------------------------------

std::string keys::brellow(int32_t d, int32_t n) { return "brellow_" + std::to_string(d) + "_" + std::to_string(n); }
std::string keys::levelPassedOf(int32_t d) { return "levelPassed" + std::to_string(d); }
std::string keys::star(int32_t d, int32_t n) { return "star_" + std::to_string(d) + "_" + std::to_string(n); }
std::string keys::endlessSolved(int32_t side) { return "endlessSolved" + std::to_string(side); }

// Recognizes the keys by their shape: "star_2_14" splits at the first underscore into "2" and "14"
// and passes, while "star_2_" and "star_1_2_3" fail. A bare prefix with no number after it fails
// too, since digits refuses an empty text.
bool keys::isProgress(std::string_view key) {
    auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto numbered = [&](std::string_view prefix) {  // prefix<d>_<n>
        if (!key.starts_with(prefix)) return false;
        std::string_view rest = key.substr(prefix.size());
        size_t bar = rest.find('_');
        return bar != std::string_view::npos && digits(rest.substr(0, bar)) && digits(rest.substr(bar + 1));
    };
    if (key == rateUs) return true;
    if (key.starts_with(levelPassed) && digits(key.substr(levelPassed.size()))) return true;
    constexpr std::string_view solved = "endlessSolved";
    if (key.starts_with(solved) && digits(key.substr(solved.size()))) return true;
    return numbered("brellow_") || numbered("star_");
}

namespace {

constexpr double kEpsilon = 1e-6;  // clock sums of frame times

bool validDifficulty(int32_t d) { return d >= 0 && d < kDifficulties; }
// Levels are counted from 0, so the last one is the count less one. The table is indexed
// unchecked: callers pass a valid or clamped difficulty.
int32_t lastLevel(int32_t d) { return kLevels[size_t(d)] - 1; }

// --- effect helpers --------------------------------------------------------------

Effect of(Effect::Kind k, Door d) {
    Effect e;
    e.kind = k;
    e.door = d;
    return e;
}

void onScreen(Effects& out, Effect::Kind k, Screen s, int32_t value = 0) {
    Effect e = of(k, doorOf(s));
    e.screen = s;
    e.value = value;
    out.push_back(std::move(e));
}

void saveInt(Effects& out, std::string key, int32_t value) {
    Effect e = of(Effect::SaveInt, Door::Game);
    e.text = std::move(key);
    e.value = value;
    out.push_back(std::move(e));
}

void saveText(Effects& out, std::string_view key, std::string value) {
    Effect e = of(Effect::SaveText, Door::Game);
    e.text = std::string(key);
    e.text2 = std::move(value);
    out.push_back(std::move(e));
}

// The difficulties' levels from here on (a sized level is left behind).
void levelsMode(Progress& p) {
    if (p.sized) p.sized->mode = Mode::Levels;
}

bool sizedMode(const Progress& p, Mode c) { return p.sized && p.sized->mode == c; }

void logLine(Effects& out, std::string line) {
    Effect e = of(Effect::Log, Door::Game);
    e.text = std::move(line);
    out.push_back(std::move(e));
}

void requestAd(Effects& out, Ad ad) {
    Effect e = of(Effect::RequestAd, Door::Game);
    e.ad = ad;
    out.push_back(std::move(e));
}

// The door of a panel: the screen that holds it.
Door panelDoor(Panel q, Screen shopOn) {
    if (q == Panel::Config) return Door::MainMenu;
    if (q == Panel::Shop) return doorOf(shopOn);
    return Door::Game;
}

}  // namespace

void Session::sound(Effects& out) const {
    Effect e = of(Effect::Sound, Door::Sound);
    e.text = "click";
    out.push_back(std::move(e));
}

// Steps are kept in order of arrival, not of time; tick looks for the earliest.
void Session::schedule(Pending step) { pending_.push_back(step); }

bool Session::waiting(Step s) const {
    return std::any_of(pending_.begin(), pending_.end(), [s](const Pending& p) { return p.step == s; });
}

// Drops the waits a screen owns but keeps movements under way. SlideEnd gives the screens their
// final places, and PanelDone is what takes a panel out of Opening or Closing; without it the
// panel would stay in between and the tip panel would hold the lock.
void Session::cancel(Screen owner) {
    std::erase_if(pending_, [owner](const Pending& p) {
        return p.owner == owner && p.step != Step::SlideEnd && p.step != Step::PanelDone;
    });
}

void Session::slide(Screen from, Screen to, Place fromPlace, double now, Then then, Effects& out) {
    for (auto [s, place] : {std::pair{to, Place::InView}, std::pair{from, fromPlace}}) {
        Effect e = of(Effect::MoveScreen, doorOf(s));
        e.screen = s;
        e.place = place;
        e.seconds = timing.slide;
        out.push_back(std::move(e));
    }
    // The target counts as the current screen from the start of the movement, so won can tell at
    // once that a board is leaving. Input stays locked by the SlideEnd step until the slide is
    // over.
    screen_ = to;
    Pending p{Step::SlideEnd, now + timing.slide, to, true};
    p.from = from;
    p.to = to;
    p.fromPlace = fromPlace;
    p.then = then;
    schedule(p);
}

void Session::animatePanel(Panel q, bool opening, Screen owner, float seconds, double now, Then then,
                           Effects& out) {
    // PanelDone reads this state to tell an opening from a closing, so it has to be set before the
    // step falls due.
    panels_[size_t(q)] = opening ? PanelState::Opening : PanelState::Closing;
    Effect e = of(opening ? Effect::OpenPanel : Effect::ClosePanel, panelDoor(q, shopOn_));
    e.panel = q;
    e.seconds = seconds;
    out.push_back(std::move(e));
    Pending p{Step::PanelDone, now + seconds, owner, true};
    p.panel = q;
    p.then = then;
    schedule(p);
}

void Session::openPanel(Panel q, Screen owner, float seconds, double now, Effects& out) {
    animatePanel(q, true, owner, seconds, now, Then::Nothing, out);
}

void Session::closePanel(Panel q, Screen owner, float seconds, double now, Then then, Effects& out) {
    animatePanel(q, false, owner, seconds, now, then, out);
}

// The shop has no timed movement: it goes straight to Open, with no PanelDone step. The screen is
// kept in shopOn_ because closing the shop and asking for its ad later need the same door.
void Session::shopOpens(Screen s, Effects& out) {
    shopOn_ = s;
    panels_[size_t(Panel::Shop)] = PanelState::Open;
    Effect e = of(Effect::OpenPanel, doorOf(s));
    e.panel = Panel::Shop;
    out.push_back(std::move(e));
}

void Session::progression(const Progress& p, Effects& out) const {
    Effect e = of(Effect::Progression, Door::Game);
    e.value = p.difficulty;
    e.value2 = p.cLevel;
    // A sized level names its course: "Endless 7x7" number index + 1, "Daily 7x7".
    if (p.sized && p.sized->mode != Mode::Levels) {
        const Sized& z = *p.sized;
        const std::string side = std::to_string(z.side) + "x" + std::to_string(z.side);
        e.text = (z.mode == Mode::Endless ? "Endless " : "Daily ") + side;
        // recordEndless leaves z.index alone, so a report made after the win still carries the
        // index of the level won. A daily puzzle has no number and sends 0.
        e.value2 = z.mode == Mode::Endless ? z.index : 0;
    }
    out.push_back(std::move(e));
}

// --- screens come and go -------------------------------------------------------------

void Session::screenStarted(Progress& p, Screen s, Effects& out) {
    // The first screen to start becomes the current one and stays where it is. A later one is put
    // to the right, out of view, until a slide brings it in.
    const bool first = !hasScreen_;
    present_[size_t(s)] = true;
    if (first) {
        screen_ = s;
        hasScreen_ = true;
    } else if (s != screen_) {
        Effect e = of(Effect::PlaceScreen, doorOf(s));
        e.screen = s;
        e.place = Place::Right;
        out.push_back(std::move(e));
    }
    // Without a level menu to hand it a level, the game screen plays at once.
    if (s == Screen::Game && !present(Screen::LevelMenu)) {
            onScreen(out, Effect::BuildBoard, Screen::Game);
    }
    sync(p);
}

void Session::screenEnded(Screen s) {
    present_[size_t(s)] = false;
    // A slide touches two screens, so a step goes when the ended screen is its owner or either end
    // of the movement. Otherwise tick would later place a screen that no longer exists.
    std::erase_if(pending_, [s](const Pending& q) { return q.owner == s || q.from == s || q.to == s; });
    // screen_ keeps its old value, which is why hasScreen_ has to be tested with it. The next
    // screen to start becomes the current one.
    if (s == screen_) hasScreen_ = false;
    // With the last screen gone the session is back at its beginning, so panels and the grid do
    // not carry over into the next scene.
    if (std::none_of(present_.begin(), present_.end(), [](bool b) { return b; })) {
        pending_.clear();
        panels_ = {};
        hasScreen_ = false;
        grid_ = false;
        }
}

// Goes straight to level n (counted from 0) of difficulty d, without a slide. Pending steps and
// panels are cleared first, so no old movement can finish on top of the new board or keep the
// input locked. d and n are taken as given, so the caller must pass a valid pair.
void Session::jump(Progress& p, int32_t d, int32_t n, Effects& out) {
    pending_.clear();
    panels_ = {};
    // The menu is left as if the level had been chosen from the grid: going back from the game
    // leads to the levels, not to the difficulties.
    grid_ = true;
    for (Screen s : {Screen::MainMenu, Screen::LevelMenu})
        if (present(s)) {
            Effect e = of(Effect::PlaceScreen, doorOf(s));
            e.screen = s;
            e.place = Place::Left;
            out.push_back(std::move(e));
        }
    screen_ = Screen::Game;
    hasScreen_ = present(Screen::Game);
    Effect e = of(Effect::PlaceScreen, Door::Game);
    e.screen = Screen::Game;
    out.push_back(std::move(e));
    p.difficulty = d;
    p.cLevel = n;
    p.tipUsed = 0;
    levelsMode(p);
    onScreen(out, Effect::BuildBoard, Screen::Game);
    sync(p);
}

// --- the frame ---------------------------------------------------------------------

void Session::tick(Progress& p, const StoredInt& stored, double now, Effects& out) {
    // The search starts again after each step because a step can schedule others; one that is
    // already due runs in the same call. Steps with the same due time run in the order they were
    // scheduled, as min_element returns the first of equals.
    for (;;) {
        auto next = std::min_element(pending_.begin(), pending_.end(),
                                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
        // A step due at 0.5 still runs when the summed clock reads 0.4999999; without the margin
        // it would wait one more frame.
        if (next == pending_.end() || next->due > now + kEpsilon) break;
        // Copied and taken out before it runs, since run may add to pending_ and so invalidate the
        // iterator.
        const Pending step = *next;
        pending_.erase(next);
        run(p, stored, step, now, out);
    }
    sync(p);
}

void Session::run(Progress& p, const StoredInt& stored, const Pending& step, double now, Effects& out) {
    switch (step.step) {
        case Step::SlideEnd: {
            // Both screens are set to their end places outright, whatever point the movement has
            // reached.
            for (auto [s, place] : {std::pair{step.from, step.fromPlace}, std::pair{step.to, Place::InView}}) {
                Effect e = of(Effect::PlaceScreen, doorOf(s));
                e.screen = s;
                e.place = place;
                out.push_back(std::move(e));
            }
            // The follow-up waits for the arrival: buttons that were shrunk before the slide pop
            // up now, and the board is built only once the game screen is in place.
            if (step.then == Then::PopDifficulties) {
                onScreen(out, Effect::PopButtons, Screen::LevelMenu, 1);
            } else if (step.then == Then::PopMainButtons) {
                onScreen(out, Effect::PopButtons, Screen::MainMenu, 1);
            } else if (step.then == Then::BuildLevel) {
                p.tipUsed = 0;
                            onScreen(out, Effect::BuildBoard, Screen::Game);
            }
            break;
        }
        case Step::PanelDone: {
            PanelState& state = panels_[size_t(step.panel)];
            // The direction comes from the panel's state, not from the step. A finished opening
            // ends here; the follow-ups below belong to a closing.
            const bool opened = state == PanelState::Opening;
            state = opened ? PanelState::Open : PanelState::Closed;
            Effect e = of(opened ? Effect::PanelOpened : Effect::PanelClosed, panelDoor(step.panel, shopOn_));
            e.panel = step.panel;
            out.push_back(std::move(e));
            if (opened) break;
            switch (step.then) {
                case Then::BackToLevels: leaveGame(p, now, out); break;
                case Then::OpenShop: shopOpens(Screen::Game, out); break;
                case Then::NextBoard:
                    // Serves both the next level and the same one again: the button that closed
                    // the panel has already set or kept the level in p. If the win no longer
                    // stands, no board is built.
                    if (!p.isWin) break;
                    onScreen(out, Effect::BuildBoard, Screen::Game);
                    p.tipUsed = 0;
                    break;
                // After the rate prompt a second, shorter or longer wait leads to the win panel.
                // It does not lock, so the player can leave the game meanwhile, and cancel then
                // drops it.
                case Then::RateWait: schedule({Step::RateToPanel, now + timing.rateToPanel, Screen::Game, false}); break;
                default: break;
            }
            break;
        }
        case Step::WinWait: gameWin(p, stored, now, out); break;
        case Step::RateToPanel: showWinPanel(p, now, out); break;
        case Step::GridShow:
            // Until this step runs grid_ is false and clickLevel refuses presses, so no level can
            // be chosen while the difficulties are still shown.
            grid_ = true;
            onScreen(out, Effect::ShowGrid, Screen::LevelMenu);
            break;
        case Step::GridBack:
            grid_ = false;
            onScreen(out, Effect::HideGrid, Screen::LevelMenu);
            onScreen(out, Effect::PopButtons, Screen::LevelMenu, 1);
            break;
    }
}

// --- main menu ---------------------------------------------------------------------

void Session::play(Progress& p, double now, Effects& out) {
    if (locked() || !inView(Screen::MainMenu) || !present(Screen::LevelMenu)) return;
    sound(out);
    // The level menu is prepared before it moves into view: its buttons are shrunk here and popped
    // by the step that ends the slide.
    onScreen(out, Effect::PanelHeight, Screen::LevelMenu);
    onScreen(out, Effect::ShrinkButtons, Screen::LevelMenu);
    slide(Screen::MainMenu, Screen::LevelMenu, Place::Left, now, Then::PopDifficulties, out);
    sync(p);
}

// The common way into a level, for the difficulties' levels as well as endless and daily. The
// effects carry no level number, so callers must set difficulty and cLevel, or the sized level, in
// p before the call. The board itself follows when the slide ends.
void Session::startLevel(Progress& p, Screen from, Place fromPlace, double now, Effects& out) {
    onScreen(out, Effect::RefreshGame, Screen::Game);
    slide(from, Screen::Game, fromPlace, now, Then::BuildLevel, out);
    sync(p);
}

// Continues at the stored position, which recordContinue writes as the level after the one won.
// After winning level index 4 the stored value is 5, and play goes on at index 5. After the last
// level the value lies one past the end, and nextUnwon picks the place instead.
void Session::continueStored(Progress& p, const StoredInt& stored, double now, Effects& out) {
    if (locked() || !inView(Screen::MainMenu) || !present(Screen::Game)) return;
    const int32_t a = stored(keys::levelPassed, 0);
    const int32_t b = stored(keys::difficultyPassed, 0);
    // A damaged position falls back to the nearest valid one; a level past
    // the last is the last (every level of the difficulty won).
    int32_t d = std::clamp(b, 0, kDifficulties - 1);
    int32_t n = std::clamp(a, 0, lastLevel(d));
    // Only a bad difficulty or a negative level counts as damage. The line shows the stored level
    // as it is but the chosen one counted from 1.
    if (d != b || a < 0)
        logLine(out, "stored position: difficulty " + std::to_string(b) + " level " + std::to_string(a) +
                         " is not valid; continuing at difficulty " + std::to_string(d) + " level " +
                         std::to_string(n + 1));
    else if (a > lastLevel(d))
        nextUnwon(p, d, n);
    p.difficulty = d;
    p.cLevel = n;
    levelsMode(p);
    startLevel(p, Screen::MainMenu, Place::Left, now, out);
}

void Session::nextUnwon(const Progress& p, int32_t& d, int32_t& n) const {
    // After a finished difficulty: the first level not yet won from the next
    // difficulty on (round to the first); with every level won, the last one.
    auto won = [&p](int32_t dd, int32_t nn) {
        // A level the tables have no entry for counts as not won, so a short table offers the
        // level instead of reading past its end.
        return size_t(dd) < p.levelStates.size() && size_t(nn) < p.levelStates[size_t(dd)].size() &&
               p.levelStates[size_t(dd)][size_t(nn)] == 1;
    };
    // k runs from 1 up to the number of difficulties, so the finished one is looked at last. With
    // three difficulties and d = 2 the order is 0, 1, 2.
    for (int32_t k = 1; k <= kDifficulties; ++k) {
        const int32_t dd = (d + k) % kDifficulties;
        for (int32_t nn = 0; nn < kLevels[size_t(dd)]; ++nn)
            if (!won(dd, nn)) {
                d = dd;
                n = nn;
                return;
            }
    }
    n = lastLevel(d);
}

// A missing table entry counts as not won, so tables that are too short give false.
bool allWon(const std::vector<std::vector<int32_t>>& levelStates) {
    for (int32_t d = 0; d < kDifficulties; ++d)
        for (int32_t n = 0; n < kLevels[size_t(d)]; ++n)
            if (size_t(d) >= levelStates.size() || size_t(n) >= levelStates[size_t(d)].size() ||
                levelStates[size_t(d)][size_t(n)] != 1)
                return false;
    return true;
}

// Picks a difficulty, then one of its levels below the highest one passed. Both bounds given to
// pick are inclusive, and its answers are clamped, so a result out of range cannot index outside
// the tables.
void Session::randomLevel(Progress& p, const std::function<int32_t(int32_t, int32_t)>& pick, double now, Effects& out) {
    if (locked() || !inView(Screen::MainMenu) || !present(Screen::Game)) return;
    const int32_t d = std::clamp(pick(0, kDifficulties - 1), 0, kDifficulties - 1);
    const int32_t pass = size_t(d) < p.levelPass.size() ? p.levelPass[size_t(d)] : 0;
    const int32_t won = std::clamp(pass, 0, kLevels[size_t(d)]);
    p.difficulty = d;
    // With 5 levels passed the choice is among indexes 0 to 4; with none passed it is the first
    // level. The upper bound won - 1 would be negative for 0, hence the separate case.
    p.cLevel = won > 0 ? std::clamp(pick(0, won - 1), 0, won - 1) : 0;
    levelsMode(p);
    startLevel(p, Screen::MainMenu, Place::Left, now, out);
}

void Session::openConfig(Progress& p, double now, Effects& out) {
    // An open config panel does not lock the session, so its own state is what stops a second
    // opening.
    if (locked() || !inView(Screen::MainMenu) || panel(Panel::Config) != PanelState::Closed) return;
    sound(out);
    openPanel(Panel::Config, Screen::MainMenu, timing.configScale, now, out);
    sync(p);
}

void Session::closeConfig(Progress& p, double now, Effects& out) {
    if (locked() || panel(Panel::Config) != PanelState::Open) return;
    sound(out);
    closePanel(Panel::Config, Screen::MainMenu, timing.configScale, now, Then::Nothing, out);
    sync(p);
}

void Session::openShop(Progress& p, Screen s, double /*now*/, Effects& out) {
    if (locked() || !inView(s)) return;
    sound(out);
    shopOpens(s, out);
    sync(p);
}

// Changes the state only and adds no effect; systemBack adds the ClosePanel effect itself before
// it calls this.
void Session::closeShop(Progress& p) {
    panels_[size_t(Panel::Shop)] = PanelState::Closed;
    sync(p);
}

// --- level menu --------------------------------------------------------------------

void Session::selectDifficulty(Progress& p, int32_t d, double now, Effects& out) {
    if (locked() || !inView(Screen::LevelMenu) || grid_) return;
    sound(out);
    // An invalid number keeps the difficulty chosen before, and the grid is shown for that one.
    if (validDifficulty(d)) p.difficulty = d;
    onScreen(out, Effect::PopButtons, Screen::LevelMenu, 0);
    // A second press within the wait shows its own difficulty, once.
    std::erase_if(pending_, [](const Pending& q) { return q.step == Step::GridShow; });
    // The wait does not lock, so another difficulty can still be pressed, or the menu left, before
    // the grid appears.
    schedule({Step::GridShow, now + timing.gridWait, Screen::LevelMenu, false});
    onScreen(out, Effect::RefreshLevels, Screen::LevelMenu);
    sync(p);
}

// Goes back one stage at a time: from the grid to the difficulties, and from there to the main
// menu. grid_ stays true until the GridBack step runs, and that step locks, so a second press in
// between is dropped.
void Session::levelBack(Progress& p, double now, Effects& out) {
    if (locked() || !inView(Screen::LevelMenu)) return;
    if (!grid_) {
        backMain(p, now, out);
        return;
    }
    onScreen(out, Effect::ShrinkButtons, Screen::LevelMenu);
    onScreen(out, Effect::LevelButtons, Screen::LevelMenu, 0);
    schedule({Step::GridBack, now + timing.gridBack, Screen::LevelMenu, true});
    sync(p);
}

void Session::backMain(Progress& p, double now, Effects& out) {
    if (locked() || !inView(Screen::LevelMenu)) return;
    sound(out);
    if (!present(Screen::MainMenu)) return;
    // Drops a GridShow that is still waiting; it would otherwise open the grid after the menu has
    // gone.
    cancel(Screen::LevelMenu);
    onScreen(out, Effect::ShrinkButtons, Screen::MainMenu);
    slide(Screen::LevelMenu, Screen::MainMenu, Place::Right, now, Then::PopMainButtons, out);
    sync(p);
}

// Here n is the number on the button, counted from 1, while cLevel counts from 0.
void Session::clickLevel(Progress& p, int32_t n, double now, Effects& out) {
    if (locked() || !inView(Screen::LevelMenu) || !grid_ || !validDifficulty(p.difficulty)) return;
    const int32_t d = p.difficulty;
    if (n < 1 || n > kLevels[size_t(d)]) return;
    const int32_t pass = size_t(d) < p.levelPass.size() ? p.levelPass[size_t(d)] : 0;
    // The level right after the passed ones is open too. With 3 passed, button 4 has index 3 and
    // plays, while button 5 has index 4 and is refused.
    if (p.enableLock && n - 1 > pass) return;
    p.cLevel = n - 1;
    sound(out);
    if (!present(Screen::Game)) {
        logLine(out, "no game screen 'all_game' to play the level on");
        return;
    }
    levelsMode(p);
    startLevel(p, Screen::LevelMenu, Place::Left, now, out);
}

void Session::levelContinue(Progress& p, double now, Effects& out) {
    if (locked() || !inView(Screen::LevelMenu) || !validDifficulty(p.difficulty) || !present(Screen::Game)) return;
    const int32_t total = kLevels[size_t(p.difficulty)];
    // After the last level was won levelPassed equals total, and the clamp gives that last level
    // again; unlike continueStored, this does not look for another difficulty.
    p.cLevel = std::clamp(p.levelPassed, 0, total - 1);
    levelsMode(p);
    startLevel(p, Screen::LevelMenu, Place::Left, now, out);
}

// --- game screen -------------------------------------------------------------------

void Session::retry(Progress& p, double /*now*/, Effects& out) {
    // A won board is final: the win's choice follows.
    if (locked() || !inView(Screen::Game) || p.isWin) return;
    sound(out);
    onScreen(out, Effect::BuildBoard, Screen::Game);
    // The colours already hinted on this level stay drawn; they were paid for.
    if (p.tipUsed > 0) {
        // Comes after BuildBoard in the list, so that the hints are drawn on the fresh board. The
        // limits match those of showTip: with 5 pairs and 4 hints used, value is 4, and value2 is
        // 1 if a hint remains.
        Effect e = of(Effect::DrawHints, Door::Game);
        e.value = std::min(p.tipUsed, p.pairs);
        e.value2 = p.tipRemain >= 1 && p.tipUsed >= p.pairs - 1 ? 1 : 0;
        out.push_back(std::move(e));
    }
    sync(p);
}

void Session::back(Progress& p, double now, Effects& out) {
    if (locked() || !inView(Screen::Game)) return;
    leaveGame(p, now, out);
}

// Leaves the game screen for the place the level came from. It tests no lock itself: back does so
// for a press, and the PanelDone step calls it directly once the win panel has closed.
void Session::leaveGame(Progress& p, double now, Effects& out) {
    p.tipUsed = 0;
    sound(out);
    // The report has to come before cancel, which removes the waiting WinWait and with it the call
    // of gameWin that would have made it.
    requestAd(out, Ad::HideBanner);
    // A win whose panel will not open is reported now (it was kept when won).
    if (waiting(Step::WinWait)) progression(p, out);
    cancel(Screen::Game);
    if (sizedMode(p, Mode::Daily) && present(Screen::MainMenu)) {
        // A day's puzzle was chosen on the main menu: back to it.
        onScreen(out, Effect::RefreshDaily, Screen::MainMenu);
        onScreen(out, Effect::ShrinkButtons, Screen::MainMenu);
        slide(Screen::Game, Screen::MainMenu, Place::Right, now, Then::PopMainButtons, out);
        onScreen(out, Effect::ClearBoard, Screen::Game);
        sync(p);
        return;
    }
    // With no level menu in the loaded scene there is nothing to slide to, so its scene is
    // requested instead.
    if (!present(Screen::LevelMenu)) {
        Effect e = of(Effect::LoadScene, Door::Game);
        e.text = "LevelMenu";
        out.push_back(std::move(e));
        sync(p);
        return;
    }
    onScreen(out, Effect::RefreshLevels, Screen::LevelMenu);
    slide(Screen::Game, Screen::LevelMenu, Place::Right, now, Then::Nothing, out);
    onScreen(out, Effect::ClearBoard, Screen::Game);
    sync(p);
}

void Session::hintButton(Progress& p, double now, Effects& out) {
    sound(out);
    if (locked() || !inView(Screen::Game) || p.isWin || panel(Panel::Tip) != PanelState::Closed) return;
    openPanel(Panel::Tip, Screen::Game, timing.tipSlide, now, out);
    sync(p);
}

void Session::tipYes(Progress& p, double now, Effects& out) {
    // Tests the panel instead of locked(), since a tip panel that is open makes locked() true and
    // would block its own buttons.
    if (panel(Panel::Tip) != PanelState::Open) return;
    sound(out);
    closePanel(Panel::Tip, Screen::Game, timing.tipSlide, now, Then::Nothing, out);
    // showTip tests for a slide, not for the lock, so the closing panel does not stop the hint.
    // With no hints left an ad is requested; reward adds to the count but draws nothing.
    if (p.tipRemain > 0) showTip(p, out);
    else requestAd(out, Ad::Reward);
    sync(p);
}

void Session::showTip(Progress& p, Effects& out) {
    if (!hasScreen_ || screen_ != Screen::Game || sliding() || p.isWin || p.tipRemain <= 0) return;
    // Counted down and saved before the drawing is requested, so the tests below see what remains
    // after this hint.
    --p.tipRemain;
    saveInt(out, std::string(keys::tipRemain), p.tipRemain);
    onScreen(out, Effect::RefreshGame, Screen::Game);
    Effect e = of(Effect::DrawHints, Door::Game);
    // tipUsed is still the count before this hint. With 5 pairs and 3 used, value is 4, and value2
    // is 1 if another hint remains, because 3 reaches 5 - 2.
    e.value = std::min(p.tipUsed + 1, p.pairs);
    e.value2 = p.tipUsed < p.pairs && p.tipRemain >= 1 && p.tipUsed >= p.pairs - 2 ? 1 : 0;
    out.push_back(std::move(e));
    ++p.tipUsed;
    sync(p);
}

void Session::tipNo(Progress& p, double now, Effects& out) {
    sound(out);
    if (panel(Panel::Tip) != PanelState::Open) return;
    closePanel(Panel::Tip, Screen::Game, timing.tipSlide, now, Then::Nothing, out);
    sync(p);
}

void Session::tipStore(Progress& p, double now, Effects& out) {
    if (panel(Panel::Tip) != PanelState::Open) return;
    sound(out);
    // The shop opens from the PanelDone step, after the tip panel has closed, so the two are not
    // open together.
    closePanel(Panel::Tip, Screen::Game, timing.tipSlide, now, Then::OpenShop, out);
    logLine(out, "open store");
    sync(p);
}

void Session::reward(Progress& p, int32_t amount, Effects& out) {
    // A negative count is taken as 0, so the reward is added in full: -2 and an amount of 3 give
    // 3.
    p.tipRemain = std::max(p.tipRemain, 0) + amount;
    saveInt(out, std::string(keys::tipRemain), p.tipRemain);
    sync(p);
}

// Asks through the door of the screen the shop was opened on, which can be the main menu or the
// game. The shop stays open.
void Session::freeHints(Progress& p, Effects& out) {
    if (panel(Panel::Shop) != PanelState::Open) return;
    Effect e = of(Effect::RequestAd, doorOf(shopOn_));
    e.ad = Ad::Reward;
    out.push_back(std::move(e));
    sync(p);
}

// Returns true when the press was used up here and false when it is left to the caller. Panels
// come before screens, so one press closes what is open and stays on the screen.
bool Session::systemBack(Progress& p, double now, Effects& out) {
    if (!hasScreen_) return false;
    // While something moves, the back waits for nothing: it is taken and dropped.
    if (std::any_of(pending_.begin(), pending_.end(), [](const Pending& q) { return q.locks; })) return true;
    if (panel(Panel::Shop) == PanelState::Open) {
        Effect e = of(Effect::ClosePanel, doorOf(shopOn_));
        e.panel = Panel::Shop;
        out.push_back(std::move(e));
        closeShop(p);
        return true;
    }
    if (panel(Panel::Tip) == PanelState::Open) {
        tipNo(p, now, out);
        return true;
    }
    if (panel(Panel::Rate) == PanelState::Open) {
        // Any answer other than "rate" and "norate" saves nothing, so the prompt can come again
        // after a later win.
        rateAnswer(p, "later", now, out);
        return true;
    }
    if (panel(Panel::Win) == PanelState::Open) {
        winBack(p, now, out);
        return true;
    }
    if (panel(Panel::Config) == PanelState::Open) {
        closeConfig(p, now, out);
        return true;
    }
    switch (screen_) {
        case Screen::Game:
            if (!present(Screen::LevelMenu)) return false;
            back(p, now, out);
            return true;
        case Screen::LevelMenu:
            // From the grid there is still a way back to the difficulties, so only the
            // difficulties without a main menu refuse the press.
            if (!grid_ && !present(Screen::MainMenu)) return false;
            levelBack(p, now, out);
            return true;
        case Screen::MainMenu: return false;
    }
    return false;
}

void Session::winContinue(Progress& p, double now, Effects& out) {
    // The win panel does not lock the session once open, so its buttons test its state. It turns
    // to Closing with the first press, and a second one is dropped.
    if (panel(Panel::Win) != PanelState::Open) return;
    sound(out);
    if (sizedMode(p, Mode::Daily)) {
        // A day has no next level: back to the menu that holds the day's three.
        p.tipUsed = 0;
        closePanel(Panel::Win, Screen::Game, timing.winClose, now, Then::BackToLevels, out);
        sync(p);
        return;
    }
    closePanel(Panel::Win, Screen::Game, timing.winClose, now, Then::NextBoard, out);
    // The level in p moves on at once, while the board is built when the panel has closed. By then
    // the lines below must have settled which level that is.
    p.tipUsed = 0;
    if (sizedMode(p, Mode::Endless)) {
        // The side's next level, already the one in play since the win.
        Sized& z = *p.sized;
        // The count of levels won is also the index of the next one: after index 4 was won, solved
        // is 5 and index 5 follows. The seed has to be renewed with it.
        z.index = z.solved[size_t(z.side)];
        z.seed = endlessSeedOf(z, z.side, z.index);
    } else if (validDifficulty(p.difficulty)) {
        if (p.cLevel < lastLevel(p.difficulty)) {
            ++p.cLevel;
        } else if (p.difficulty < kDifficulties - 1) {
            // The end of a difficulty leads on to the next one.
            ++p.difficulty;
            p.cLevel = 0;
        } else {
            // After the last level of the last difficulty, play starts again at that difficulty's
            // first level.
            p.cLevel = 0;
        }
    }
    sync(p);
}

void Session::winRetry(Progress& p, double now, Effects& out) {
    if (panel(Panel::Win) != PanelState::Open) return;
    sound(out);
    // The same follow-up as for the next level, but with the level in p left alone, so the board
    // just won is set up again.
    closePanel(Panel::Win, Screen::Game, timing.winClose, now, Then::NextBoard, out);
    p.tipUsed = 0;
    sync(p);
}

void Session::winBack(Progress& p, double now, Effects& out) {
    if (panel(Panel::Win) != PanelState::Open) return;
    sound(out);
    p.tipUsed = 0;
    closePanel(Panel::Win, Screen::Game, timing.winClose, now, Then::BackToLevels, out);
    sync(p);
}

void Session::rateAnswer(Progress& p, std::string_view action, double now, Effects& out) {
    if (panel(Panel::Rate) != PanelState::Open) return;
    // Both answers settle the question for good: gameWin asks only while this value is 0. Whatever
    // the answer, the prompt closes and the win panel follows after the RateWait step.
    if (action == "rate" || action == "norate") saveInt(out, std::string(keys::rateUs), 1);
    if (action == "rate") out.push_back(of(Effect::OpenStore, Door::Game));
    closePanel(Panel::Rate, Screen::Game, timing.rateScale, now, Then::RateWait, out);
    sync(p);
}

// --- the win -----------------------------------------------------------------------

void Session::won(Progress& p, bool filled, double now, Effects& out) {
    // A second call during the wait is dropped, or the win would be recorded and scheduled twice.
    if (!present(Screen::Game) || waiting(Step::WinWait)) return;
    // Kept the moment it is won: quitting during the wait or at the rate
    // prompt loses nothing.
    if (sizedMode(p, Mode::Endless)) {
        recordEndless(p, out);
        // Perfect means one move for each pair, no hint and a filled board: 5 pairs in 5 moves
        // pass, 6 moves do not.
        p.winPerfect = p.moves == p.pairs && p.tipUsed == 0 && filled;
    } else if (sizedMode(p, Mode::Daily)) {
        recordDaily(p, out);
        p.winPerfect = p.moves == p.pairs && p.tipUsed == 0 && filled;
    } else {
        recordCompletion(p, out);
        recordStar(p, filled, out);
        recordContinue(p, out);
    }
    if (screen_ != Screen::Game) {
        // Won on a board that is leaving: nothing opens.
        progression(p, out);
        return;
    }
    // This wait does not lock, so the player may leave before the panel opens; leaveGame then
    // makes the report.
    schedule({Step::WinWait, now + timing.winWait, Screen::Game, false});
    sync(p);
}

void Session::winNow(Progress& p, const StoredInt& stored, double now, Effects& out) {
    if (!waiting(Step::WinWait)) return;
    // Removed before gameWin is called, so that tick does not run the same win again when the wait
    // would have ended.
    std::erase_if(pending_, [](const Pending& q) { return q.step == Step::WinWait; });
    gameWin(p, stored, now, out);
    sync(p);
}

// Declares the win once the wait is over. From here isWin blocks retry and hints, and NextBoard
// relies on it.
void Session::gameWin(Progress& p, const StoredInt& stored, double now, Effects& out) {
    p.isWin = true;
    progression(p, out);
    const int32_t rateUs = stored(keys::rateUs, 0);
    if (!p.sized || p.sized->mode == Mode::Levels) {
        // cLevel counts from 0, so the prompt comes at indexes 15, 30 and so on, the 16th and 31st
        // levels. This branch returns before the ad request, and the win panel is opened later by
        // RateToPanel.
        if (p.cLevel >= 1 && p.cLevel % 15 == 0 && rateUs == 0) {
            openPanel(Panel::Rate, Screen::Game, timing.rateScale, now, out);
            return;
        }
    }
    requestAd(out, Ad::Interstitial);
    showWinPanel(p, now, out);
}

void Session::showWinPanel(Progress& /*p*/, double now, Effects& out) {
    openPanel(Panel::Win, Screen::Game, timing.winOpen, now, out);
}

void Session::recordCompletion(Progress& p, Effects& out) const {
    const int32_t d = p.difficulty, n = p.cLevel;
    // The tables come from outside and may be shorter than the level counts, so each index is
    // tested before use. The negative test on n comes before its cast, which would turn -1 into a
    // huge number.
    if (!validDifficulty(d) || size_t(d) >= p.levelStates.size() || size_t(d) >= p.levelPass.size() || n < 0 ||
        size_t(n) >= p.levelStates[size_t(d)].size()) {
        logLine(out, "level " + std::to_string(n) + " of difficulty " + std::to_string(d) +
                         " is outside the progress tables: not recorded");
        return;
    }
    p.levelStates[size_t(d)][size_t(n)] = 1;
    saveInt(out, keys::brellow(d, n), 1);
    // The count only grows. Winning index 7 with 5 passed makes it 8; winning index 2 again leaves
    // it alone.
    if (n >= p.levelPass[size_t(d)]) {
        saveInt(out, keys::levelPassedOf(d), n + 1);
        p.levelPass[size_t(d)] = n + 1;
    }
    if (present(Screen::LevelMenu)) onScreen(out, Effect::ShowProgress, Screen::LevelMenu);
}

void Session::recordStar(Progress& p, bool filled, Effects& out) const {
    // Set before the range test, so the flag is right for this win even when no star can be
    // stored. A star won earlier stays when the level is won again less well.
    p.winPerfect = p.moves == p.pairs && p.tipUsed == 0 && filled;
    const int32_t d = p.difficulty, n = p.cLevel;
    if (!p.winPerfect || !validDifficulty(d) || size_t(d) >= p.levelStars.size() || n < 0 ||
        size_t(n) >= p.levelStars[size_t(d)].size())
        return;
    p.levelStars[size_t(d)][size_t(n)] = 1;
    saveInt(out, keys::star(d, n), 1);
}

void Session::recordContinue(Progress& p, Effects& out) const {
    // Can be one past the last level; levelContinue and continueStored both allow for that when
    // they read it.
    p.levelPassed = p.cLevel + 1;
    saveInt(out, std::string(keys::levelPassed), p.levelPassed);
    saveInt(out, std::string(keys::difficultyPassed), p.difficulty);
}

// --- sized levels: endless and daily -----------------------------------------------

bool validDate(int32_t date) {
    return date > 0 && brellows::levels::validDate(date / 10000, date / 100 % 100, date % 100);
}

int64_t dayNumber(int32_t date) {
    // Days from civil (proleptic Gregorian), 1970-01-01 = 0.
    int64_t y = date / 10000;
    const int64_t m = date / 100 % 100, d = date % 100;
    // The year is taken to start in March, so January and February belong to the year before and a
    // leap day falls at the very end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: for 1 January this is (153 * 10 + 2) / 5 + 0 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the shifted year is 1969, era is 4, yoe 369 and doe 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// dailySolved holds one bit for each slot and counts only for dailyDate. With the value 5, slots 0
// and 2 are won and slot 1 is not; on another date none are.
bool dailyWon(const Sized& s, int32_t slot, int32_t date) {
    return slot >= 0 && slot < int32_t(kDailySides.size()) && validDate(date) && s.dailyDate == date &&
           (s.dailySolved >> slot & 1) == 1;
}

int32_t streakOn(const Sized& s, int32_t date) {
    if (s.streak <= 0 || !validDate(date) || !validDate(s.streakDate)) return 0;
    const int64_t gap = dayNumber(date) - dayNumber(s.streakDate);
    // A streak holds on the day of its last win and on the day after. Last won on 20240229, it
    // still counts on 20240301 with a gap of 1, and is 0 on 20240302.
    return gap == 0 || gap == 1 ? s.streak : 0;
}

uint64_t endlessSeedOf(const Sized& s, int32_t side, int32_t index) {
    return brellows::levels::endlessSeed(s.base, side, uint64_t(std::max(index, 0)));
}

uint64_t dailySeedOf(int32_t date, int32_t side) {
    return brellows::levels::dailySeed(date / 10000, date / 100 % 100, date % 100, side);
}

void Session::playEndless(Progress& p, int32_t side, double now, Effects& out) {
    if (locked() || !inView(Screen::LevelMenu) || grid_ || !p.sized || side < kMinSide || side > kMaxSide) return;
    sound(out);
    if (!present(Screen::Game)) {
        logLine(out, "no game screen 'all_game' to play the level on");
        return;
    }
    Sized& z = *p.sized;
    // The base is saved when endless is first played. The seeds are derived from it, so a
    // different base after a restart would change the side's levels.
    if (!z.baseKept) {
        saveText(out, keys::endlessBase, std::to_string(z.base));
        z.baseKept = true;
    }
    z.mode = Mode::Endless;
    z.side = side;
    // solved counts the levels won on this side, so it is also the index of the next: with 12 won,
    // index 12 is played.
    z.index = std::max(z.solved[size_t(side)], 0);
    z.seed = endlessSeedOf(z, side, z.index);
    saveInt(out, std::string(keys::endlessSide), side);
    saveText(out, keys::endlessPlay,
             std::to_string(side) + " " + std::to_string(z.index) + " " + std::to_string(z.seed));
    startLevel(p, Screen::LevelMenu, Place::Left, now, out);
}

void Session::playDaily(Progress& p, int32_t slot, double now, Effects& out) {
    if (locked() || !inView(Screen::MainMenu) || !p.sized || slot < 0 || slot >= int32_t(kDailySides.size()) ||
        !validDate(p.sized->today))
        return;
    sound(out);
    if (!present(Screen::Game)) return;
    Sized& z = *p.sized;
    z.mode = Mode::Daily;
    z.side = kDailySides[size_t(slot)];
    // The day is fixed when the level starts, and recordDaily uses this date, not the current one.
    z.date = z.today;
    z.seed = dailySeedOf(z.date, z.side);
    startLevel(p, Screen::MainMenu, Place::Left, now, out);
}

void Session::recordEndless(Progress& p, Effects& out) const {
    // Unwraps the sized level without a test: won calls this only in endless mode, which implies
    // that it is there.
    Sized& z = *p.sized;
    if (z.side < kMinSide || z.side > kMaxSide) return;
    // The count is of levels won: the one won is the side's next only once.
    int32_t& solved = z.solved[size_t(z.side)];
    // Winning index 4 makes the count 5. Winning the same level again after a retry gives 5 once
    // more, so it is not counted twice.
    solved = std::max(solved, z.index + 1);
    saveInt(out, keys::endlessSolved(z.side), solved);
    // The level in play is the next one from now, even if the game ends here.
    saveText(out, keys::endlessPlay,
             std::to_string(z.side) + " " + std::to_string(solved) + " " +
                 std::to_string(endlessSeedOf(z, z.side, solved)));
    if (present(Screen::LevelMenu)) onScreen(out, Effect::RefreshLevels, Screen::LevelMenu);
}

void Session::recordDaily(Progress& p, Effects& out) const {
    Sized& z = *p.sized;
    const auto at = std::find(kDailySides.begin(), kDailySides.end(), z.side);
    if (at == kDailySides.end() || !validDate(z.date)) return;
    // The level counts for its own day, even when won after midnight.
    if (z.dailyDate != z.date) {
        // When a later day already has wins, an older day's win is dropped whole, so that day's
        // bits and the streak stay as they are.
        if (validDate(z.dailyDate) && dayNumber(z.dailyDate) > dayNumber(z.date)) return;  // an older day's
        z.dailyDate = z.date;
        z.dailySolved = 0;
        saveInt(out, std::string(keys::dailyDate), z.dailyDate);
    }
    // The position of the side in kDailySides gives the bit: the third side sets 1 << 2 = 4, and
    // setting it again changes nothing.
    z.dailySolved |= 1 << (at - kDailySides.begin());
    saveInt(out, std::string(keys::dailySolved), z.dailySolved);
    // Only the first win of a day raises the streak; for the other slots streakDate already equals
    // the day.
    if (!validDate(z.streakDate) || dayNumber(z.streakDate) < dayNumber(z.date)) {
        // Has to be worked out before streakDate moves. A streak of 3 last won the day before
        // becomes 4; after a longer gap streakOn gives 0 and the new streak is 1.
        z.streak = streakOn(z, z.date) + 1;
        z.streakDate = z.date;
        saveInt(out, std::string(keys::dailyStreak), z.streak);
        saveInt(out, std::string(keys::dailyStreakDate), z.streakDate);
    }
    if (present(Screen::MainMenu)) onScreen(out, Effect::RefreshDaily, Screen::MainMenu);
}

// --- the lock ----------------------------------------------------------------------

bool Session::locked() const {
    return panels_[size_t(Panel::Tip)] != PanelState::Closed || panels_[size_t(Panel::Shop)] == PanelState::Open ||
           std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.locks; });
}

bool Session::sliding() const { return waiting(Step::SlideEnd); }

}  // namespace session
