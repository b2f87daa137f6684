#pragma once
// The game screen around the board: registers itself in the game state,
// waits beside the level menu, builds the board when a level is handed over,
// keeps the title and the hint count current, retries, receives the win
// (progress, analytics, interstitial), opens the rate prompt or the
// level-complete panel, and leads back to the level menu. A component on the
// screen rectangle that is the parent of "all_game".
#include "engine/Engine.h"

#include <array>
#include <string>
#include <string_view>

class WinPanel;

class MainScript : public engine::Behaviour<MainScript> {
public:
    // --- set in the scene ----------------------------------------------------
    engine::Ref panelBuyCoinC;       // the shop panel; the hint panel opens it
    engine::Ref panelWin;            // the level-complete panel, carrying WinPanel
    engine::Ref panelRateUs;         // the rate prompt
    engine::Ref panelRateContainer;  // the part of the rate prompt that scales
    // --- looked up -------------------------------------------------------------
    engine::Ref all_level;  // "all_level", the level menu root
    engine::Ref all_game;   // "all_game", the game screen root
    engine::ComponentRef<WinPanel> winpanel;
    std::array<engine::Vec3, 4> corners{};  // local corners of the screen rectangle
    float moveX = 0;                        // slide distance: the screen rectangle's width, or the window's when wider
    engine::Ease screenTransitionEase = engine::Ease::Linear;
    float transitionDuration = 0.25f;
    engine::Ref mask;  // full-screen image of the fade operations

    // Object names the screen looks up.
    static constexpr const char* kAllGame = "all_game";
    static constexpr const char* kAllLevel = "all_level";
    static constexpr const char* kBoard = "GameElementsContainer";
    static constexpr const char* kTipButton = "btnTip";
    static constexpr const char* kRetryButton = "btnRetry";
    static constexpr const char* kLevelLabel = "lb_level";
    static constexpr const char* kInstructionLabel = "lb_ins";
    static constexpr const char* kParticle = "particle";

    // Seconds of the rate prompt's scale animations, and from its close to the panel.
    static constexpr float kRateScaleTime = 0.5f;
    static constexpr float kRateToPanelDelay = 1.0f;

    void started() override;
    void screenResized() override;
    void destroyed() override;
    bool receive(std::string_view method) override;
    void remap(const engine::CloneMap& m) override;

    // Builds the board of the current level and refreshes the labels.
    void init();
    // Title, hint count, instruction line; the hint button turns on.
    void refreshView();
    // The localized name of the current difficulty and one space.
    std::string getDifficultyLabel() const;
    void OnRetryClick();
    // The win, 2 s after the board is complete.
    void gameWin();
    // Plays "click" and nothing else.
    void buttonHandler(engine::Object& control);
    void loadMainScene();
    // Back to the level menu: the banner hides and the board shrinks away.
    void loadLevelScene();

    // The level-complete panel and the rate prompt.
    void showWinPanel();
    void showRateUs();
    // "rate" and "norate" answer the prompt; any other action only closes it.
    void closeRateUsPanel(std::string_view action);
    void OnHideRateCompleted();

    // Fades over `mask`; nothing in the game starts one.
    void fadeInOver(std::string_view sceneName);
    void fadeOutOver();
    void OnUpdateTween(float value);
};
