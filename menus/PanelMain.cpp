#include "menus/PanelMain.h"

#include "menus/LevelMenu.h"
#include "screens/MainScript.h"
#include "screens/Slide.h"
#include "screens/StorePages.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <memory>
#include <string>

// Sections: helpers, start, presses, the slides, continue and random,
// the settings popup, the toggles.

using engine::Object;

namespace {

void click() { GameManager::getInstance().playSfx("click"); }

template <class T>
T& on(Object* o, const char* what) {
    if (!o) throw engine::Missing(std::string("no ") + what);
    return o->require<T>();
}

void openUrl(engine::Engine& e, const char* url) {
    engine::UrlOpener* urls = e.platform().urls;
    if (!urls) throw engine::Missing("no way to open a web address");
    urls->open(url);
}

}  // namespace

// --- start ----------------------------------------------------------------------

void PanelMain::started() {
    GameManager::getInstance().init();
    GameData& g = GameData::getInstance();
    Object* frame = all_mainMenu->parent();
    if (!frame) throw engine::Missing("'all_mainMenu' has no screen rectangle above it");
    auto corners = frame->require<engine::Rect>().localCorners();
    moveX = slideDistance(engine(), corners[3].x - corners[0].x);
    toggleMusic->set(g.isSoundOn == 1, false);
    toggleSFX->set(g.isSfxOn == 1, false);
    if (all_level) return;
    engine().loadScene(kLevelMenuScene, engine::LoadMode::Additive);
    localizeUI();
    if (toggleMusic->isOn) GameManager::getInstance().playMusic(kMusic, false);
    shrinkButtons();
    animateButtons();
}

bool PanelMain::receive(std::string_view method) {
    if (method == "localizeUI") localizeUI();
    else if (method == "shrinkButtons") shrinkButtons();
    else if (method == "animateButtons") animateButtons();
    else if (method == "continueLevel") continueLevel();
    else if (method == "randomLevel") randomLevel();
    else return false;
    return true;
}

void PanelMain::localizeUI() {
    playLabel->text = Localization::Get("playLabel");
    continueLabel->text = Localization::Get("continue");
    randomLabel->text = Localization::Get("randomLabel");
    settingsLabel->text = Localization::Get("settingsLabel");
    soundLabel->text = Localization::Get("soundLabel");
    vibrationLabel->text = Localization::Get("vibrationLabel");
}

void PanelMain::shrinkButtons() {
    for (engine::Ref* b : buttons()) (*b)->localScale = {0, 0, 0};
}

void PanelMain::animateButtons() {
    auto list = buttons();
    for (size_t i = 0; i < list.size(); ++i)
        engine().tweens().scale(**list[i], {1, 1, 1}, kButtonTime).setDelay(kButtonDelays[i]).setEase(engine::Ease::OutBack);
}

// --- presses --------------------------------------------------------------------

void PanelMain::OnClick(Object& g) {
    if (GameData::getInstance().isLock) return;
    const std::string& name = g.name();
    if (name == "btnStart") {
        click();
        slideToLevels();
    } else if (name == "btnContinue") {
        continueLevel();
    } else if (name == "btnRandom") {
        randomLevel();
    } else if (name == "btnConfig") {
        click();
        openConfig();
    } else if (name == "btnCloseConfig") {
        click();
        closeConfig();
    } else if (name == "btnShop") {
        click();
        panelShop->setActive(true);
    } else if (name == "btnMore") {
        click();
        openUrl(engine(), StorePages::developerPageUrl);
    } else if (name == "btnReview") {
        click();
        openUrl(engine(), StorePages::storePageUrl);
    } else if (name == "btnEnglish") {
        click();
        chooseLanguage("english");
    } else if (name == "btnSpanish") {
        click();
        chooseLanguage("spanish");
    }
}

// --- the slides -----------------------------------------------------------------

void PanelMain::slideToLevels() {
    all_level = engine().find(kAllLevel);
    Object& level = *all_level;
    Object* top = &level;
    while (top->parent()) top = top->parent();
    top->setActive(true);
    GameData::getInstance().isLock = true;
    LevelMenu& menu = on<LevelMenu>(level.parent(), "level menu on the parent of 'all_level'");
    menu.refreshLevel();
    const float levelY = level.localPosition.y, menuY = all_mainMenu->localPosition.y;
    menu.shrinkButtons();
    engine::ComponentRef<LevelMenu> ref = &menu;
    engine()
        .tweens()
        .localMove(level, {0, levelY, 0}, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([ref] {
            if (LevelMenu* m = ref.get()) m->animateButtons(true);
        });
    engine().tweens().localMove(*all_mainMenu, {-moveX, menuY, 0}, transitionDuration).setEase(screenTransitionEase);
}

void PanelMain::screenResized() { moveX = slideDistance(engine(), engine().screenWidth()); }

void PanelMain::slideToGame() {
    // The game screen is looked up after the menu's tween has started, and
    // read again when it completes.
    Object& menu = *all_mainMenu;
    auto pending = std::make_shared<engine::Ref>();
    engine()
        .tweens()
        .moveX(menu, menu.position().x - moveX, transitionDuration)
        .setEase(screenTransitionEase)
        .onComplete([pending] {
            Object* game = pending->get();
            if (!game || !game->parent()) return;  // no game screen: no level starts
            on<MainScript>(game->parent(), "game screen on the parent of 'all_game'").init();
        });
    all_game = engine().find(kAllGame);
    *pending = all_game;
    if (!all_game) return;
    engine().tweens().moveX(*all_game, 0, transitionDuration).setEase(screenTransitionEase);
}

// --- continue and random --------------------------------------------------------

void PanelMain::continueLevel() {
    const engine::PreferenceStore& prefs = engine().prefs();
    const int32_t a = PrefKeys::levelPassed.get(prefs);
    const int32_t b = PrefKeys::difficultyPassed.get(prefs);
    if (b < 0 || b >= GameData::kDifficultyCount)
        throw engine::BadData("stored difficulty " + std::to_string(b) + " is not 0..4");
    const int32_t total = GameData::totalLevel[size_t(b)];
    // A stored level below 0 can only come from a damaged store: level 1 then.
    GameData::getInstance().cLevel = std::clamp(a, 0, total - 1);
    GameData::difficulty = b;
    slideToGame();
}

void PanelMain::randomLevel() {
    // The engine's random source is seeded once per run (from the clock, or
    // from --seed), so the pick is not re-seeded here.
    GameData& g = GameData::getInstance();
    const int d = engine().random().range(0, GameData::kDifficultyCount - 1);
    if (size_t(d) >= g.levelPass.size()) throw engine::Missing("no progress loaded for difficulty " + std::to_string(d));
    const int32_t won = std::min(g.levelPass[size_t(d)], GameData::totalLevel[size_t(d)]);
    const int l = won > 0 ? engine().random().range(0, won - 1) : 0;
    GameData::difficulty = d;
    g.cLevel = l;
    slideToGame();
}

// --- the settings popup ---------------------------------------------------------

void PanelMain::showTicks(std::string_view language) {
    englishLocalizationTick->setActive(language == "english");
    spanishLocalizationTick->setActive(language == "spanish");
}

void PanelMain::openConfig() {
    showTicks(PrefKeys::PlayerLanguage.get(engine().prefs()));
    configPopup->setActive(true);
    configPopupOverlay->setActive(true);
    Object& popup = *configPopup;
    popup.localScale = {0, 0, 0};
    engine().tweens().scale(popup, {1, 1, 1}, kPopupTime).setEase(engine::Ease::OutBack);
}

void PanelMain::closeConfig() {
    engine::Ref overlay = configPopupOverlay, popup = configPopup;
    engine()
        .tweens()
        .scale(*configPopup, {0, 0, 0}, kPopupTime)
        .setEase(engine::Ease::InBack)
        .onComplete([overlay, popup] {
            overlay->setActive(false);
            popup->setActive(false);
        });
}

void PanelMain::chooseLanguage(std::string_view name) {
    PrefKeys::PlayerLanguage.set(engine().prefs(), name);
    Localization* l10n = Localization::Instance();
    if (!l10n) throw engine::Missing("no localization");
    l10n->SetLanguage(GameData::GetPlayerLanguage(name));
    showTicks(name);
    localizeUI();
}

// --- the toggles ----------------------------------------------------------------

void PanelMain::OnToggle(engine::Toggle& toggle) {
    const std::string& name = toggle.object().name();
    GameManager& gm = GameManager::getInstance();
    if (name == kMusicToggle) {
        click();
        GameData& g = GameData::getInstance();
        g.isSoundOn = g.isSfxOn = toggle.isOn ? 1 : 0;
        if (toggle.isOn) {
            gm.playMusic(kMusic, false);
        } else {
            gm.stopBGMusic();
            gm.stopAllSFX();
        }
        PrefKeys::sound.set(engine().prefs(), g.isSoundOn);
        PrefKeys::sfx.set(engine().prefs(), g.isSfxOn);
    } else if (name == kVibrationToggle) {
        click();
        gm.toggleVibration();
        if (toggle.isOn) gm.makeVibrationFeedback(HapticKind::Selection);
    }
}
