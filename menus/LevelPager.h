#pragma once
// The level grid's pages: lays the active buttons of its object out in pages
// of columns × rows, side by side `pageSpacing` apart, shows one page at a
// time, turns pages on a horizontal swipe (a swipe cancels the press of the
// button it began on) or on a page dot, and keeps the level menu's page and
// dots current. A component on the grid container.
#include "engine/Engine.h"

#include <cstdint>

class LevelMenu;

class LevelPager : public engine::Behaviour<LevelPager> {
public:
    // --- set in the scene ----------------------------------------------------
    engine::ComponentRef<LevelMenu> menu;
    int columns = 5;
    int rows = 5;
    engine::Vec2 pitch{196, 196};  // from one button's centre to the next
    float pageSpacing = 2160;      // between page centres: other pages stay off screen during slides
    float dotSpacing = 56;
    // Where a swipe may begin, in the local units of the parent: centre and half size.
    engine::Vec2 areaCentre{0, 0};
    engine::Vec2 areaHalf{540, 600};

    static constexpr float kSlop = 24;        // a press moving this far sideways is a swipe
    static constexpr float kTurn = 120;       // a swipe this long turns the page
    static constexpr float kTurnTime = 0.3f;

    int page() const { return page_; }
    int pageCount() const { return pageCount_; }

    void shown() override;
    void frame() override;
    // Shows page p (clamped to the pages there are).
    void goTo(int p);
    // Places the buttons; the page count follows their number.
    void arrange();

private:
    void showDots();
    engine::Vec2 pointerInParent() const;
    int page_ = 0;
    int pageCount_ = 1;
    size_t arranged_ = SIZE_MAX;
    bool tracking_ = false, swiping_ = false;
    float startX_ = 0, baseX_ = 0;
    engine::Ref cancelled_;  // the button whose press a swipe took over
};
