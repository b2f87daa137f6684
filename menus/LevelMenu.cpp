#include "menus/LevelMenu.h"

#include "levels/Level.h"
#include "menus/PanelMain.h"
#include "screens/MainScript.h"
#include "screens/Slide.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/GameData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

// Sections: helpers, showing and start, captions and animations, the grid,
// choosing a difficulty, back, playing a level, pages, scene loads.

using engine::Object;

namespace {

void click() { GameManager::getInstance().playSfx("click"); }

engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

template <class T>
T& on(Object* o, const char* what) {
    if (!o) throw engine::Missing(std::string("no ") + what);
    return o->require<T>();
}

// The difficulty being shown, checked against the tables it indexes.
size_t currentDifficulty() {
    const int32_t d = GameData::difficulty;
    if (d < 0 || d >= GameData::kDifficultyCount) throw engine::BadData("difficulty " + std::to_string(d) + " is not 0..4");
    return size_t(d);
}

int32_t passOf(const GameData& g, size_t d) {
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
    middlestart = difficultPanel->position();
    if (all_mainMenu) {
        engine::Vec3 p = all_level->position();
        all_level->setPosition({p.x + slideDistance(engine(), engine().screenWidth()), p.y, p.z});
    }
}

void LevelMenu::screenResized() {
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
    if (all_mainMenu) all_level->localPosition = {moveX, all_level->localPosition.y, 0};
    engine().loadScene(kGameScene, engine::LoadMode::Additive);
    localizeUI();
    showBoardSizes();
    initLevels();
    shrinkButtons();
    animateButtons(true);
    if (Localization* l10n = Localization::Instance()) {
        engine::ComponentRef<LevelMenu> self = this;
        localized_ = l10n->subscribeOnLocalize([self] {
            if (LevelMenu* m = self.get()) m->localizeUI();
        });
    }
}

void LevelMenu::showBoardSizes() {
    for (size_t d = 0; d < sizeLabels.size(); ++d) {
        engine::Text* t = sizeLabels[d].get();
        if (!t) continue;
        // The smallest and largest "r" of the difficulty's levels.
        int smallest = 0, largest = 0;
        if (auto text = engine().assets().text("brellows/" + std::to_string(d))) {
            size_t start = 0;
            while (start < text->size()) {
                size_t end = text->find('\n', start);
                if (end == std::string::npos) end = text->size();
                const auto level = brellows::levels::readLevel(text->substr(start, end - start));
                if (level.size.kind == brellows::levels::Field::Kind::Integer && level.size.integer > 0 &&
                    level.size.integer <= brellows::levels::kMaxSize) {
                    const int r = int(level.size.integer);
                    smallest = smallest ? std::min(smallest, r) : r;
                    largest = std::max(largest, r);
                }
                start = end + 1;
            }
        }
        auto side = [](int r) { return std::to_string(r) + "\u00D7" + std::to_string(r); };
        t->text = !smallest ? "" : smallest == largest ? side(smallest) : side(smallest) + " \u2013 " + side(largest);
    }
}

void LevelMenu::destroyed() {
    if (localized_ == 0 || !Localization::IsInstance()) return;
    if (Localization* l10n = Localization::Instance()) l10n->unsubscribeOnLocalize(localized_);
}

bool LevelMenu::receive(std::string_view method) {
    if (method == "refreshView") refreshView();
    else if (method == "refreshLevel") refreshLevel();
    else if (method == "localizeUI") localizeUI();
    else if (method == "shrinkButtons") shrinkButtons();
    else if (method == "chooseDiff") chooseDiff();
    else if (method == "backMain") backMain();
    else if (method == "continueLevel") continueLevel();
    else if (method == "GoLeft") GoLeft();
    else if (method == "GoRight") GoRight();
    else if (method == "returnPage") returnPage();
    else if (method == "setpageDot") setpageDot();
    else if (method == "loadGameScene") loadGameScene();
    else if (method == "loadMainScene") loadMainScene();
    else return false;
    return true;
}

// --- captions and animations ------------------------------------------------------

void LevelMenu::localizeUI() {
    const std::array<engine::ComponentRef<engine::Text>*, 5> labels{&buttonEasyLabel, &buttonMediumLabel,
                                                                    &buttonAdvancedLabel, &buttonHardLabel,
                                                                    &buttonExpertLabel};
    for (size_t d = 0; d < labels.size(); ++d) (*labels[d])->text = Localization::Get(kDifficultyNames[d]);
    levelTitleLabel->text = Localization::Get("levelTitle");
    const GameData& g = GameData::getInstance();
    for (size_t d = 0; d < progressLabels.size(); ++d) {
        engine::Text* t = progressLabels[d].get();
        if (!t) continue;
        int done = 0;
        if (d < g.levelStates.size())
            for (int32_t s : g.levelStates[d]) done += s == 1;
        t->text = std::to_string(done) + " / " + std::to_string(GameData::totalLevel[d]);
    }
}

void LevelMenu::shrinkButtons() {
    for (engine::Ref* b : difficultyButtons()) (*b)->localScale = {0, 0, 0};
}

void LevelMenu::animateButtons(bool appear) {
    if (appear) localizeUI();
    auto list = difficultyButtons();
    for (size_t i = 0; i < list.size(); ++i)
        engine()
            .tweens()
            .scale(**list[i], appear ? engine::Vec3{1, 1, 1} : engine::Vec3{0, 0, 0}, kDifficultyTime)
            .setDelay(kAppearDelays[i])
            .setEase(appear ? engine::Ease::OutBack : engine::Ease::InBack);
}

void LevelMenu::animateLevelButtons(bool appear) {
    Object& box = *levelButtonsContainer;
    for (size_t i = 0; i < box.childCount(); ++i) {
        Object& b = *box.childAt(i);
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
        number.fontSize = number.text.size() <= 2 ? kShortFont : kLongFont;
        b.setName("level" + std::to_string(n));
        engine::Ref ref = b;
        b.require<engine::Button>().addListener([self, ref](Object&) {
            if (LevelMenu* m = self.get(); m && ref) m->clickLevel(*ref);
        });
        if (Object* lock = b.child("lock")) lock->setActive(false);
    }
    if (Object* confirm = engine().find("confirm")) labelIn(*confirm).text = Localization::Get("continue");
}

void LevelMenu::refreshView() {
    const size_t d = currentDifficulty();
    GameData& g = GameData::getInstance();
    g.resetData();
    const int32_t pass = passOf(g, d);
    const int32_t total = GameData::totalLevel[d];
    for (size_t i = 0; i < buttonArray.size(); ++i) {
        Object* b = buttonArray[i].get();
        if (!b) continue;
        const int32_t n = int32_t(i);
        if (enableLock) {
            const bool locked = n > pass;
            if (Object* lock = b->child("lock")) lock->setActive(locked);
            if (Object* text = b->child("Text")) text->setActive(!locked);
        }
        if (n >= total) {
            if (!spareButtons) {
                spareButtons = engine().create(kSpareButtons);
                spareButtons->setActive(false);
            }
            b->setParent(spareButtons.get());
            continue;
        }
        Object& grid = *btnParent;
        b->setParent(&grid);
        const bool completed = d < g.levelStates.size() && i < g.levelStates[d].size() && g.levelStates[d][i] == 1;
        engine::Color tint = completed ? kCompleted : kOpen;
        if (n == pass) tint = engine::Color::white();
        b->require<engine::SpriteRenderer>().color = tint;
    }
}

void LevelMenu::refreshLevel() {
    Object& panel = *difficultPanel;
    panel.setPosition({panel.position().x, middlestart.y, 0});
    GameData::getInstance().isLock = false;
}

// --- choosing a difficulty ----------------------------------------------------------

void LevelMenu::selectDifficulty(Object& g) {
    GameData& data = GameData::getInstance();
    if (data.isLock) return;
    click();
    for (size_t d = 0; d < kDifficultyNames.size(); ++d)
        if (g.name() == kDifficultyNames[d]) GameData::difficulty = int32_t(d);
    data.isLock = true;
    animateButtons(false);
    startRoutine(showGrid());
    refreshView();
}

engine::Routine LevelMenu::showGrid() {
    co_await engine::wait(kGridWait);
    mainContainer->setActive(true);
    animateLevelButtons(true);
    GameData::getInstance().isLock = false;
}

// --- back ---------------------------------------------------------------------------

void LevelMenu::chooseDiff() {
    if (!mainContainer->activeSelf()) {
        backMain();
        return;
    }
    GameData& g = GameData::getInstance();
    if (g.isLock) return;
    g.isLock = true;
    shrinkButtons();
    animateLevelButtons(false);
    Object& panel = *difficultPanel;
    const engine::Vec3 p = panel.position();
    engine::ComponentRef<LevelMenu> self = this;
    engine()
        .tweens()
        .move(panel, {p.x, middlestart.y, p.z}, kBackTime)
        .setDelay(kBackDelay)
        .onComplete([self] {
            LevelMenu* m = self.get();
            if (!m) return;
            m->mainContainer->setActive(false);
            GameData::getInstance().isLock = false;
            m->animateButtons(true);
        });
}

void LevelMenu::backMain() {
    click();
    if (!all_mainMenu) return;
    Object& level = *all_level;
    Object& menu = *all_mainMenu;
    const engine::Vec3 levelTarget{moveX, level.localPosition.y, 0};
    const engine::Vec3 menuTarget{0, menu.localPosition.y, 0};
    GameData::getInstance().isLock = true;
    PanelMain& panel = on<PanelMain>(menu.child("panelMain"), "main menu 'panelMain' under 'all_mainMenu'");
    panel.shrinkButtons();
    engine::Ref levelRef = level, menuRef = menu;
    engine::ComponentRef<PanelMain> panelRef = &panel;
    engine()
        .tweens()
        .localMove(menu, menuTarget, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([levelRef, menuRef, panelRef, levelTarget, menuTarget] {
            GameData::getInstance().isLock = false;
            if (Object* l = levelRef.get()) l->localPosition = levelTarget;
            if (Object* m = menuRef.get()) m->localPosition = menuTarget;
            if (PanelMain* p = panelRef.get()) p->animateButtons();
        });
    engine().tweens().localMove(level, levelTarget, transitionDuration).setEase(screenTransitionEase);
}

// --- playing a level ------------------------------------------------------------------

void LevelMenu::clickLevel(Object& tbtn) {
    GameData& g = GameData::getInstance();
    if (g.isLock) return;
    const size_t d = currentDifficulty();
    const std::string& text = labelIn(tbtn).text;
    int32_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1)
        throw engine::BadData("level button '" + tbtn.name() + "' shows no level number");
    if (enableLock && n - 1 > passOf(g, d)) return;
    g.cLevel = n - 1;
    click();
    g.isLock = true;
    all_game = engine().find(kAllGame);
    if (!all_game) {
        // Nothing would clear the lock: the menu stays usable, no level starts.
        g.isLock = false;
        throw engine::Missing("no game screen 'all_game' to play the level on");
    }
    Object& game = *all_game;
    Object& level = *all_level;
    const engine::Vec3 gameTarget{0, game.localPosition.y, 0};
    const engine::Vec3 levelTarget{-moveX, level.localPosition.y, 0};
    MainScript& screen = on<MainScript>(game.parent(), "game screen on the parent of 'all_game'");
    screen.refreshView();
    engine::ComponentRef<MainScript> screenRef = &screen;
    engine::Ref gameRef = game, levelRef = level;
    engine()
        .tweens()
        .localMove(level, levelTarget, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([screenRef, gameRef, levelRef, gameTarget, levelTarget] {
            if (MainScript* s = screenRef.get()) s->init();
            if (Object* o = gameRef.get()) o->localPosition = gameTarget;
            if (Object* o = levelRef.get()) o->localPosition = levelTarget;
        });
    engine().tweens().move(game, gameTarget, transitionDuration).setEase(screenTransitionEase);
}

void LevelMenu::continueLevel() {
    const size_t d = currentDifficulty();
    GameData& g = GameData::getInstance();
    const int32_t total = GameData::totalLevel[d];
    g.cLevel = g.levelPassed < total ? g.levelPassed : total - 1;
    Object& level = *all_level;
    auto pending = std::make_shared<engine::Ref>();
    engine()
        .tweens()
        .moveX(level, level.position().x - moveX, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([pending] {
            Object* game = pending->get();
            if (!game) return;
            on<MainScript>(game->parent(), "game screen on the parent of 'all_game'").init();
        });
    all_game = engine().find(kAllGame);
    *pending = all_game;
    if (!all_game) return;
    engine().tweens().moveX(*all_game, 0, transitionDuration).setEase(screenTransitionEase);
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
    if (number == swipes_) isMoving = false;
}

void LevelMenu::setpageDot() {
    for (engine::Ref& dot : pageDots) dot->require<engine::SpriteRenderer>().color = {1, 1, 1, 0.5f};
    if (page >= 0 && size_t(page) < pageDots.size()) pageDots[size_t(page)]->require<engine::SpriteRenderer>().color = engine::Color::white();
}

// --- scene loads --------------------------------------------------------------------------

void LevelMenu::loadGameScene() { engine().loadScene(kGameScene); }
void LevelMenu::loadMainScene() { engine().loadScene(kMainMenuScene); }
void LevelMenu::fadeInOver(std::string_view sceneName) { engine().loadScene(sceneName); }
