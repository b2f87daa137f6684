#pragma once
// The one record of game state shared by every screen: the current level's
// board, the stroke in progress, the palette, progress and settings loaded
// from the preference store, and the input lock. Other components read and
// write the fields directly. There is one per engine: it is made on the
// first getInstance under an engine and dies with that engine.
#include "board/PathHistory.h"
#include "engine/Json.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "levels/Level.h"
#include "session/Session.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Context;
}

class GameData {
    // Per-engine values of the two fields that the code reaches as statics.
    int32_t bsize_ = 6;
    int32_t difficulty_ = 0;

public:
    // A field of the current engine's GameData, reached like a static int:
    // `GameData::bsize = r;`, `int32_t n = GameData::bsize;`.
    class Field {
    public:
        explicit constexpr Field(int32_t GameData::*member) : member_(member) {}
        Field(const Field&) = delete;
        operator int32_t() const { return getInstance().*member_; }  // NOLINT(google-explicit-constructor)
        Field& operator=(int32_t value) {
            getInstance().*member_ = value;
            return *this;
        }
        Field& operator=(const Field& other) { return *this = int32_t(other); }
        // Lets JSON writers take the value as they take an int.
        template <class J>
        friend void to_json(J& j, const Field& f) {
            j = int32_t(f);
        }

    private:
        int32_t GameData::*member_;
    };

    // Colour ids run 1..kMaxPairs; id 0 is "no colour".
    static constexpr int32_t kMaxPairs = brellows::levels::kMaxPairs;
    static constexpr int32_t kColorCount = kMaxPairs + 1;
    // Largest board side a level may declare.
    static constexpr int32_t kMaxBoardSize = brellows::levels::kMaxSize;
    static constexpr int32_t kDifficultyCount = brellows::levels::kDifficulties;

    // --- statics -----------------------------------------------------------
    // Side length of the current board; set from the level's "r" on every load.
    static inline Field bsize{&GameData::bsize_};
    // Current difficulty 0..4 (easy, medium, advanced, hard, expert).
    static inline Field difficulty{&GameData::difficulty_};
    // The current engine's difficulty field itself, for views of the state.
    static int32_t& difficultyRef() { return getInstance().difficulty_; }
    // Later asset bundles (the browser's) are still on their way: a level
    // whose file has not arrived waits for it instead of failing.
    static inline bool lateAssetsComing = false;
    // Levels per difficulty; never changed.
    static constexpr std::array<int32_t, kDifficultyCount> totalLevel = brellows::levels::kLevelsPerDifficulty;

    // --- board / stroke / progress ----------------------------------------
    std::vector<engine::Ref> bgList;            // cell objects in cell-index order
    bool isHolding = false;                     // a stroke is in progress
    int32_t pickColor = -1;                     // colour of the stroke; 0 once it linked
    engine::Json dotPoses;                      // the level's "l"
    std::vector<int32_t> ColorData;             // per cell: colour whose path holds it
    std::vector<int32_t> DotColorData;          // per cell: colour of its dot, 0 = none
    std::vector<engine::Color> colors;          // palette, index = colour id (built by init)
    int32_t lasttx = -1;                        // head of the stroke, column
    int32_t lastty = -1;                        // head of the stroke, row
    std::vector<std::vector<int32_t>> paths;    // per colour: cell indices of its path
    std::vector<int32_t> linkedLines;           // per colour: 1 while linked; size pairs + 2
    int32_t winLinkCount = 0;                   // number of pairs
    int32_t levelPassed = 0;                    // level after the last one won this run
    std::vector<int32_t> levelPass;             // per difficulty: highest won + 1
    int32_t cLevel = 0;                         // 0-based level of the current difficulty
    int32_t isSoundOn = 0;
    int32_t isSfxOn = 0;
    int32_t tipRemain = 0;                      // hints left
    std::vector<std::vector<int32_t>> levelStates;  // [d][n] = 1 when completed
    std::vector<std::vector<int32_t>> levelStars;   // [d][n] = 1 when won perfectly
    bool winPerfect = false;                        // the last win was perfect
    int32_t tipUsed = 0;                        // hints used on the current level
    bool isWin = false;
    // Moves on the board: strokes that changed it, a stroke that goes on from
    // where the same colour's last one ended counting with it. Undo and redo
    // follow it; a new board and a hint start it at 0.
    int32_t moves = 0;
    // The strokes of the board since it was built or hinted.
    PathHistory history;
    bool isLock = false;                        // the session's input lock, mirrored (state/Flow.h)
    bool isTesting = false;                     // set by the editor's test view
    engine::Json testData;                      // level text last exported by the editor
    engine::Json levelData;                     // the parsed current level
    // The current level as the game reads it: bsize and each pair's path, its
    // dots at the two ends; every cell on the board.
    brellows::levels::Level level;
    // Endless and daily: the sized level in play (when `sized.mode` is not
    // Levels, init loads it instead of (difficulty, cLevel)), the counts, the
    // days won and the streak, as stored.
    session::Sized sized;

    // The instance of the current engine, made with initial values on first
    // use. Throws engine::Missing when there is no engine.
    static GameData& getInstance();

    // New board: clears the win, reloads hints (a negative count reads as 0)
    // and per-level progress. The input lock is the session's.
    void resetData();
    // Loads level (difficulty, cLevel), or testData while isTesting, and
    // builds the board arrays. Throws engine::Missing / engine::BadData on a
    // missing or bad level; fields set by earlier steps keep their new values.
    void init();
    // The stored part of `sized` read again (the level in play is kept), the
    // base seed made and stored on the first run, and today's local date.
    void loadSized();
    // The local date now, yyyymmdd.
    static int32_t localDate();
    // Cells that paths cover, dots at their ends included, in whole percent
    // of the board's cells (0 without a board).
    int32_t filledPercent() const;
    // Keeps the history of the level in play under PrefKeys::history (none
    // on a won board, in the editor's test view or with nothing to keep).
    void storeHistory() const;
    // The stored history when it is of the level in play and its hints; a
    // damaged one is dropped with a log line. Empty when there is none.
    PathHistory storedHistory() const;

    // Destroys every child of "GameElementsContainer"/"Container" (the board's
    // cells, links and dots). Throws engine::Missing when either is absent.
    void clearData();

    // 1 when the device language is Spanish, else 0.
    static int32_t GetSystemLanguage();
    // 1 for exactly "spanish", 0 for anything else (absent = "").
    static int32_t GetPlayerLanguage(std::string_view playerLanguage);

    // The palette: [0] transparent black, [1..22] the colour ids (alpha 255).
    static const std::array<engine::Color, kColorCount>& palette();

private:
    friend class engine::Context;
    GameData() = default;
};
