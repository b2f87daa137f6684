#pragma once
// The board builder on "GameElementsContainer": turns the current level into
// cell objects (with a collider and a TouchDots each), four link segments per
// cell and a dot on both end cells of every pair. The object's own sprite is
// the board frame; the grid fills its width. With the colour-blind aid on
// (PrefKeys::colorBlindAid) each dot shows its colour's mark in place of the
// decoration, and paths a mark every few cells.
#include "engine/Engine.h"

#include <memory>
#include <string>
#include <vector>

class BoardParts;

class Brellow : public engine::Behaviour<Brellow> {
public:
    engine::Ref container;        // "Container", parent of every board object
    engine::Ref bgCellTemplate;   // cell: sprite + four children, among them "Fill"
    engine::Ref cubeTemplate;     // dot: sprite; children "Burst", "Decoration", "DecorationShadow"
    engine::Ref linkTemplate;     // link segment: sprite from the centre to the right neighbour
    engine::Ref tutorialText;     // tutorial message with a text label
    // The colour-blind aid's mark pictures, by look::Shape.
    std::vector<engine::SpritePtr> markSprites;

    // Builds the board of (GameData::difficulty, cLevel). The dots pop in pair
    // by pair, within kRevealTime in all; building the level built last again
    // (a retry) shows them at once.
    void init();
    static constexpr float kRevealTime = 1.2f;
    // Delay of pair k's pop-in on a board of `pairs` pairs, first showing.
    static float popDelay(int k, int pairs);
    // Shrinks every board object away (the next init destroys them).
    void clear();
    // Places the board with its frame at `centre` (in the parent's space),
    // scaled down only when it would not fit `room`. The board is not built
    // again: a stroke in progress goes on.
    void fit(engine::Vec2 centre, engine::Vec2 room);
    // Shows the tutorial line on the very first level only.
    void toggleTutorial();
    // Turns the colour-blind aid's marks on or off on the board built, at
    // once: the dots' and those along the paths drawn.
    void showMarks(bool on);
    // Late assets arrived: dots built without their decoration (its picture
    // had not arrived) get it, and the stroke sounds are made ready.
    void assetsArrived();
    // Decoration folder of the current difficulty.
    std::string getDecorationPath() const;
    // The objects of the board last built, per cell (shared with its cells).
    const std::shared_ptr<BoardParts>& parts() const { return parts_; }

    void remap(const engine::CloneMap& m) override;

private:
    std::shared_ptr<BoardParts> parts_;
    int builtDifficulty_ = -1, builtLevel_ = -1;  // the board last built
    uint64_t builtSeed_ = 0;
};
