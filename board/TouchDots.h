#pragma once
// The input component of one board cell. Its pointer hooks ask the path
// rules (board/PathRules.h) how a press or a move changes the paths
// (GameData::paths, ColorData, linkedLines) and play what changed: fills,
// link segments, the pair-linked pulse, sounds, haptics and the win. Each
// pointer sample is a step of the rules from the sample before
// (PathRules::sample), so a fast stroke fills the cells it passes over.
// Each stroke from press to release goes into the history of strokes.
#include "board/PathRules.h"
#include "engine/Engine.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class BoardParts;
struct CellParts;
class GameData;

class TouchDots : public engine::Behaviour<TouchDots> {
public:
    int32_t tx = 0;   // column, 0 = leftmost
    int32_t ty = 0;   // row, 0 = bottom
    int32_t id = -1;  // tx + ty * bsize, set at started
    // Tint the cell's own sprite with the stroke colour (off in play).
    bool colorPath = false;
    // The objects of this cell's board, set by the builder.
    std::shared_ptr<BoardParts> board;

    // A cell-add sound may play now (cleared for 0.2 s after one played).
    // The current run's flag (each engine starts with it set).
    struct SoundGapFlag {
        operator bool() const;  // NOLINT(google-explicit-constructor)
        SoundGapFlag& operator=(bool canPlay);
    };
    static inline SoundGapFlag canPlatDotSfx;
    // Makes the sounds a stroke plays ready (read, and decoded in the
    // browser) before the first stroke, which then plays them at once.
    static void prepareSounds();

    void started() override;
    void pressed() override;
    void hovered() override;
    void dragged() override;
    void released() override;
    void destroyed() override;
    // "playWinConfettiPS", the delayed call after a win.
    bool receive(std::string_view method) override;

    // Path drawing: the rule of that name, played.
    void clearOldPath(int32_t tcolorid);
    void addColor();
    void addPath(int32_t colorId, int32_t placeId);
    void removePath(int32_t colorId, int32_t index, int32_t id);
    engine::Routine sfxGap();

    // Rendering.
    void fillBackground(const std::vector<int32_t>& pathList, int32_t colorId);
    void unfillBackground(int32_t id);

    // The stroke history (GameData::history): the last stroke taken back or
    // the next one done again, played; false when there is none. showHistory
    // puts the board the history stands on, played.
    bool undoStroke();
    bool redoStroke();
    void showHistory();

    // Win.
    void checkWin();
    void playWinConfettiPS();

    // The path rules' view of the game state.
    static PathState pathState(GameData& g);

private:
    // One stroke back (false) or forward (true) along the history.
    bool stepHistory(bool forward);
    PathCell here() const { return {tx, ty, id}; }
    // The pointer in board units; inThisCell keeps it within this cell.
    BoardPoint pointerOnBoard(bool inThisCell) const;
    void keepSample(BoardPoint at);
    // Runs a rule into the board's effect list and plays what it changed.
    template <class Rule>
    void run(Rule&& rule);
    void play(const PathEffects& effects);

    CellParts* parts(int32_t cell) const;
    void fillCell(int32_t cell, int32_t colorId);
    void shrinkFill(int32_t cell);
    void showLinkSegment(int32_t cell, int32_t direction, int32_t colorId);
    void hideLinkSegments(int32_t cell, const engine::Color& clear);
    void clearCellSprite(int32_t cell);
    void pulseDot(int32_t cell);
    void tintStrokeCell(int32_t cell, int32_t colorId);
    void playAddSound();
    void announceWin();
};
