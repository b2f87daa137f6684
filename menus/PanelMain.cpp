/*
 * Shows the main menu and passes its presses on to the session through Flow. The session answers
 * with effects, which reach play through the door opened at start and become slides, pop-ins,
 * panels or an ad request. Store links, language and the settings toggles are handled here
 * directly. The daily card is redrawn from the stored progress when it pops in, when the language
 * changes, on the session's request and when the date changes.
 */
#include "menus/PanelMain.h"

#include "board/Brellow.h"
#include "screens/MainScript.h"
#include "screens/Slide.h"
#include "screens/StorePages.h"
#include "services/AdsManager.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/Flow.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <string>

// Sections: helpers, start, the session's effects, presses, continue and
// random, the settings popup, the toggles.

using engine::Object;

namespace {

void click() { GameManager::getInstance().playSfx("click"); }

// A platform without an opener throws instead of ignoring the press.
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
    // The width of the rectangle above the sliding root, from the x of two of its corners, is the
    // basis of the slide distance.
    auto corners = frame->require<engine::Rect>().localCorners();
    moveX = slideDistance(engine(), corners[3].x - corners[0].x);
    // Set from the game data before the music check further down, which reads toggleMusic->isOn.
    toggleMusic->set(g.isSoundOn == 1, false);
    toggleSFX->set(g.isSfxOn == 1, false);
    GameManager::openSoundDoor();
    // The callback holds a component reference instead of `this`, so an effect arriving after the
    // menu is gone is dropped.
    engine::ComponentRef<PanelMain> me = this;
    Flow::get().open(session::Door::MainMenu, [me](const session::Effect& e) {
        if (PanelMain* m = me.get()) m->play(e);
    });
    // With the level screen already in this scene, start ends here: the scene load, the texts, the
    // music and the pop-in below are skipped.
    if (all_level) return;
#ifdef __EMSCRIPTEN__
    // The level menu and the game screen beside it come a frame later, so
    // that the page's first picture (the main menu) waits for neither.
    engine().loadSceneAsync(kLevelMenuScene, engine::LoadMode::Additive);
#else
    engine().loadScene(kLevelMenuScene, engine::LoadMode::Additive);
#endif
    localizeUI();
    if (toggleMusic->isOn) GameManager::getInstance().playMusic(kMusic, false);
    // Shrinking must come first, since animateButtons tweens from the current scale and buttons
    // already at full size would not pop.
    shrinkButtons();
    animateButtons();
}

void PanelMain::frame() {
    // The menu drives the session's flow from its own frame, so the flow's frame call here depends
    // on this component running.
    Flow::get().frame();
    // Past midnight the card shows the new day's three.
    if (dailyCard && GameData::getInstance().sized.today != dailyShown_) refreshDaily();
}

void PanelMain::destroyed() {
    // The service is looked up with a null check because it may already be gone when the menu is
    // destroyed.
    if (Flow* f = engine().findService<Flow>()) f->close(session::Door::MainMenu);
}

// --- the session's effects ------------------------------------------------------

void PanelMain::play(const session::Effect& e) {
    using K = session::Effect::Kind;
    // Slides are tried first; an effect that playSlide takes does not reach the switch.
    if (playSlide(engine(), all_mainMenu.get(), e, moveX, screenTransitionEase)) return;
    switch (e.kind) {
        case K::ShrinkButtons: shrinkButtons(); break;
        case K::PopButtons: animateButtons(); break;
        case K::RefreshDaily: refreshDaily(); break;
        // The settings popup grows in with a tween while the shop is simply activated. Other
        // panels are ignored by this screen.
        case K::OpenPanel:
            if (e.panel == session::Panel::Config) openConfig();
            else if (e.panel == session::Panel::Shop) panelShop->setActive(true);
            break;
        case K::ClosePanel:
            if (e.panel == session::Panel::Config) closeConfig();
            else if (e.panel == session::Panel::Shop) panelShop->setActive(false);
            break;
        case K::RequestAd:
            // Without an ads manager, or for an ad other than the rewarded one, the request is
            // dropped.
            if (AdsManager* ads = AdsManager::instance(); ads && e.ad == session::Ad::Reward) ads->showVideoReward();
            break;
        case K::PanelClosed:
            if (e.panel == session::Panel::Config) {
                configPopupOverlay->setActive(false);
                configPopup->setActive(false);
            }
            break;
        default: break;
    }
}

void PanelMain::localizeUI() {
    playLabel->text = Localization::Get("playLabel");
    continueLabel->text = Localization::Get("continue");
    randomLabel->text = Localization::Get("randomLabel");
    settingsLabel->text = Localization::Get("settingsLabel");
    soundLabel->text = Localization::Get("soundLabel");
    vibrationLabel->text = Localization::Get("vibrationLabel");
    colorBlindLabel->text = Localization::Get("colorBlindLabel");
    if (engine::Text* t = dailyLabel.get()) t->text = Localization::Get("dailyLabel");
    refreshDaily();
}

// Loads the stored progress first, then notes its date in dailyShown_. That note is what keeps
// frame from calling this again until the date changes. The ticks, the chips, the streak count and
// the flame are each optional in the scene, but a chip that is set must have a sprite renderer.
void PanelMain::refreshDaily() {
    if (!dailyCard) return;
    GameData& g = GameData::getInstance();
    g.loadSized();
    const session::Sized& z = g.sized;
    dailyShown_ = z.today;
    for (size_t k = 0; k < dailyChips.size(); ++k) {
        Object* chip = dailyChips[k].get();
        if (!chip) continue;
        // The chip's index is the daily's slot, so the order of dailyChips in the scene must match
        // the session's slots.
        const bool won = session::dailyWon(z, int32_t(k), z.today);
        if (Object* tick = chip->child("Tick")) tick->setActive(won);
        chip->require<engine::SpriteRenderer>().color = engine::Color::hex(won ? 0x6AB04D : 0x262D55);
    }
    // A streak of 0 shows "0" with the flame dimmed to 0.35; from 1 on it is fully opaque.
    const int32_t streak = session::streakOn(z, z.today);
    if (engine::Text* t = streakLabel.get()) t->text = std::to_string(streak);
    // A flame alight while the streak runs.
    if (Object* f = streakFlame.get()) f->require<engine::SpriteRenderer>().color.a = streak > 0 ? 1.0f : 0.35f;
}

void PanelMain::shrinkButtons() {
    // Works on the references themselves, so the five buttons must be set in the scene; the card
    // may be missing.
    for (engine::Ref* b : buttons()) (*b)->localScale = {0, 0, 0};
    if (Object* card = dailyCard.get()) card->localScale = {0, 0, 0};
}

// Staggers the pop-in by list position: buttonRandom, third in the list, starts at 0.4 s and is
// full size at 0.9 s. The card starts at 0.3 s, between the second and third buttons. OutBack
// overshoots full size a little before settling.
void PanelMain::animateButtons() {
    auto list = buttons();
    for (size_t i = 0; i < list.size(); ++i)
        engine().tweens().scale(**list[i], {1, 1, 1}, kButtonTime).setDelay(kButtonDelays[i]).setEase(engine::Ease::OutBack);
    if (Object* card = dailyCard.get()) {
        refreshDaily();
        engine().tweens().scale(*card, {1, 1, 1}, kButtonTime).setDelay(kDailyDelay).setEase(engine::Ease::OutBack);
    }
}

// --- presses --------------------------------------------------------------------

void PanelMain::OnClick(Object& g) {
    // The object's name selects the action, so renaming a button in the scene disconnects it; an
    // unknown name does nothing.
    const std::string& name = g.name();
    Flow& flow = Flow::get();
    if (name == "btnStart") {
        flow.press(&session::Session::play);
    } else if (name == "btnContinue") {
        continueLevel();
    } else if (name == "btnRandom") {
        randomLevel();
    } else if (name == "btnConfig") {
        flow.press(&session::Session::openConfig);
    } else if (name == "btnCloseConfig") {
        flow.press(&session::Session::closeConfig);
    } else if (name == "btnShop") {
        flow.run([](session::Session& s, session::Progress& p, double now, session::Effects& out) {
            s.openShop(p, session::Screen::MainMenu, now, out);
        });
    } else if (name == "btnMore" || name == "btnReview" || name == "btnEnglish" || name == "btnSpanish") {
        // These four act here and not through effects, so the session is asked first; a refusal
        // drops the press before its click sound.
        if (!flow.session.menuPress()) return;
        click();
        if (name == "btnMore") openUrl(engine(), StorePages::developerPageUrl);
        else if (name == "btnReview") openUrl(engine(), StorePages::storePageUrl);
        else chooseLanguage(name == "btnEnglish" ? "english" : "spanish");
    }
}

// Later slides take the new distance; the root itself is not moved here.
void PanelMain::screenResized() { moveX = slideDistance(engine(), engine().screenWidth()); }

// --- continue and random --------------------------------------------------------

void PanelMain::playDaily(int32_t slot) {
    // `slot` is captured by value, unlike the references in the two functions below.
    Flow::get().run([slot](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.playDaily(p, slot, now, out);
    });
}

void PanelMain::continueLevel() {
    Flow& flow = Flow::get();
    // Read before the run and captured by reference, so this relies on run calling the lambda
    // before it returns.
    const session::StoredInt stored = flow.stored();
    flow.run([&stored](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.continueStored(p, stored, now, out);
    });
}

void PanelMain::randomLevel() {
    // The engine's random source is seeded once per run (from the clock, or
    // from --seed), so the pick is not re-seeded here.
    engine::Random& random = engine().random();
    // Wraps the engine's generator in a plain function of two bounds, so the session can draw a
    // level without knowing the engine. Like `stored` above, it is captured by reference and must
    // outlive the run.
    const auto pick = [&random](int32_t lo, int32_t hi) { return int32_t(random.range(lo, hi)); };
    Flow::get().run([&pick](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        s.randomLevel(p, pick, now, out);
    });
}

// --- the settings popup ---------------------------------------------------------

void PanelMain::showTicks(std::string_view language) {
    // The names are compared exactly; a language other than these two leaves both ticks off.
    englishLocalizationTick->setActive(language == "english");
    spanishLocalizationTick->setActive(language == "spanish");
}

void PanelMain::openConfig() {
    // The ticks come from the stored preference at each opening, so they are right before the
    // popup becomes visible.
    showTicks(PrefKeys::PlayerLanguage.get(engine().prefs()));
    configPopup->setActive(true);
    configPopupOverlay->setActive(true);
    Object& popup = *configPopup;
    // The popup starts from nothing, since a first opening may find it at full size and the tween
    // would then show no growth.
    popup.localScale = {0, 0, 0};
    engine().tweens().scale(popup, {1, 1, 1}, kPopupTime).setEase(engine::Ease::OutBack);
}

// The popup and its overlay hide when the session says the close has ended.
void PanelMain::closeConfig() { engine().tweens().scale(*configPopup, {0, 0, 0}, kPopupTime).setEase(engine::Ease::InBack); }

// Stores the choice, switches the localization and then refreshes this menu. localizeUI must come
// last, because it reads the texts of the language set just before. Name is the same word that
// showTicks compares, such as "spanish".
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
    // As with the buttons, the object's name tells which setting changed.
    const std::string& name = toggle.object().name();
    GameManager& gm = GameManager::getInstance();
    if (name == kMusicToggle) {
        click();
        GameData& g = GameData::getInstance();
        // One toggle governs both music and effects: switching it off sets both flags to 0, stops
        // what is playing and stores 0 under both keys.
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
        // A sample of the haptic, given after the setting has changed and only when vibration is
        // switched on.
        if (toggle.isOn) gm.makeVibrationFeedback(HapticKind::Selection);
    } else if (name == kColorBlindToggle) {
        click();
        // Stored as 1 or 0 whether or not a board exists; without one there is nothing more to
        // update here.
        PrefKeys::colorBlindAid.set(engine().prefs(), toggle.isOn ? 1 : 0);
        // The board beside the menus takes it at once.
        if (Object* board = engine().find(MainScript::kBoard))
            if (auto* b = board->get<Brellow>()) b->showMarks(toggle.isOn);
    }
}
