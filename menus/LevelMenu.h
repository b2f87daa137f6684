#pragma once
// The level screen: the difficulty view (five difficulty buttons) and the
// grid view (one button per level of the chosen difficulty, locked and
// tinted by the player's progress). A level press slides the game screen in;
// back leads from the grid to the difficulties and from there to the main
// menu. On start it loads the game screen's scene beside it. A component on
// the parent of "all_level".
#include "engine/Engine.h"
#include "session/Session.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LevelMenu : public engine::Behaviour<LevelMenu> {
public:
    // --- set in the scene ----------------------------------------------------
    engine::Ref all_level;
    engine::Ref difficultPanel;
    engine::Ref mainContainer;           // the grid view; active exactly while it shows
    engine::Ref levelButtonsContainer;   // its children pop in and out with the grid
    engine::Ref buttonEasy, buttonMedium, buttonAdvanced, buttonHard, buttonExpert;
    engine::ComponentRef<engine::Text> buttonEasyLabel, buttonMediumLabel, buttonAdvancedLabel, buttonHardLabel,
        buttonExpertLabel;
    engine::ComponentRef<engine::Text> levelTitleLabel;
    engine::Ref levelButton;  // template; its parent is the grid container
    std::vector<engine::Ref> pageDots;
    // Progress captions of the difficulty buttons ("12 / 100"), easy first;
    // optional, refreshed with the captions.
    std::array<engine::ComponentRef<engine::Text>, 5> progressLabels{};
    // Stars won of each difficulty ("3"), easy first; optional.
    std::array<engine::ComponentRef<engine::Text>, 5> starLabels{};
    // Board-size captions of the difficulty buttons ("5×5 – 7×7"), easy
    // first; optional, filled from the level assets when the menu starts.
    std::array<engine::ComponentRef<engine::Text>, 5> sizeLabels{};
    // The endless card under the difficulties (optional): its title, what it
    // is, the count won of the side last played, and one chip per side, 5×5 first.
    engine::Ref endlessCard;
    engine::ComponentRef<engine::Text> endlessLabel, endlessCaption, endlessSolvedLabel;
    std::array<engine::Ref, size_t(session::kMaxSide - session::kMinSide + 1)> sideChips{};
    // The smallest and largest board of each difficulty, once its file was read.
    struct BoardSizes {
        bool read = false;
        int smallest = 0, largest = 0;
    };
    std::array<BoardSizes, 5> boardSizes{};
    // Inactive root that holds the buttons taken out of the grid, so that
    // they are neither drawn nor pressed; made when first needed if unset.
    engine::Ref spareButtons;
    bool enableLock = false;
    float transitionDuration = 0.25f;
    engine::Ease screenTransitionEase = engine::Ease::Linear;
    // --- filled at run time --------------------------------------------------
    engine::Ref all_game;
    engine::Ref all_mainMenu;
    float moveX = 0;
    engine::Vec3 middlestart{0, 0, 0};
    std::vector<engine::Ref> buttonArray;  // entry i: the button of level i + 1
    engine::Ref btnParent;
    int32_t page = 0;
    int32_t pages = 1;  // index of the last page
    bool canmove = true;
    bool isMoving = false;
    std::vector<engine::Ref> groups;

    static constexpr const char* kAllGame = "all_game";
    static constexpr const char* kAllMainMenu = "all_mainMenu";
    static constexpr const char* kGameScene = "Game";
    static constexpr const char* kMainMenuScene = "MainMenu";
    // Object names of the difficulty buttons, easy first; also their caption keys.
    static constexpr std::array<const char*, 5> kDifficultyNames{"btneasy", "btnmedium", "btnadvanced", "btnhard",
                                                                 "btnexpert"};
    static constexpr std::array<float, 5> kAppearDelays{0, 0.15f, 0.3f, 0.45f, 0.6f};
    static constexpr float kEndlessDelay = 0.75f;
    static constexpr const char* kEndlessCard = "btnendless";
    // "endless7": the chip of side 7.
    static std::string chipName(int32_t side) { return "endless" + std::to_string(side); }
    static constexpr float kDifficultyTime = 0.35f;
    static constexpr float kLevelButtonTime = 0.5f;
    static constexpr float kGridWait = 1.0f;   // difficulty buttons away, then the grid
    static constexpr float kBackDelay = 0.5f;  // level buttons away, then the panel tween
    static constexpr float kBackTime = 0.4f;
    static constexpr float kShortFont = 33, kLongFont = 25;  // numbers of one or two digits, and longer
    static constexpr engine::Color kCompleted{106 / 255.0f, 176 / 255.0f, 77 / 255.0f, 1};
    static constexpr engine::Color kOpen{83 / 255.0f, 93 / 255.0f, 105 / 255.0f, 1};

    void shown() override;
    // Also keeps the captions in the current language from then on.
    void started() override;
    void frame() override;
    void screenResized() override;
    void destroyed() override;

    // Plays one effect of the session on this screen.
    void play(const session::Effect& e);

    void localizeUI();
    // The header: the difficulty's name while the grid shows, else the generic title.
    void refreshTitle();
    // Fills the board-size captions from the level assets. Each difficulty's
    // file is read once, when it is there (a later call reads those that
    // arrived since).
    void showBoardSizes();
    void shrinkButtons();
    void animateButtons(bool appear);
    void animateLevelButtons(bool appear);
    void initLevels();
    void initView();
    void refreshView();
    void refreshLevel();
    void selectDifficulty(engine::Object& g);
    void clickLevel(engine::Object& tbtn);
    void chooseDiff();
    void backMain();
    void continueLevel();
    // The endless level in play of `side` (the session's).
    void playEndless(int32_t side);
    // The endless card's count and the chip of the side last played.
    void refreshEndless();

    // Page operations.
    void move(float dis);
    void swipePage(float force);
    void GoLeft();
    void GoRight();
    void returnPage();
    void setpageDot();

    void loadGameScene();
    void loadMainScene();
    void fadeInOver(std::string_view sceneName);

private:
    std::array<engine::Ref*, 5> difficultyButtons() {
        return {&buttonEasy, &buttonMedium, &buttonAdvanced, &buttonHard, &buttonExpert};
    }
    // Each swipe restarts it: an older instance finds its number outdated.
    engine::Routine swiped(uint64_t number);
    uint64_t swipes_ = 0;
    uint64_t localized_ = 0;  // the language-change subscription
};
