#include "screens/MainScript.h"

#include "board/Brellow.h"
#include "screens/Slide.h"
#include "screens/StorePages.h"
#include "screens/WinPanel.h"
#include "services/AdsManager.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <cmath>
#include <string>

// Sections: helpers, hooks, the board and the labels, the win, leaving, the
// panel and the rate prompt, fades.

using engine::Object;

namespace {

// Level title keys, by difficulty.
constexpr const char* kDifficultyLabels[] = {"easyLabel", "mediumLabel", "advancedLabel", "hardLabel", "expertLabel"};

// The first text label on `o` or below it.
engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

// Sends a named message to the components of `o` alone; false when none answers.
bool sendTo(Object& o, std::string_view method) {
    for (size_t i = 0; i < o.components().size(); ++i)
        if (o.components()[i]->receive(method)) return true;
    return false;
}

Brellow& board(engine::Engine& e) { return e.require(MainScript::kBoard).require<Brellow>(); }

void click() { GameManager::getInstance().playSfx("click"); }

}  // namespace

// --- hooks --------------------------------------------------------------------

void MainScript::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&panelBuyCoinC, &panelWin, &panelRateUs, &panelRateContainer, &all_level, &all_game, &mask})
        m.fix(*r);
}

void MainScript::started() {
    refreshView();
    GameData::getInstance().main = this;
    all_game = engine().find(kAllGame);
    all_level = engine().find(kAllLevel);
    Object& game = *all_game;
    Object* screen = game.parent();
    if (!screen) throw engine::Missing("'all_game' has no screen rectangle above it");
    corners = screen->require<engine::Rect>().localCorners();
    moveX = slideDistance(engine(), corners[2].x - corners[1].x);
    if (all_level) {
        game.localPosition = {moveX, game.localPosition.y, 0};
    } else {
        init();
    }
}

void MainScript::screenResized() {
    const float old = moveX;
    moveX = slideDistance(engine(), engine().screenWidth());
    // A game screen waiting aside waits beyond the window's new edge.
    if (Object* game = all_game.get(); game && old != 0 && std::fabs(game->localPosition.x) >= old - 0.5f)
        game->localPosition.x = game->localPosition.x > 0 ? moveX : -moveX;
}

void MainScript::destroyed() {
    if (GameData* g = engine().findService<GameData>(); g && g->main == this) g->main = nullptr;
}

bool MainScript::receive(std::string_view method) {
    if (method == "init") init();
    else if (method == "refreshView") refreshView();
    else if (method == "gameWin") gameWin();
    else if (method == "OnRetryClick") OnRetryClick();
    else if (method == "loadLevelScene") loadLevelScene();
    else if (method == "loadMainScene") loadMainScene();
    else if (method == "showWinPanel") showWinPanel();
    else if (method == "showRateUs") showRateUs();
    else if (method == "OnHideRateCompleted") OnHideRateCompleted();
    else if (method == "fadeOutOver") fadeOutOver();
    else return false;
    return true;
}

// --- the board and the labels -------------------------------------------------

void MainScript::init() {
    board(engine()).init();
    refreshView();
}

std::string MainScript::getDifficultyLabel() const {
    int32_t d = GameData::difficulty;
    if (d < 0 || d >= int32_t(std::size(kDifficultyLabels)))
        throw engine::BadData("difficulty " + std::to_string(d) + " has no label");
    return Localization::Get(kDifficultyLabels[d]) + " ";
}

void MainScript::refreshView() {
    GameData& g = GameData::getInstance();
    Object& tip = engine().require(kTipButton);
    labelIn(tip).text = std::to_string(g.tipRemain);
    labelIn(engine().require(kLevelLabel)).text = getDifficultyLabel() + std::to_string(int64_t(g.cLevel) + 1);
    if (Object* ins = engine().find(kInstructionLabel)) labelIn(*ins).text = Localization::Get("lb_ins");
    tip.require<engine::Button>().interactable = true;
}

void MainScript::OnRetryClick() {
    GameData& g = GameData::getInstance();
    if (g.isLock) return;
    click();
    board(engine()).init();
    if (Object* tip = engine().find(kTipButton)) tip->require<engine::Button>().interactable = true;
    g.tipUsed = 0;
}

void MainScript::buttonHandler(Object& /*control*/) { click(); }

// --- the win ------------------------------------------------------------------

void MainScript::gameWin() {
    GameData& g = GameData::getInstance();
    engine::PreferenceStore& prefs = engine().prefs();
    const int32_t d = GameData::difficulty;
    g.isWin = true;
    if (engine::Analytics* a = engine().platform().analytics)
        a->progression(engine::ProgressionStatus::Complete, "Difficulty " + std::to_string(d),
                       "Level " + std::to_string(int64_t(g.cLevel) + 1), "Level completed");
    const int32_t rateUs = PrefKeys::rateUs.get(prefs);
    if (g.cLevel >= 1 && g.cLevel % 15 == 0 && rateUs == 0) {
        showRateUs();
    } else {
        if (AdsManager* ads = AdsManager::instance()) ads->showInterstitial();
        showWinPanel();
    }
    g.levelPassed = g.cLevel + 1;
    PrefKeys::levelPassed.set(prefs, g.levelPassed);
    PrefKeys::difficultyPassed.set(prefs, d);
}

// --- leaving ------------------------------------------------------------------

void MainScript::loadMainScene() {
    engine().require(kParticle).setActive(false);
    engine().loadScene("MainMenu");
}

void MainScript::loadLevelScene() {
    GameData& g = GameData::getInstance();
    if (g.isLock) return;
    g.tipUsed = 0;
    click();
    all_level = engine().find(kAllLevel);
    if (AdsManager* ads = AdsManager::instance()) ads->hideBanner();
    if (!all_level) {
        engine().loadScene("LevelMenu");
        return;
    }
    g.isLock = true;
    Object& level = *all_level;
    const engine::Vec3 gameTarget{moveX, all_game ? all_game->localPosition.y : 0, 0};
    const engine::Vec3 levelTarget{0, level.localPosition.y, 0};
    Object* menu = level.parent();
    if (!menu || !sendTo(*menu, "refreshView")) throw engine::Missing("no level menu on the parent of 'all_level'");

    engine::Ref levelRef = level;
    engine::ComponentRef<MainScript> self = this;
    engine().tweens()
        .localMove(level, levelTarget, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([self, levelRef, gameTarget, levelTarget] {
            MainScript* m = self.get();
            if (!m) return;
            if (Object* gm = m->all_game.get()) gm->localPosition = gameTarget;
            if (Object* lv = levelRef.get()) lv->localPosition = levelTarget;
        });
    all_game = engine().find(kAllGame);
    if (!all_game) return;
    engine().tweens()
        .localMove(*all_game, gameTarget, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([] { GameData::getInstance().isLock = false; });
    Object& container = engine().require(kBoard);
    if (!sendTo(container, "clear")) throw engine::Missing("'GameElementsContainer' does not answer \"clear\"");
}

// --- the level-complete panel and the rate prompt -----------------------------

void MainScript::showWinPanel() {
    GameData& g = GameData::getInstance();
    GameManager::getInstance();  // progress loaded into the game state
    Object& panel = *panelWin;
    panel.setActive(true);
    winpanel = &panel.require<WinPanel>();
    winpanel->showHidePanel();

    const int32_t d = GameData::difficulty, n = g.cLevel;
    if (d < 0 || size_t(d) >= g.levelStates.size() || size_t(d) >= g.levelPass.size() || n < 0 ||
        size_t(n) >= g.levelStates[size_t(d)].size())
        throw engine::BadData("level " + std::to_string(n) + " of difficulty " + std::to_string(d) +
                              " outside the progress tables");
    engine::PreferenceStore& prefs = engine().prefs();
    g.levelStates[size_t(d)][size_t(n)] = 1;
    prefs.setInt(PrefKeys::brellow(d, n), 1);
    if (n >= g.levelPass[size_t(d)]) {
        prefs.setInt(PrefKeys::levelPassedOf(d), n + 1);
        g.levelPass[size_t(d)] = n + 1;
    }
}

void MainScript::showRateUs() {
    panelRateUs->setActive(true);
    Object& box = *panelRateContainer;
    box.localScale = {0, 0, 0};
    engine().tweens().scale(box, {1, 1, 1}, kRateScaleTime).setEase(engine::Ease::OutBack);
}

void MainScript::closeRateUsPanel(std::string_view action) {
    engine::PreferenceStore& prefs = engine().prefs();
    if (action == "rate") {
        PrefKeys::rateUs.set(prefs, 1);
        engine::UrlOpener* urls = engine().platform().urls;
        if (!urls) throw engine::Missing("no way to open the store page");
        urls->open(StorePages::storePageUrl);
    } else if (action == "norate") {
        PrefKeys::rateUs.set(prefs, 1);
    }
    engine::ComponentRef<MainScript> self = this;
    engine().tweens()
        .scale(*panelRateContainer, {0, 0, 0}, kRateScaleTime)
        .setEase(engine::Ease::OutBack)
        .onComplete([self] {
            if (MainScript* m = self.get()) m->OnHideRateCompleted();
        });
}

void MainScript::OnHideRateCompleted() {
    panelRateUs->setActive(false);
    invoke("showWinPanel", kRateToPanelDelay);
}

// --- fades ----------------------------------------------------------------------

void MainScript::fadeInOver(std::string_view sceneName) { engine().loadScene(sceneName); }

void MainScript::fadeOutOver() { mask->setActive(false); }

void MainScript::OnUpdateTween(float value) { mask->require<engine::Image>().color = {0, 0, 0, value}; }
