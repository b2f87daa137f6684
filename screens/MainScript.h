#pragma once
// The game screen around the board: the session's door for everything shown
// on it. It waits beside the level menu, builds the board when the session
// hands a level over, keeps the title and the hint count current, slides in
// and out, opens and closes the level-complete panel, the rate prompt, the
// hint panel and the shop, and asks for ads. Its press handlers (retry, back,
// the rate prompt's answers) go to the session, which decides. A component on
// the screen rectangle that is the parent of "all_game".
#include "engine/Engine.h"
#include "session/Session.h"

#include <array>
#include <string>
#include <string_view>

class WinPanel;
class TipPanel;

class MainScript : public engine::Behaviour<MainScript> {
public:
    // --- set in the scene ----------------------------------------------------
    engine::Ref panelBuyCoinC;       // the shop panel; the hint panel opens it
    engine::Ref panelWin;            // the level-complete panel, carrying WinPanel
    engine::Ref panelRateUs;         // the rate prompt
    engine::Ref panelRateContainer;  // the part of the rate prompt that scales
    engine::Ref panelTip;            // the hint panel, carrying TipPanel
    // --- looked up -------------------------------------------------------------
    engine::Ref all_level;  // "all_level", the level menu root
    engine::Ref all_game;   // "all_game", the game screen root
    engine::ComponentRef<WinPanel> winpanel;
    std::array<engine::Vec3, 4> corners{};  // local corners of the screen rectangle
    float moveX = 0;                        // slide distance: the screen rectangle's width, or the window's when wider
    engine::Ease screenTransitionEase = engine::Ease::Linear;
    float transitionDuration = 0.25f;
    engine::Ref mask;  // full-screen image of the fade operations
    engine::Ref cannotSave;  // kCannotSaveLabel, once made

    // Object names the screen looks up.
    static constexpr const char* kAllGame = "all_game";
    static constexpr const char* kAllLevel = "all_level";
    static constexpr const char* kBoard = "GameElementsContainer";
    static constexpr const char* kTipButton = "btnTip";
    static constexpr const char* kRetryButton = "btnRetry";
    static constexpr const char* kUndoButton = "btnUndo";
    static constexpr const char* kRedoButton = "btnRedo";
    static constexpr const char* kMovesLabel = "lb_moves";
    static constexpr const char* kFilledLabel = "lb_filled";
    static constexpr const char* kLevelLabel = "lb_level";
    static constexpr const char* kInstructionLabel = "lb_ins";
    static constexpr const char* kParticle = "particle";
    // Under the top bar while the preference store fails to save; made the
    // first time it does.
    static constexpr const char* kCannotSaveLabel = "lb_cannotSave";

    // Seconds of the rate prompt's scale animations, and from its close to the panel.
    static constexpr float kRateScaleTime = 0.5f;
    static constexpr float kRateToPanelDelay = 1.0f;

    void started() override;
    void frame() override;
    void screenResized() override;
    void destroyed() override;
    void remap(const engine::CloneMap& m) override;

    // Plays one effect of the session on this screen.
    void play(const session::Effect& e);

    // Builds the board of the current level and refreshes the labels.
    void init();
    // Title, hint count, instruction line; the hint button turns on.
    void refreshView();
    // The moves, how much of the board is filled, undo and redo greyed when
    // there is nothing to take back or do again; every frame.
    void refreshPlay();
    // The line that progress cannot be saved, shown while the store fails;
    // every frame.
    void refreshSaving();
    // The last stroke taken back, or the next one done again, while the
    // board is in view and free; false when nothing changed.
    bool undo();
    bool redo();
    // The localized name of the current difficulty and one space.
    std::string getDifficultyLabel() const;
    void OnRetryClick();
    // The win's choice now, if it is still waiting (the session runs it 2 s
    // after the board is complete).
    void gameWin();
    // Plays "click" and nothing else.
    void buttonHandler(engine::Object& control);
    void loadMainScene();
    // Back to the level menu: the banner hides and the board shrinks away.
    void loadLevelScene();

    // The level-complete panel and the rate prompt, as they show; what a win
    // records is the session's.
    void showWinPanel();
    void showRateUs();
    // "rate" and "norate" answer the prompt; any other action only closes it.
    void closeRateUsPanel(std::string_view action);
    void OnHideRateCompleted();

    // Fades over `mask`; nothing in the game starts one.
    void fadeInOver(std::string_view sceneName);
    void fadeOutOver();
    void OnUpdateTween(float value);
    // A sized level was asked for before it was made: the board waits for it.
    bool waitingLevel() const { return waitingLevel_; }

private:
    // A retry is building the board: the history starts empty.
    bool retrying_ = false;
    // A sized level asked for before it was made: the board is built when it is.
    bool waitingLevel_ = false;
    // The level's file is in a later asset bundle that has not arrived yet.
    bool levelFileComing();
    bool edit(bool redo);
};
