// The game screen through rotations and window resizes: everything re-fits at
// once and a stroke in progress goes on.
#include "ScreenFixture.h"
#include "board/Brellow.h"

using engine::Object;
using engine::SpriteRenderer;
using engine::Vec2;

namespace {

// World bounds of an object's sprite.
std::array<Vec2, 2> boundsOf(const Object& o) { return o.require<SpriteRenderer>().bounds(); }

}  // namespace

TEST_F(ScreenTest, EveryResizeReFitsTheScreenAndAStrokeInProgressGoesOn) {
    // The first pair's stored path, drawn a cell at a time across the resizes.
    const brellows::levels::Path path = gd().level.paths.at(0);
    ASSERT_GE(path.size(), 5u);
    auto cellAt = [&](size_t k) -> Object& {
        return e.require("BG_" + std::to_string(path[k].x) + "_" + std::to_string(path[k].y));
    };
    auto touch = [&](size_t k) { return e.mainCamera()->worldToScreen(cellAt(k).position()).xy(); };
    e.pointerDown(touch(0));
    frames(1);
    ASSERT_TRUE(gd().isHolding);

    struct Size {
        const char* what;
        Vec2 screen, view;
    } sizes[] = {
        {"landscape phone", {1080, 1920}, {4263, 1920}},
        {"portrait again", {1080, 2398}, {1080, 2398}},
        {"taller", {1080, 2700}, {1080, 2700}},
        {"shorter window", {1080, 1920}, {1500, 1920}},
    };
    size_t next = 1;
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.what);
        e.setScreenSize(s.screen, s.view);
        const float W = s.screen.x, H = s.screen.y;
        EXPECT_FLOAT_EQ(e.mainCamera()->unitsPerScreenUnit(), 1);
        // The board with its frame: on the screen, centred across it, between the bars.
        auto frame = boundsOf(e.require("Frame"));
        EXPECT_NEAR(frame[0].x + frame[1].x, 0, 0.01);
        EXPECT_GE(frame[0].x, -W / 2);
        EXPECT_LE(frame[1].x, W / 2);
        auto top = boundsOf(e.require("btnGameBack")), bottom = boundsOf(e.require("btnRetry"));
        EXPECT_LT(frame[1].y, top[0].y);
        EXPECT_GT(frame[0].y, bottom[1].y);
        EXPECT_LE(top[1].y, H / 2);
        EXPECT_GE(bottom[0].y, -H / 2);
        EXPECT_NEAR(boundsOf(e.require("btnTip"))[1].x + top[0].x, 0, 0.01);  // the bars' ends mirror
        // The background covers the whole window; the screen rectangle is the screen.
        auto bg = boundsOf(e.require("Background"));
        EXPECT_LE(bg[0].x, -s.view.x / 2);
        EXPECT_GE(bg[1].x, s.view.x / 2);
        EXPECT_LE(bg[0].y, -s.view.y / 2);
        EXPECT_EQ(e.require("GameScreen").require<engine::Rect>().size, s.screen);
        // The closed hint panel waits beyond the right edge of the window, its veil covers it all.
        TipPanel& tp = tipPanel();
        EXPECT_GE(tp.bg->position().x - 450, s.view.x / 2);
        Object* veil = tp.object().child("overlay");
        ASSERT_NE(veil, nullptr);
        EXPECT_GE(veil->require<SpriteRenderer>().size.x, s.view.x);

        // Frames pass before the pointer is reported again: it stays on its
        // cell, then the stroke takes its next cell where the cell now is.
        frames(2);
        EXPECT_EQ(e.hoveredObject(), &cellAt(next - 1));
        EXPECT_EQ(gd().paths.at(1).size(), next) << "cells in the stroke";
        e.pointerMove(touch(next));
        frames(1);
        EXPECT_TRUE(gd().isHolding);
        EXPECT_EQ(gd().paths.at(1).size(), next + 1) << "cells in the stroke";
        ++next;
    }
    while (next < path.size()) {
        e.pointerMove(touch(next++));
        frames(1);
    }
    e.pointerUp(touch(path.size() - 1));
    frames(1);
    EXPECT_EQ(gd().linkedLines.at(1), 1);
    EXPECT_EQ(gd().bgList.size(), 25u);  // the same board, not built again
}

TEST_F(ScreenTest, TheBoardShrinksOnlyWhenItsRoomIsSmallerThanItself) {
    Brellow& b = e.require("GameElementsContainer").require<Brellow>();
    b.fit({10, 20}, {2000, 2000});
    EXPECT_FLOAT_EQ(b.object().localScale.x, 1);
    EXPECT_EQ(b.object().localPosition.xy(), (Vec2{10, 20}));
    b.fit({0, 0}, {1000, 500});  // the frame is 1000 units square
    EXPECT_FLOAT_EQ(b.object().localScale.x, 0.5f);
    EXPECT_FLOAT_EQ(b.object().localScale.y, 0.5f);
    auto frame = boundsOf(e.require("Frame"));
    EXPECT_NEAR(frame[1].y - frame[0].y, 500, 0.01);
}
