#pragma once
// The course of play above the board, apart from anything that draws it:
// which screen is in view, which slide or panel animation runs, the level
// in play, hints, what a win writes and opens, what leaving a screen
// cancels, and the timed steps in between. The operations are the presses
// and reports of the screens; each appends what follows from it, in order,
// to a list of plain records that the screens play (slides, panels, sounds,
// stored keys, ads, analytics, the board). The input lock is derived: on
// while a slide, a panel animation or a timed view change runs, or the hint
// panel or the shop is open. A press while it is on does nothing.
//
// Sections: names, the effect records, the state views, timing, the session.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// --- names ----------------------------------------------------------------------

enum class Screen : uint8_t { MainMenu, LevelMenu, Game };
constexpr size_t kScreens = 3;

enum class Panel : uint8_t { Tip, Win, Rate, Config, Shop };
constexpr size_t kPanels = 5;

enum class Ad : uint8_t { Interstitial, Reward, HideBanner };

// Places of a screen's root, in screen widths: left of the view, in view,
// right of it.
enum class Place : int8_t { Left = -1, InView = 0, Right = 1 };

// Who plays an effect: a screen (with the panels it holds), or the sound and
// haptics of the game manager.
enum class Door : uint8_t { MainMenu, LevelMenu, Game, Sound };
constexpr size_t kDoors = 4;

constexpr Door doorOf(Screen s) { return Door(uint8_t(s)); }

// --- the effect records --------------------------------------------------------------

struct Effect {
    enum Kind : uint8_t {
        Sound,          // text: the clip ("click")
        Log,            // text: a line for the engine log
        MoveScreen,     // screen's root moves to `place` over `seconds`
        PlaceScreen,    // screen's root rests exactly at `place`
        OpenPanel,      // panel's open animation starts (the panel shows)
        ClosePanel,     // panel's close animation starts
        PanelOpened,    // panel's open animation ended
        PanelClosed,    // panel's close animation ended (the panel hides)
        SaveInt,        // text: the key, value: the value
        RequestAd,      // ad
        Progression,    // analytics: level `value2` + 1 of difficulty `value` completed
        OpenStore,      // the game's store page
        LoadScene,      // text: the scene, replacing the loaded ones
        BuildBoard,     // the board of the level in play anew; the labels follow
        ClearBoard,     // the board shrinks away
        DrawHints,      // the board anew with colours 1..value drawn and locked;
                        // value2 = 1: the hint button turns off
        RefreshGame,    // the game screen's title and hint count
        TipButton,      // the hint button on (value 1) or off (0)
        RefreshLevels,  // the grid's locks and tints, the progress captions
        PanelHeight,    // the difficulty panel back at its recorded height
        ShrinkButtons,  // the screen's buttons at scale 0 at once
        PopButtons,     // the screen's buttons pop in (value 1) or away (0)
        LevelButtons,   // the grid's buttons pop in (value 1) or away (0)
        ShowGrid,       // the level menu's grid view shows
        HideGrid,       // the grid view hides
        ShowProgress,   // the difficulty cards' progress captions
        SaveText,       // text: the key, text2: the value
        RefreshDaily,   // the main menu's daily card
    };
    Kind kind = Sound;
    Door door = Door::Game;
    Screen screen = Screen::Game;
    Panel panel = Panel::Tip;
    Place place = Place::InView;
    Ad ad = Ad::Interstitial;
    int32_t value = 0;
    int32_t value2 = 0;
    float seconds = 0;
    std::string text;
    std::string text2;

    bool operator==(const Effect&) const = default;
};

using Effects = std::vector<Effect>;

// --- sized levels: endless and the daily puzzle ------------------------------------

// What the level in play belongs to: a difficulty's levels, the endless levels
// of one side, or a day's puzzle.
enum class Mode : uint8_t { Levels, Endless, Daily };
constexpr int32_t kMinSide = 5, kMaxSide = 15;
constexpr std::array<int32_t, 3> kDailySides{7, 10, 13};

// Dates are local calendar days written yyyymmdd (20261225); 0 is none.
// The day's number counting from 1970-01-01, for the gaps between two dates;
// nothing for a date that is not one.
bool validDate(int32_t date);
int64_t dayNumber(int32_t date);

// The endless and daily state: the level in play when it is a sized one, the
// endless count per side, the days won and the streak.
struct Sized {
    Mode mode = Mode::Levels;
    int32_t side = 0;            // side of the level in play
    uint64_t seed = 0;           // its seed (levels/Daily.h)
    int32_t index = 0;           // endless: its index among the side's levels
    int32_t date = 0;            // daily: its day
    uint64_t base = 0;           // endless: the player's base seed
    bool baseKept = false;       // base is stored (it is made once, stored at first use)
    std::array<int32_t, size_t(kMaxSide) + 1> solved{};  // endless levels won, by side
    int32_t today = 0;           // the local date now, set by the game
    int32_t dailyDate = 0;       // the day dailySolved is of
    int32_t dailySolved = 0;     // bit k: kDailySides[k] won on dailyDate
    int32_t streak = 0;          // days in a row, up to streakDate, with a daily won
    int32_t streakDate = 0;
};

// Whether daily `slot` (0..2) of day `date` has been won.
bool dailyWon(const Sized& s, int32_t slot, int32_t date);
// The streak as it stands on `date`: gone once a whole day passed without a win.
int32_t streakOn(const Sized& s, int32_t date);
// The seed of endless level `index` of `side`, and of a day's level.
uint64_t endlessSeedOf(const Sized& s, int32_t side, int32_t index);
uint64_t dailySeedOf(int32_t date, int32_t side);

// --- the state views -----------------------------------------------------------------

// The game state's fields the session reads and writes. GameData holds them
// among engine types, so the session sees them through references; a test
// binds them to a plain record of its own.
struct Progress {
    int32_t& difficulty;
    int32_t& cLevel;
    int32_t& tipUsed;
    int32_t& tipRemain;
    int32_t& levelPassed;
    std::vector<int32_t>& levelPass;                // per difficulty: highest won + 1
    std::vector<std::vector<int32_t>>& levelStates;  // [d][n] = 1 when completed
    bool& isWin;
    bool& isLock;       // written: the derived lock
    int32_t pairs;      // pairs of the level in play
    bool enableLock;    // levels open in order
    // The perfect mark: [d][n] = 1 once level n of d was won perfectly, and
    // whether the last win was (as many moves as pairs, no hint, every cell
    // filled). The board's moves.
    std::vector<std::vector<int32_t>>& levelStars;
    bool& winPerfect;
    int32_t moves = 0;
    // The endless and daily state; none: only the difficulties' levels.
    Sized* sized = nullptr;
};

// Every level of every difficulty won.
bool allWon(const std::vector<std::vector<int32_t>>& levelStates);

// Stored integers the session reads (its writes are SaveInt effects).
using StoredInt = std::function<int32_t(std::string_view key, int32_t fallback)>;

// --- timing ----------------------------------------------------------------------------

struct Timing {
    float slide = 0.25f;         // screen slides
    float winWait = 2.0f;        // last link to the win's choice
    float winOpen = 0.5f, winClose = 0.4f;
    float rateScale = 0.5f;      // the rate prompt's open and close
    float rateToPanel = 1.0f;    // prompt closed to the level-complete panel
    float tipSlide = 0.25f;      // the hint panel's open and close
    float configScale = 0.35f;   // the settings popup's open and close
    float gridWait = 1.0f;       // difficulty pressed to the grid
    float gridBack = 0.9f;       // grid back to the difficulties
};

// Levels per difficulty, and the stored keys the session writes.
constexpr std::array<int32_t, 5> kLevels{100, 99, 50, 50, 50};
constexpr int32_t kDifficulties = 5;

namespace keys {
inline constexpr std::string_view levelPassed = "levelPassed";
inline constexpr std::string_view difficultyPassed = "difficultyPassed";
inline constexpr std::string_view tipRemain = "tipRemain";
inline constexpr std::string_view rateUs = "rateUs";
// "brellow_<d>_<n>", "star_<d>_<n>" and "levelPassed<d>".
std::string brellow(int32_t d, int32_t n);
std::string star(int32_t d, int32_t n);
std::string levelPassedOf(int32_t d);
// The keys that only ever rise: completions, stars, "levelPassed<d>",
// "endlessSolved<side>" and "rateUs" (once answered). The continue position, hints left and settings
// go either way.
bool isProgress(std::string_view key);
// Endless: the player's base seed (decimal text, made once), the side last
// played, the levels won per side ("endlessSolved<side>") and the level in
// play, "<side> <index> <seed>" (text).
inline constexpr std::string_view endlessBase = "endlessBase";
inline constexpr std::string_view endlessSide = "endlessSide";
inline constexpr std::string_view endlessPlay = "endlessPlay";
std::string endlessSolved(int32_t side);
// Daily: the day of the won mask, the mask (bit k: kDailySides[k]), the
// streak and the last day it counted.
inline constexpr std::string_view dailyDate = "dailyDate";
inline constexpr std::string_view dailySolved = "dailySolved";
inline constexpr std::string_view dailyStreak = "dailyStreak";
inline constexpr std::string_view dailyStreakDate = "dailyStreakDate";
}  // namespace keys

// --- the session ------------------------------------------------------------------------

class Session {
public:
    // Timed steps; each belongs to a screen and is dropped when it is left.
    enum class Step : uint8_t {
        SlideEnd,      // a slide's screens rest; then `then`
        PanelDone,     // a panel's animation ended
        WinWait,       // the win's choice
        RateToPanel,   // the level-complete panel after the rate prompt
        GridShow,      // the grid after a difficulty press
        GridBack,      // the difficulties after the grid
    };
    // What follows the end of a slide or a panel's close.
    enum class Then : uint8_t { Nothing, PopDifficulties, BuildLevel, PopMainButtons, BackToLevels, OpenShop, NextBoard, RateWait };

    struct Pending {
        Step step;
        double due;
        Screen owner;
        bool locks;  // the input lock holds while it waits
        Panel panel = Panel::Tip;
        Then then = Then::Nothing;
        Screen from = Screen::Game, to = Screen::Game;  // SlideEnd
        Place fromPlace = Place::Left;
    };
    enum class PanelState : uint8_t { Closed, Opening, Open, Closing };

    Timing timing;

    // --- screens come and go ----------------------------------------------------------
    // A screen's component started or ended. The first present screen is in
    // view; later ones wait to its right. A game screen without a level menu
    // builds its level at once. Leaving drops the screen's steps; with no
    // screen left the course starts over.
    void screenStarted(Progress& p, Screen s, Effects& out);
    void screenEnded(Screen s);
    bool present(Screen s) const { return present_[size_t(s)]; }

    // Level (d, n) in view at once, every other screen aside and every step
    // dropped: the test hooks' way onto a board.
    void jump(Progress& p, int32_t d, int32_t n, Effects& out);

    // The frame: steps that are due run in the order they fall due.
    void tick(Progress& p, const StoredInt& stored, double now, Effects& out);

    // --- main menu ------------------------------------------------------------------------
    void play(Progress& p, double now, Effects& out);
    // The stored position (a damaged one falls back to the nearest valid one).
    void continueStored(Progress& p, const StoredInt& stored, double now, Effects& out);
    // pick(lo, hi): a uniform integer in [lo, hi].
    void randomLevel(Progress& p, const std::function<int32_t(int32_t, int32_t)>& pick, double now, Effects& out);
    void openConfig(Progress& p, double now, Effects& out);
    void closeConfig(Progress& p, double now, Effects& out);
    // The shop of screen s opens; closeShop when its close button is pressed.
    void openShop(Progress& p, Screen s, double now, Effects& out);
    void closeShop(Progress& p);
    // A main menu button that only plays "click" and opens something
    // (store, developer page, language): true when it may.
    bool menuPress() const { return !locked() && inView(Screen::MainMenu); }

    // --- level menu ---------------------------------------------------------------------
    void selectDifficulty(Progress& p, int32_t d, double now, Effects& out);
    // The level menu's back: grid → difficulties, difficulties → main menu.
    void levelBack(Progress& p, double now, Effects& out);
    void backMain(Progress& p, double now, Effects& out);
    // n counts from 1, as the button shows it.
    void clickLevel(Progress& p, int32_t n, double now, Effects& out);
    void levelContinue(Progress& p, double now, Effects& out);
    // The endless level in play of `side` (the next one not yet won).
    void playEndless(Progress& p, int32_t side, double now, Effects& out);
    // Today's daily of slot 0..2 (kDailySides), from the main menu.
    void playDaily(Progress& p, int32_t slot, double now, Effects& out);

    // --- game screen -----------------------------------------------------------------
    void retry(Progress& p, double now, Effects& out);
    void back(Progress& p, double now, Effects& out);
    // The board reports every pair linked, and whether every cell is filled.
    void won(Progress& p, bool filled, double now, Effects& out);
    // The win's choice now, when it is still waiting.
    void winNow(Progress& p, const StoredInt& stored, double now, Effects& out);
    void hintButton(Progress& p, double now, Effects& out);
    void tipYes(Progress& p, double now, Effects& out);
    void tipNo(Progress& p, double now, Effects& out);
    void tipStore(Progress& p, double now, Effects& out);
    // One hint spent and drawn (yes does it as the panel closes).
    void showTip(Progress& p, Effects& out);
    // The rewarded video earned its reward.
    void reward(Progress& p, int32_t amount, Effects& out);
    // The shop's free offer: the rewarded video, whose reward gives the hints.
    void freeHints(Progress& p, Effects& out);
    void winContinue(Progress& p, double now, Effects& out);
    void winRetry(Progress& p, double now, Effects& out);
    void winBack(Progress& p, double now, Effects& out);
    // "rate" and "norate" answer the prompt; anything else only closes it.
    void rateAnswer(Progress& p, std::string_view action, double now, Effects& out);

    // --- the system's back (a phone's back gesture, Escape) -----------------------------
    // Closes what is open, else goes back one screen: game → grid →
    // difficulties → main menu. False when there is nothing to go back to
    // (the main menu at rest): the system's own back then applies.
    bool systemBack(Progress& p, double now, Effects& out);

    // --- what the screens read ------------------------------------------------------------
    bool locked() const;
    bool sliding() const;
    // The screen in view (the one arriving while a slide runs).
    Screen screen() const { return screen_; }
    bool hasScreen() const { return hasScreen_; }
    bool grid() const { return grid_; }
    PanelState panel(Panel q) const { return panels_[size_t(q)]; }
    const std::vector<Pending>& pending() const { return pending_; }

private:
    bool inView(Screen s) const { return hasScreen_ && screen_ == s && !sliding(); }
    void nextUnwon(const Progress& p, int32_t& d, int32_t& n) const;
    void sync(Progress& p) const { p.isLock = locked(); }
    void sound(Effects& out) const;
    void slide(Screen from, Screen to, Place fromPlace, double now, Then then, Effects& out);
    void animatePanel(Panel q, bool opening, Screen owner, float seconds, double now, Then then, Effects& out);
    void openPanel(Panel q, Screen owner, float seconds, double now, Effects& out);
    void closePanel(Panel q, Screen owner, float seconds, double now, Then then, Effects& out);
    void cancel(Screen owner);
    void schedule(Pending step);
    void run(Progress& p, const StoredInt& stored, const Pending& step, double now, Effects& out);
    bool waiting(Step s) const;
    void startLevel(Progress& p, Screen from, Place fromPlace, double now, Effects& out);
    void gameWin(Progress& p, const StoredInt& stored, double now, Effects& out);
    void recordCompletion(Progress& p, Effects& out) const;
    void recordContinue(Progress& p, Effects& out) const;
    void recordStar(Progress& p, bool filled, Effects& out) const;
    void shopOpens(Screen s, Effects& out);
    void progression(const Progress& p, Effects& out) const;
    void showWinPanel(Progress& p, double now, Effects& out);
    void leaveGame(Progress& p, double now, Effects& out);
    void recordEndless(Progress& p, Effects& out) const;
    void recordDaily(Progress& p, Effects& out) const;

    std::array<bool, kScreens> present_{};
    std::array<PanelState, kPanels> panels_{};
    std::vector<Pending> pending_;
    Screen screen_ = Screen::MainMenu;
    bool hasScreen_ = false;
    bool grid_ = false;
    Screen shopOn_ = Screen::Game;
};

}  // namespace session
