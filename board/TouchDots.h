#pragma once
// The input component of one board cell. Its pointer hooks turn presses and
// movement over the cells into paths (GameData::paths, ColorData,
// linkedLines); it also draws them (fills, link segments, the pair-linked
// pulse) and detects the win.
#include "engine/Engine.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TouchDots : public engine::Behaviour<TouchDots> {
public:
    int32_t tx = 0;   // column, 0 = leftmost
    int32_t ty = 0;   // row, 0 = bottom
    int32_t id = -1;  // tx + ty * bsize, set at started
    // Tint the cell's own sprite with the stroke colour (off in play).
    bool colorPath = false;

    // A cell-add sound may play now (cleared for 0.2 s after one played).
    static bool canPlatDotSfx;

    void started() override;
    void pressed() override;
    void hovered() override;
    void released() override;
    void destroyed() override;
    bool receive(std::string_view method) override;

    // Path drawing.
    void clearOldPath(int32_t tcolorid);
    void addColor();
    void addPath(int32_t colorId, int32_t placeId);
    void removePath(int32_t colorId, int32_t index, int32_t id);
    engine::Routine sfxGap();

    // Rendering.
    void fillBackground(const std::vector<int32_t>& pathList, int32_t colorId);
    void unfillBackground(int32_t id);

    // Win.
    void checkWin();
    void playWinConfettiPS();

    // The cell object of the current board whose TouchDots has this id, or
    // nullptr. Cells are kept in cell-index order, so this is one look.
    static engine::Object* cellById(int32_t id);

private:
    void showLinkSegment(int32_t colorId);
    void hideLinkSegments(int32_t cell);
    void pairLinkedEffect(int32_t colorId);
    bool isNeighbourOfHead() const;
};
