#pragma once
// The main menu: play (slide to the level screen), continue, random level,
// the settings popup (music with the effects, vibration, the colour-blind
// aid, language), the
// shop, and the store and developer pages. Its presses go to the session,
// which decides; this screen shows. On start it loads the level
// screen's scene beside it and starts the music. A component on the first
// child of "all_mainMenu".
#include "engine/Engine.h"
#include "session/Session.h"

#include <array>
#include <string>
#include <string_view>

class PanelMain : public engine::Behaviour<PanelMain> {
public:
    // --- set in the scene ----------------------------------------------------
    engine::Ref buttonStart, buttonContinue, buttonRandom, buttonConfig, buttonShop;
    engine::Ref all_mainMenu;  // root of the main menu: the object that slides
    engine::Ref configPopup, configPopupOverlay;
    engine::Ref englishLocalizationTick, spanishLocalizationTick;
    engine::ComponentRef<engine::Text> playLabel, continueLabel, randomLabel, settingsLabel, soundLabel, vibrationLabel,
        colorBlindLabel;
    engine::Ref panelShop;  // the shop, inactive until opened
    engine::ComponentRef<engine::Toggle> toggleMusic, toggleSFX;
    // The daily card (optional): its title, the streak's flame and count, and
    // the chips of today's three, each with a tick once won.
    engine::Ref dailyCard, streakFlame;
    engine::ComponentRef<engine::Text> dailyLabel, streakLabel;
    std::array<engine::Ref, 3> dailyChips{};
    engine::Ref all_level;  // set only when the level screen is part of this scene
    float transitionDuration = 0.25f;
    engine::Ease screenTransitionEase = engine::Ease::Linear;
    // --- filled at run time --------------------------------------------------
    float moveX = 0;  // slide distance: one screen width, or the window's when wider
    engine::Ref all_game;

    // Names shared with the scenes.
    static constexpr const char* kAllMainMenu = "all_mainMenu";
    static constexpr const char* kAllLevel = "all_level";
    static constexpr const char* kAllGame = "all_game";
    static constexpr const char* kLevelMenuScene = "LevelMenu";
    static constexpr const char* kMusic = "bgmusic";
    static constexpr const char* kMusicToggle = "ToggleMusic";
    static constexpr const char* kVibrationToggle = "ToggleVibration";
    static constexpr const char* kColorBlindToggle = "ToggleColorBlind";
    static constexpr const char* kDailyCard = "dailyCard";
    // "daily0".."daily2": the chips of 7×7, 10×10, 13×13.
    static std::string dailyChipName(size_t slot) { return "daily" + std::to_string(slot); }
    static constexpr float kDailyDelay = 0.3f;

    // Pop-in delays of buttonStart .. buttonShop, seconds.
    static constexpr std::array<float, 5> kButtonDelays{0, 0.2f, 0.4f, 0.6f, 0.6f};
    static constexpr float kButtonTime = 0.5f;
    static constexpr float kPopupTime = 0.35f;

    void started() override;
    void frame() override;
    void screenResized() override;
    void destroyed() override;

    // Plays one effect of the session on this screen.
    void play(const session::Effect& e);

    // Press handler of every button of the menu, the popup and the languages.
    void OnClick(engine::Object& g);
    // Value-change handler of the settings toggles.
    void OnToggle(engine::Toggle& toggle);
    void localizeUI();
    void shrinkButtons();
    void animateButtons();
    void continueLevel();
    void randomLevel();
    // Today's daily of slot 0..2 (the session's).
    void playDaily(int32_t slot);
    // The daily card for the date now: ticks of the levels won, the streak.
    void refreshDaily();

private:
    int32_t dailyShown_ = 0;  // the date the daily card shows
    std::array<engine::Ref*, 5> buttons() { return {&buttonStart, &buttonContinue, &buttonRandom, &buttonConfig, &buttonShop}; }
    void openConfig();
    void closeConfig();
    void chooseLanguage(std::string_view name);
    void showTicks(std::string_view language);
};
