/*
 * Lays the grid's active buttons out in pages and slides the whole grid sideways to show one of
 * them. Each frame first compares the number of active buttons with the number last placed and
 * lays them out again when it differs, then follows the pointer. A swipe drags the grid directly,
 * and its release hands over to goTo, which clamps the page, tweens the grid there and passes page
 * and dots to the level menu.
 */
#include "menus/LevelPager.h"

#include "menus/LevelMenu.h"
#include "state/GameData.h"

#include <algorithm>
#include <cmath>

using engine::Object;

namespace {

size_t activeChildren(const Object& o) {
    size_t n = 0;
    for (size_t i = 0; i < o.childCount(); ++i) n += o.childAt(i)->activeSelf();
    return n;
}

}  // namespace

void LevelPager::shown() {
    page_ = 0;
    arranged_ = SIZE_MAX;
    engine().tweens().kill(object());
    // Already at page 0, so the tween that arrange starts through goTo has no distance to cover.
    object().localPosition.x = 0;
    arrange();
}

void LevelPager::arrange() {
    Object& grid = object();
    const int perPage = std::max(1, columns * rows);
    int k = 0;
    for (size_t i = 0; i < grid.childCount(); ++i) {
        Object& b = *grid.childAt(i);
        if (!b.activeSelf()) continue;  // the template
        // With 5 × 5 buttons, k = 31 gives page 1 and r = 6: column 1, row 1, so x = 2160 - 196 =
        // 1964 and y = 196.
        const int p = k / perPage, r = k % perPage;
        const float col = float(r % columns) - float(columns - 1) / 2;
        const float row = float(rows - 1) / 2 - float(r / columns);
        b.localPosition = {float(p) * pageSpacing + col * pitch.x, row * pitch.y, 0};
        ++k;
    }
    arranged_ = activeChildren(grid);
    // Rounds up, so 26 buttons at 25 a page make 2 pages; an empty grid still counts as one.
    pageCount_ = std::max(1, (k + perPage - 1) / perPage);
    goTo(page_);
}

void LevelPager::goTo(int p) {
    page_ = std::clamp(p, 0, pageCount_ - 1);
    Object& grid = object();
    engine().tweens().kill(grid);
    engine().tweens().localMoveX(grid, -float(page_) * pageSpacing, kTurnTime);
    showDots();
}

void LevelPager::showDots() {
    LevelMenu* m = menu.get();
    if (!m) return;
    m->page = page_;
    m->pages = pageCount_ - 1;
    const size_t shown = std::min(size_t(pageCount_), m->pageDots.size());
    for (size_t i = 0; i < m->pageDots.size(); ++i) {
        Object* dot = m->pageDots[i].get();
        if (!dot) continue;
        dot->setActive(i < shown && shown > 1);
        // Centres the shown dots: three pages put them at -56, 0 and 56.
        dot->localPosition.x = (float(i) - float(shown - 1) / 2) * dotSpacing;
    }
    m->setpageDot();
}

engine::Vec2 LevelPager::pointerInParent() const {
    const engine::Vec2 s = engine().pointer().screen;
    engine::Vec3 world{s.x - engine().screenWidth() / 2, s.y - engine().screenHeight() / 2, 0};
    if (engine::Camera* cam = engine().mainCamera()) world = cam->screenToWorld({s.x, s.y, 0});
    const Object* parent = object().parent();
    return parent ? parent->worldMatrix().inverse().apply(world.xy()) : world.xy();
}

void LevelPager::frame() {
    Object& grid = object();
    if (activeChildren(grid) != arranged_) arrange();

    const engine::Pointer& ptr = engine().pointer();
    if (ptr.phase == engine::Pointer::Phase::Began && !GameData::getInstance().isLock) {
        const engine::Vec2 p = pointerInParent();
        tracking_ = std::fabs(p.x - areaCentre.x) <= areaHalf.x && std::fabs(p.y - areaCentre.y) <= areaHalf.y;
        swiping_ = false;
        startX_ = p.x;
        baseX_ = grid.localPosition.x;
    }
    if (!tracking_) return;
    const float dx = pointerInParent().x - startX_;
    if (ptr.down) {
        if (!swiping_ && std::fabs(dx) > kSlop) {
            swiping_ = true;
            // Stops a page turn still running, which would pull against the finger.
            engine().tweens().kill(grid);
            if (Object* pressed = engine().pressedObject())
                if (auto* b = pressed->get<engine::Button>(); b && b->interactable) {
                    b->interactable = false;
                    cancelled_ = pressed;
                }
        }
        if (swiping_) grid.localPosition.x = baseX_ + dx;
        return;
    }
    tracking_ = false;
    // Gives back the press taken at the start of the swipe; without this the button would stay
    // dead.
    if (Object* b = cancelled_.get()) b->require<engine::Button>().interactable = true;
    cancelled_ = {};
    if (!swiping_) return;
    swiping_ = false;
    // Dragging left (negative dx) leads to the next page; a shorter drag slides back to the
    // current one.
    goTo(dx < -kTurn ? page_ + 1 : dx > kTurn ? page_ - 1 : page_);
}
