// The hint panel: cumulative locked hints, the hint button at n − 1, the
// fully hinted board, the label, the rewarded video and the store button.
#include "ScreenFixture.h"

using engine::Object;

namespace {

struct HintTest : ScreenTest {
    HintTest() {
        hp.prefs->setInt("tipRemain", 10);
        build(0, 3);  // five pairs, colour c on row c − 1
    }
    std::vector<int> row(int y) {
        std::vector<int> v;
        for (int x = 1; x < 6; ++x) v.push_back(x + 6 * y);
        return v;
    }
    void openPanel() {
        e.require("btnTip").require<engine::Button>().click();
        wait(0.3f);
    }
    void tapYes() {
        e.require("btnYes").require<engine::Button>().click();
        wait(0.3f);
    }
};

}  // namespace

TEST_F(HintTest, EachHintResetsTheBoardAndDrawsOneMoreColourLocked) {
    // A path of the player's own, erased by the first hint.
    gd().paths[3] = {12, 13};
    gd().ColorData[12] = gd().ColorData[13] = 3;
    const int n = 5;
    for (int k = 1; k <= n - 1; ++k) {
        SCOPED_TRACE(k);
        openPanel();
        EXPECT_TRUE(gd().isLock);
        tapYes();
        EXPECT_FALSE(gd().isLock);
        EXPECT_FALSE(active("panelTip"));
        EXPECT_EQ(gd().tipUsed, k);
        EXPECT_EQ(pref("tipRemain"), 10 - k);
        for (int c = 1; c <= n; ++c) {
            EXPECT_EQ(gd().paths[size_t(c)], c <= k ? row(c - 1) : std::vector<int>{}) << c;
            EXPECT_EQ(gd().linkedLines[size_t(c)], c <= k ? 1 : 0);
        }
        // The dot a hinted path starts on stays out of it, its segment shows.
        EXPECT_EQ(gd().ColorData[6 * size_t(k - 1)], 0);
        EXPECT_EQ(e.require("Line_Right_0_" + std::to_string(k - 1)).require<engine::SpriteRenderer>().color,
                  gd().colors[size_t(k)]);
        EXPECT_FLOAT_EQ(e.require("BG_5_" + std::to_string(k - 1)).requireChild(0).localScale.x, 1.5f);
        // Off once the hints used reach n − 1.
        EXPECT_EQ(interactable("btnTip"), k < n - 1);
    }
    // A locked colour takes no stroke.
    Object& dot = e.require("BG_0_0");
    e.pointerDown(e.mainCamera()->worldToScreen(dot.position()).xy());
    frames(1);
    EXPECT_FALSE(gd().isHolding);
    e.pointerUp(e.pointer().screen);
    frames(1);
    EXPECT_FALSE(gd().isWin);
}

TEST_F(HintTest, AHintIsNoMoveAndStartsTheHistoryAgain) {
    auto touch = [&](int x, int y) {
        Object& c = e.require("BG_" + std::to_string(x) + "_" + std::to_string(y));
        return e.mainCamera()->worldToScreen(c.position()).xy();
    };
    auto stroke = [&](int y, int to) {
        e.pointerDown(touch(0, y));
        frames(1);
        for (int x = 1; x <= to; ++x) {
            e.pointerMove(touch(x, y));
            frames(1);
        }
        e.pointerUp(e.pointer().screen);
        frames(1);
    };
    stroke(2, 3);
    stroke(3, 2);
    EXPECT_EQ(gd().moves, 2);
    EXPECT_TRUE(main().undo());
    openPanel();
    tapYes();
    EXPECT_EQ(gd().moves, 0);
    EXPECT_FALSE(interactable("btnUndo"));
    EXPECT_FALSE(interactable("btnRedo"));
    EXPECT_FALSE(main().redo());
    EXPECT_EQ(hp.prefs->getString("history", "?"), "");
    // The strokes after it are undone back to the hinted board, not before it.
    stroke(1, 2);
    EXPECT_EQ(gd().moves, 1);
    EXPECT_TRUE(main().undo());
    EXPECT_EQ(gd().paths[1], row(0));
    EXPECT_TRUE(gd().paths[2].empty());
    EXPECT_FALSE(main().undo());
}

TEST_F(HintTest, AFullyHintedBoardIsWon) {
    hp.prefs->setInt("tipRemain", 1);
    build(0, 3);
    gd().tipUsed = 4;  // colours 1..4 hinted, the last hint left goes now
    tipPanel().showTip();
    EXPECT_TRUE(gd().isWin);
    EXPECT_TRUE(interactable("btnTip"));  // the last hint: refreshView turned it on
    wait(2.05f);
    EXPECT_TRUE(active("panelWin"));
    EXPECT_EQ(pref("brellow_0_3"), 1);
}

TEST_F(HintTest, WithNoHintLeftYesAsksForTheVideoWhoseRewardGivesThree) {
    hp.prefs->setInt("tipRemain", 0);
    build(0, 3);
    openPanel();
    wait(0.4f);  // the label refreshes every 21 frames
    EXPECT_EQ(e.require("lb_notip").require<engine::Text>().text, "buyTip");
    ads();
    tapYes();
    frames(3);
    auto got = ads();
    EXPECT_TRUE(has(got, "show rewarded"));
    EXPECT_TRUE(has(got, "reward 1"));
    EXPECT_EQ(gd().tipRemain, 3);
    EXPECT_EQ(pref("tipRemain"), 3);
    EXPECT_EQ(text("btnTip"), "3");
    EXPECT_EQ(gd().tipUsed, 0);  // the reward draws nothing
    openPanel();
    wait(0.4f);
    EXPECT_EQ(e.require("lb_notip").require<engine::Text>().text, "tipRemain 3");
}

TEST_F(HintTest, NoClosesAndTheStoreButtonOpensTheShopOnceThePanelHasSlidOut) {
    openPanel();
    e.require("btnNo").require<engine::Button>().click();
    wait(0.3f);
    EXPECT_FALSE(active("panelTip"));
    EXPECT_FALSE(gd().isLock);
    EXPECT_EQ(gd().tipUsed, 0);

    openPanel();
    e.require("btnStore").require<engine::Button>().click();
    EXPECT_TRUE(logged("open store"));
    frames(5);
    EXPECT_FALSE(active("panelShop"));
    wait(0.3f);
    EXPECT_TRUE(active("panelShop"));
    EXPECT_TRUE(gd().isLock);
    // While the shop is open the hint button does nothing.
    e.require("btnTip").require<engine::Button>().click();
    wait(0.3f);
    EXPECT_FALSE(active("panelTip"));
}
