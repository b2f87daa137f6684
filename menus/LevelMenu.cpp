/*
 * Runs the menu where the player picks a difficulty, then a level from a grid, or an endless
 * board. Presses that choose or leave something go to the session through Flow, and the effects it
 * sends back arrive in play(), which shows, hides and animates the panels. started() sets this up:
 * it prepares the shared game data, registers for effects and builds one set of level buttons that
 * serves every difficulty. refreshView() then fits those buttons to the current difficulty from
 * the progress tables, so it relies on the grid having been built first.
 */
#include "menus/LevelMenu.h"

#include "levels/Level.h"
#include "screens/Slide.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/Flow.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// Sections: helpers, showing and start, the session's effects, captions and
// animations, the grid, the presses (the session's), pages, scene loads.

using engine::Object;

namespace {

// Throws instead of returning null, so callers can write to the label or read it without a check
// of their own.
engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

// The difficulty being shown, checked against the tables it indexes.
size_t currentDifficulty() {
    const int32_t d = GameData::difficulty;
    // The value is signed and comes from a shared static, so negatives are refused before the cast
    // to size_t turns them into huge indices. The message spells out 0..4 by hand and has to
    // change along with kDifficultyCount.
    if (d < 0 || d >= GameData::kDifficultyCount) throw engine::BadData("difficulty " + std::to_string(d) + " is not 0..4");
    return size_t(d);
}

int32_t passOf(const GameData& g, size_t d) {
    // A table too short for the difficulty is treated as progress that was not loaded, not as a
    // pass of 0, which would look like a new player.
    if (d >= g.levelPass.size()) throw engine::Missing("no progress loaded for difficulty " + std::to_string(d));
    return g.levelPass[d];
}

// Taken-out level buttons wait under this inactive root, neither drawn nor pressed.
constexpr const char* kSpareButtons = "spareLevelButtons";

}  // namespace

// --- showing and start ------------------------------------------------------------

void LevelMenu::shown() {
    all_game = engine().find(kAllGame);
    all_mainMenu = engine().find(kAllMainMenu);
    // The panel's resting place, taken before any effect moves it. refreshLevel() and the
    // LevelButtons effect bring the panel back to this height.
    middlestart = difficultPanel->position();
    if (all_mainMenu) {
        engine::Vec3 p = all_level->position();
        all_level->setPosition({p.x + slideDistance(engine(), engine().screenWidth()), p.y, p.z});
    }
}

void LevelMenu::screenResized() {
    // The old distance tells which screens are parked aside. If it goes from 1000 to 1400, a
    // screen at x = -1000 moves to -1400, while one at 0 or halfway through a slide at 600 stays
    // put. An old value of 0 means no distance was set yet, so there is nothing to correct.
    const float old = moveX;
    moveX = slideDistance(engine(), engine().screenWidth());
    if (old == 0) return;
    // Screens waiting aside wait beyond the window's new edges.
    for (const engine::Ref* r : {&all_level, &all_mainMenu})
        if (Object* o = r->get(); o && std::fabs(o->localPosition.x) >= old - 0.5f)
            o->localPosition.x = o->localPosition.x > 0 ? moveX : -moveX;
}

void LevelMenu::started() {
    GameManager& gm = GameManager::getInstance();
    gm.init();
    GameData::getInstance().resetData();
    gm.initLocalize();
    auto corners = object().require<engine::Rect>().localCorners();
    moveX = slideDistance(engine(), corners[3].x - corners[0].x);
    GameManager::openSoundDoor();
    Flow& flow = Flow::get();
    flow.enableLock = enableLock;
    // The callback holds a reference that it checks on each call, not a bare `this`, so an effect
    // that comes after the menu is gone is dropped.
    engine::ComponentRef<LevelMenu> me = this;
    // Waits beside the main menu when there is one.
    flow.open(session::Door::LevelMenu, [me](const session::Effect& e) {
        if (LevelMenu* m = me.get()) m->play(e);
    });
#ifdef __EMSCRIPTEN__
    // In the browser the game screen comes a frame later still, so that no
    // one frame of the start builds both screens and a tap waits less.
    engine().loadSceneAsync(kGameScene, engine::LoadMode::Additive);
#else
    engine().loadScene(kGameScene, engine::LoadMode::Additive);
#endif
    localizeUI();
    showBoardSizes();
    initLevels();
    // animateButtons() sets no starting scale, so the buttons must be at zero first or they would
    // have nothing to grow from.
    shrinkButtons();
    animateButtons(true);
    if (Localization* l10n = Localization::Instance()) {
        engine::ComponentRef<LevelMenu> self = this;
        // The returned id is kept so that destroyed() can unsubscribe; 0 there means no
        // subscription was made.
        localized_ = l10n->subscribeOnLocalize([self] {
            if (LevelMenu* m = self.get()) m->localizeUI();
        });
    }
}

namespace {

// The side of a level line as the level tool writes it, {"r":N,"c":N,...},
// read without parsing the rest (the menu reads every line of five files);
// -1 for a line of another form.
int leadingSide(std::string_view line) {
    // The match is byte for byte: a space after the colon or another key in front gives -1, and
    // the caller then parses the whole line.
    constexpr std::string_view head = "{\"r\":";
    if (!line.starts_with(head)) return -1;
    size_t i = head.size();
    // At most four digits are read, so r cannot overflow. A line starting {"r":7,"c":7 gives 7;
    // with 12345 the loop stops after 1234, finds a 5 where the comma should be, and the result is
    // -1.
    int r = 0, digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 4) r = r * 10 + (line[i++] - '0'), ++digits;
    if (digits == 0 || i >= line.size() || line[i] != ',') return -1;
    return r;
}

}  // namespace

void LevelMenu::showBoardSizes() {
    for (size_t d = 0; d < sizeLabels.size(); ++d) {
        engine::Text* t = sizeLabels[d].get();
        if (!t) continue;
        // The smallest and largest "r" of the difficulty's levels.
        BoardSizes& known = boardSizes[d];
        int& smallest = known.smallest;
        int& largest = known.largest;
        // The file is scanned once per difficulty and later calls only rewrite the label. If no
        // text is found, `read` stays false and the next call tries again.
        if (auto text = known.read ? std::nullopt : engine().assets().text("brellows/" + std::to_string(d))) {
            known.read = true;
            size_t start = 0;
            while (start < text->size()) {
                size_t end = text->find('\n', start);
                if (end == std::string::npos) end = text->size();
                const std::string_view line(text->data() + start, end - start);
                int r = leadingSide(line);
                if (r < 0) {  // not in the level tool's own form: read it whole
                    const auto level = brellows::levels::readLevel(std::string(line));
                    // Clamped while still 64 bits wide, so that a huge number cannot wrap into a
                    // believable side when cast to int. The check against kMaxSize below then
                    // drops it, as it drops the 0 given for a value that is not an integer.
                    r = level.size.kind == brellows::levels::Field::Kind::Integer ? int(std::clamp<int64_t>(
                                                                                       level.size.integer, 0, 1 << 20))
                                                                                 : 0;
                }
                if (r > 0 && r <= brellows::levels::kMaxSize) {
                    // A smallest of 0 means no side has been seen yet, so the first one is taken
                    // as it is; a plain min would stay at 0.
                    smallest = smallest ? std::min(smallest, r) : r;
                    largest = std::max(largest, r);
                }
                start = end + 1;
            }
        }
        auto side = [](int r) { return std::to_string(r) + "\u00D7" + std::to_string(r); };
        // Sides 5, 7 and 6 give "5×5 – 7×7", a single size is shown once, and no valid level
        // leaves the label empty.
        t->text = !smallest ? "" : smallest == largest ? side(smallest) : side(smallest) + " \u2013 " + side(largest);
    }
}

void LevelMenu::frame() { Flow::get().frame(); }

void LevelMenu::destroyed() {
    // The door is closed first so that no more effects are sent here. Flow is looked up with
    // findService and checked, as it may already be gone when the menu is destroyed.
    if (Flow* f = engine().findService<Flow>()) f->close(session::Door::LevelMenu);
    if (localized_ == 0 || !Localization::IsInstance()) return;
    if (Localization* l10n = Localization::Instance()) l10n->unsubscribeOnLocalize(localized_);
}

// --- the session's effects ---------------------------------------------------------

void LevelMenu::play(const session::Effect& e) {
    using K = session::Effect::Kind;
    // Slides of the whole screen are tried first; an effect that playSlide() reports as handled
    // must not reach the switch as well.
    if (playSlide(engine(), all_level.get(), e, moveX, screenTransitionEase)) return;
    switch (e.kind) {
        case K::PanelHeight: refreshLevel(); break;
        case K::ShrinkButtons: shrinkButtons(); break;
        case K::PopButtons: animateButtons(e.value == 1); break;
        case K::LevelButtons:
            animateLevelButtons(e.value == 1);
            // On the way back the panel's tween is the pause while the buttons shrink away.
            if (e.value == 0) {
                Object& panel = *difficultPanel;
                const engine::Vec3 at = panel.position();
                engine().tweens().move(panel, {at.x, middlestart.y, at.z}, kBackTime).setDelay(kBackDelay);
            }
            break;
        case K::ShowGrid:
            // The container has to change state before refreshTitle(), which reads it to choose
            // between the difficulty's name and the general title. HideGrid keeps the same order.
            mainContainer->setActive(true);
            refreshTitle();
            animateLevelButtons(true);
            break;
        case K::HideGrid:
            mainContainer->setActive(false);
            refreshTitle();
            refreshLevel();
            break;
        case K::RefreshLevels:
            refreshView();
            refreshEndless();
            break;
        case K::ShowProgress: localizeUI(); break;
        default: break;
    }
}

// --- captions and animations ------------------------------------------------------

void LevelMenu::localizeUI() {
    const std::array<engine::ComponentRef<engine::Text>*, 5> labels{&buttonEasyLabel, &buttonMediumLabel,
                                                                    &buttonAdvancedLabel, &buttonHardLabel,
                                                                    &buttonExpertLabel};
    // The labels must stand in the order of kDifficultyNames. Those names serve both as
    // translation keys and as the button object names that selectDifficulty() compares.
    for (size_t d = 0; d < labels.size(); ++d) (*labels[d])->text = Localization::Get(kDifficultyNames[d]);
    refreshTitle();
    const GameData& g = GameData::getInstance();
    // Levels won and stars won of each difficulty.
    auto count = [](const std::vector<std::vector<int32_t>>& table, size_t d) {
        // Only entries equal to 1 count, and a difficulty without a row counts as 0.
        int n = 0;
        if (d < table.size())
            for (int32_t v : table[d]) n += v == 1;
        return n;
    };
    // starLabels is indexed under the bound of progressLabels, so the two need the same length.
    for (size_t d = 0; d < progressLabels.size(); ++d) {
        if (engine::Text* t = progressLabels[d].get())
            t->text = std::to_string(count(g.levelStates, d)) + " / " + std::to_string(GameData::totalLevel[d]);
        if (engine::Text* t = starLabels[d].get()) t->text = std::to_string(count(g.levelStars, d));
    }
    if (engine::Text* t = endlessLabel.get()) t->text = Localization::Get("endlessLabel");
    if (engine::Text* t = endlessCaption.get()) t->text = Localization::Get("endlessCaption");
    refreshEndless();
}

void LevelMenu::refreshEndless() {
    const GameData& g = GameData::getInstance();
    // The stored preference could hold any number; the clamp keeps it a valid index into `solved`,
    // which is indexed by the side itself and not by its distance from kMinSide.
    const int32_t side = std::clamp(PrefKeys::endlessSide.get(engine().prefs()), session::kMinSide, session::kMaxSide);
    if (engine::Text* t = endlessSolvedLabel.get()) {
        std::string text = Localization::Get("endlessSolved");
        const std::string n = std::to_string(g.sized.solved[size_t(side)]);
        // Only the first {0} is replaced, and a translation without one is shown unchanged. With
        // side 7, 12 solved and the text "Solved: {0}", the label reads "7×7 · Solved: 12".
        if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, n);
        t->text = std::to_string(side) + "\u00D7" + std::to_string(side) + " \u00B7 " + text;
    }
    // The side last played is the accent chip.
    for (size_t k = 0; k < sideChips.size(); ++k) {
        Object* chip = sideChips[k].get();
        if (!chip) continue;
        const bool last = int32_t(k) + session::kMinSide == side;
        chip->require<engine::SpriteRenderer>().color = engine::Color::hex(last ? 0xF9CA24 : 0x262D55);
        if (auto* t = chip->findInChildren<engine::Text>(true)) t->color = engine::Color::hex(last ? 0x12162B : 0xF3F4F8);
    }
}

void LevelMenu::refreshTitle() {
    const bool grid = mainContainer && mainContainer->activeSelf();
    // The difficulty is looked up only while the grid is showing, so a value out of range does not
    // throw when just the general title is needed.
    levelTitleLabel->text = Localization::Get(grid ? kDifficultyNames[currentDifficulty()] : "levelTitle");
}

void LevelMenu::shrinkButtons() {
    for (engine::Ref* b : difficultyButtons()) (*b)->localScale = {0, 0, 0};
    if (Object* card = endlessCard.get()) card->localScale = {0, 0, 0};
}

void LevelMenu::animateButtons(bool appear) {
    if (appear) localizeUI();
    // The buttons keep their staggered delays in both directions, while the endless card below
    // waits only when appearing. The card is optional; the difficulty buttons are used unchecked
    // and must exist.
    auto list = difficultyButtons();
    for (size_t i = 0; i < list.size(); ++i)
        engine()
            .tweens()
            .scale(**list[i], appear ? engine::Vec3{1, 1, 1} : engine::Vec3{0, 0, 0}, kDifficultyTime)
            .setDelay(kAppearDelays[i])
            .setEase(appear ? engine::Ease::OutBack : engine::Ease::InBack);
    if (Object* card = endlessCard.get())
        engine()
            .tweens()
            .scale(*card, appear ? engine::Vec3{1, 1, 1} : engine::Vec3{0, 0, 0}, kDifficultyTime)
            .setDelay(appear ? kEndlessDelay : 0)
            .setEase(appear ? engine::Ease::OutBack : engine::Ease::InBack);
}

void LevelMenu::animateLevelButtons(bool appear) {
    Object& box = *levelButtonsContainer;
    for (size_t i = 0; i < box.childCount(); ++i) {
        Object& b = *box.childAt(i);
        // The starting scale is set here, so unlike animateButtons() this needs no shrinking
        // beforehand and restarts cleanly from either end.
        b.localScale = appear ? engine::Vec3{0, 0, 0} : engine::Vec3{1, 1, 1};
        engine()
            .tweens()
            .scale(b, appear ? engine::Vec3{1, 1, 1} : engine::Vec3{0, 0, 0}, kLevelButtonTime)
            .setEase(appear ? engine::Ease::OutBack : engine::Ease::InBack);
    }
}

// --- the grid ---------------------------------------------------------------------

void LevelMenu::initLevels() {
    initView();
    groups.clear();
}

void LevelMenu::initView() {
    Object& tmpl = *levelButton;
    Object* grid = tmpl.parent();
    if (!grid) throw engine::Missing("the level button template has no grid container");
    grid->localScale = {1, 1, 1};
    int32_t count = 0;
    // Enough buttons for the longest difficulty: totals of 50 and 80 make 80 buttons, and
    // refreshView() puts the last 30 aside for the shorter one.
    for (int32_t t : GameData::totalLevel) count = std::max(count, t);
    buttonArray.clear();
    engine::ComponentRef<LevelMenu> self = this;
    for (int32_t n = 1; n <= count; ++n) {
        Object& b = engine().instantiate(tmpl, grid);
        btnParent = grid;
        b.setActive(true);
        buttonArray.push_back(b);
        engine::Text& number = labelIn(b);
        number.text = std::to_string(n);
        // Numbers up to 99 get the short font size, and those from 100 on the long one.
        number.fontSize = number.text.size() <= 2 ? kShortFont : kLongFont;
        b.setName("level" + std::to_string(n));
        engine::Ref ref = b;
        // The level number is not captured: clickLevel() reads it from the label at the press, so
        // the label must hold nothing but the number.
        b.require<engine::Button>().addListener([self, ref](Object&) {
            if (LevelMenu* m = self.get(); m && ref) m->clickLevel(*ref);
        });
        // When enableLock is off, refreshView() leaves the locks alone, so this is what keeps them
        // hidden.
        if (Object* lock = b.child("lock")) lock->setActive(false);
    }
    if (Object* confirm = engine().find("confirm")) labelIn(*confirm).text = Localization::Get("continue");
}

void LevelMenu::refreshView() {
    const size_t d = currentDifficulty();
    GameData& g = GameData::getInstance();
    // Comes before the reads below, so that the pass and the tables are taken after the reset.
    g.resetData();
    const int32_t pass = passOf(g, d);
    const int32_t total = GameData::totalLevel[d];
    for (size_t i = 0; i < buttonArray.size(); ++i) {
        Object* b = buttonArray[i].get();
        if (!b) continue;
        const int32_t n = int32_t(i);
        if (enableLock) {
            // Both sides count from zero. A pass of 3 leaves buttons 0 to 3 open, which are levels
            // 1 to 4, and locks level 5 onwards.
            const bool locked = n > pass;
            if (Object* lock = b->child("lock")) lock->setActive(locked);
            if (Object* text = b->child("Text")) text->setActive(!locked);
        }
        if (n >= total) {
            if (!spareButtons) {
                spareButtons = engine().create(kSpareButtons);
                spareButtons->setActive(false);
            }
            // Moved out of the grid instead of destroyed, because a longer difficulty shown later
            // takes the same button back through setParent() below.
            b->setParent(spareButtons.get());
            continue;
        }
        Object& grid = *btnParent;
        b->setParent(&grid);
        // Rows shorter than the grid are allowed: a level without an entry counts as not completed
        // and not starred.
        const bool completed = d < g.levelStates.size() && i < g.levelStates[d].size() && g.levelStates[d][i] == 1;
        const bool starred = d < g.levelStars.size() && i < g.levelStars[d].size() && g.levelStars[d][i] == 1;
        if (Object* star = b->child("star")) star->setActive(starred && !(enableLock && n > pass));
        engine::Color tint = completed ? kCompleted : kOpen;
        // Set after the completed tint so that it wins: the furthest open level is white even if
        // it is already completed.
        if (n == pass) tint = engine::Color::white();
        b->require<engine::SpriteRenderer>().color = tint;
    }
}

void LevelMenu::refreshLevel() {
    Object& panel = *difficultPanel;
    // Only the height is restored; x is kept as it is and z is set to 0.
    panel.setPosition({panel.position().x, middlestart.y, 0});
}

// --- choosing a difficulty, back, playing a level: the session's ---------------------

void LevelMenu::selectDifficulty(Object& g) {
    // Stays -1 when the object's name matches no difficulty, and is passed on to the session like
    // that.
    int32_t d = -1;
    for (size_t i = 0; i < kDifficultyNames.size(); ++i)
        if (g.name() == kDifficultyNames[i]) d = int32_t(i);
    Flow::get().run([d](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.selectDifficulty(p, d, now, out);
    });
}

void LevelMenu::chooseDiff() { Flow::get().press(&session::Session::levelBack); }

void LevelMenu::backMain() { Flow::get().press(&session::Session::backMain); }

void LevelMenu::clickLevel(Object& tbtn) {
    const std::string& text = labelIn(tbtn).text;
    int32_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole label has to be a number: "12" gives 12, while "12a" stops early and an empty
    // label fails to parse, so both throw. The session gets this number counted from 1, unlike the
    // indices in refreshView().
    if (ec != std::errc() || end != text.data() + text.size() || n < 1)
        throw engine::BadData("level button '" + tbtn.name() + "' shows no level number");
    Flow::get().run([n](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.clickLevel(p, n, now, out);
    });
}

void LevelMenu::continueLevel() { Flow::get().press(&session::Session::levelContinue); }

void LevelMenu::playEndless(int32_t side) {
    Flow::get().run([side](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.playEndless(p, side, now, out);
    });
}

// --- pages ------------------------------------------------------------------------------

void LevelMenu::GoRight() {
    if (canmove && page < pages) {
        ++page;
        canmove = false;
    }
}

void LevelMenu::GoLeft() {
    if (canmove && page > 0) {
        --page;
        canmove = false;
    }
}

void LevelMenu::returnPage() { canmove = false; }

void LevelMenu::move(float dis) {
    if (!canmove) return;
    Object& box = *mainContainer;
    for (size_t i = 0; i < box.childCount(); ++i) {
        Object& c = *box.childAt(i);
        c.localPosition.x += dis;
    }
    isMoving = true;
}

void LevelMenu::swipePage(float force) {
    if (page < 0 || size_t(page) >= groups.size() || !groups[size_t(page)]) return;
    const float x = groups[size_t(page)]->position().x;
    const int W = int(engine().screenWidth());
    bool next = false, previous = false;
    // A weak swipe needs the page to have travelled further. With a width of 1000, the next page
    // takes x below 250 instead of 500, and the previous one x above 1000 instead of 500.
    if (std::abs(force) < 1) {
        next = x < float(W / 4);
        previous = !next && x > float(W);
    } else {
        next = x < float(W / 2);
        previous = !next && x > float(W / 2);
    }
    if (next && page >= 0 && page < pages && canmove) ++page;
    else if (previous && page >= 1 && page <= pages && canmove) --page;
    canmove = false;
    startRoutine(swiped(++swipes_));
}

engine::Routine LevelMenu::swiped(uint64_t number) {
    co_await engine::endOfFrame();
    // Only the routine of the latest swipe clears the flag. If swipes 1 and 2 fall in one frame,
    // the first finds swipes_ at 2 and leaves isMoving set for the second to clear.
    if (number == swipes_) isMoving = false;
}

void LevelMenu::setpageDot() {
    // All dots are dimmed before the current one is lit, so no earlier page stays bright; a page
    // without a dot leaves them all dim.
    for (engine::Ref& dot : pageDots) dot->require<engine::SpriteRenderer>().color = {1, 1, 1, 0.5f};
    if (page >= 0 && size_t(page) < pageDots.size()) pageDots[size_t(page)]->require<engine::SpriteRenderer>().color = engine::Color::white();
}

// --- scene loads --------------------------------------------------------------------------

void LevelMenu::loadGameScene() { engine().loadScene(kGameScene); }
void LevelMenu::loadMainScene() { engine().loadScene(kMainMenuScene); }
void LevelMenu::fadeInOver(std::string_view sceneName) { engine().loadScene(sceneName); }
