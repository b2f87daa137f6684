// Undo and redo on the game screen: the buttons and Ctrl+Z, the moves and
// the part filled in the top bar, and the history kept for the level in play
// over a restart.
#include "ScreenFixture.h"

#include <memory>
#include <utility>

using engine::Key;
using engine::Object;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The game screen on level (0, 0) of the board fixtures: colour 1 on row 0,
// 2 on row 2, 3 from (0, 4) to (2, 4).
struct Game {
    engine::Engine e;
    explicit Game(engine::headless::HeadlessPlatform& hp) : e(hp.platform()) {
        startAt(e, "Game", 3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    GameData& gd() { return GameData::getInstance(); }
    engine::Vec2 at(int x, int y) {
        Object& c = e.require("BG_" + std::to_string(x) + "_" + std::to_string(y));
        return e.mainCamera()->worldToScreen(c.position()).xy();
    }
    void stroke(std::initializer_list<std::pair<int, int>> cells) {
        bool first = true;
        for (auto [x, y] : cells) {
            if (first) e.pointerDown(at(x, y));
            else e.pointerMove(at(x, y));
            first = false;
            frames(1);
        }
        e.pointerUp(e.pointer().screen);
        frames(1);
    }
    // Whether the game took the key.
    bool key(Key k) {
        bool taken = false;
        e.keyDown(k, [&](bool t) { taken = t; });
        frames(1);
        return taken;
    }
    std::string text(const char* name) { return e.require(name).findInChildren<engine::Text>()->text; }
    // Open: interactable with its icon at full strength; greyed: neither.
    std::string state(const char* name) {
        Object& b = e.require(name);
        bool open = b.require<engine::Button>().interactable;
        float alpha = b.child("Icon")->require<engine::SpriteRenderer>().color.a;
        if (open != (alpha == 1.0f)) return "mixed";
        return open ? "open" : "greyed";
    }
    std::string buttons() { return state("btnUndo") + " " + state("btnRedo"); }
    float fillScale(int x, int y) {
        return e.require("BG_" + std::to_string(x) + "_" + std::to_string(y)).child("Fill")->localScale.x;
    }
};

struct HistoryTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    std::unique_ptr<Game> game = std::make_unique<Game>(hp);
    Game& g() { return *game; }
    // The game closed and started again on the same preference store.
    void restart() {
        game.reset();
        game = std::make_unique<Game>(hp);
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST_F(HistoryTest, ButtonsGreyWithNothingToUndoOrRedoAndCtrlZGoesWithThem) {
    EXPECT_EQ(g().buttons(), "greyed greyed");
    EXPECT_EQ(g().text("lb_moves"), "Moves 0 / 3");
    EXPECT_EQ(g().text("lb_filled"), "filled 0 %");
    EXPECT_FALSE(g().key(Key::Undo));

    g().stroke({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(g().buttons(), "open greyed");
    EXPECT_EQ(g().text("lb_moves"), "Moves 1 / 3");
    EXPECT_EQ(g().text("lb_filled"), "filled 12 %");
    // Going on from where the path ended is the same move.
    g().stroke({{2, 0}, {3, 0}});
    EXPECT_EQ(g().text("lb_moves"), "Moves 1 / 3");
    EXPECT_EQ(g().text("lb_filled"), "filled 16 %");

    EXPECT_TRUE(g().key(Key::Undo));
    EXPECT_EQ(g().gd().paths[1], (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(g().buttons(), "open open");
    g().e.require("btnUndo").require<engine::Button>().click();
    g().frames(20);
    EXPECT_TRUE(g().gd().paths[1].empty());
    EXPECT_EQ(g().gd().ColorData, std::vector<int32_t>(25, 0));
    EXPECT_EQ(g().fillScale(1, 0), 0.0f);  // the fills shrank away
    EXPECT_EQ(g().buttons(), "greyed open");
    EXPECT_EQ(g().text("lb_moves"), "Moves 0 / 3");

    EXPECT_TRUE(g().key(Key::Redo));
    g().frames(20);
    EXPECT_EQ(g().gd().paths[1], (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(g().fillScale(1, 0), 1.4f);  // and grew back
    EXPECT_EQ(g().text("lb_moves"), "Moves 1 / 3");

    // A new stroke drops what could be done again.
    g().stroke({{0, 2}, {1, 2}});
    EXPECT_EQ(g().buttons(), "open greyed");
    EXPECT_FALSE(g().key(Key::Redo));
    EXPECT_EQ(g().text("lb_moves"), "Moves 2 / 3");

    // The rest of the board; a won board is final.
    g().stroke({{2, 0}, {3, 0}, {4, 0}});
    g().stroke({{1, 2}, {2, 2}, {3, 2}, {4, 2}});
    g().stroke({{0, 4}, {1, 4}, {2, 4}});
    ASSERT_TRUE(g().gd().isWin);
    EXPECT_EQ(g().buttons(), "greyed greyed");
    EXPECT_FALSE(g().key(Key::Undo));
    EXPECT_EQ(g().text("lb_moves"), "Moves 5 / 3");  // colour 1 went on after a stroke of colour 2
    EXPECT_EQ(g().text("lb_filled"), "filled 52 %");
    EXPECT_EQ(hp.prefs->getString("history", "?"), "");  // nothing to go on with
}

TEST_F(HistoryTest, TheLevelInPlayGoesOnAfterARestartUntilARetry) {
    g().stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    g().stroke({{0, 2}, {1, 2}, {2, 2}});
    EXPECT_TRUE(g().key(Key::Undo));

    restart();
    g().frames(20);
    EXPECT_EQ(g().gd().paths[1], (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(g().gd().linkedLines[1], 1);
    EXPECT_TRUE(g().gd().paths[2].empty());
    EXPECT_FLOAT_EQ(g().fillScale(2, 0), 1.4f);
    EXPECT_EQ(g().text("lb_moves"), "Moves 1 / 3");
    EXPECT_EQ(g().buttons(), "open open");
    EXPECT_TRUE(g().key(Key::Redo));
    EXPECT_EQ(g().gd().paths[2], (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(g().text("lb_moves"), "Moves 2 / 3");

    // A retry starts the level with no strokes, and so does the next start.
    g().e.require("GameScreen").require<MainScript>().OnRetryClick();
    g().frames(2);
    EXPECT_TRUE(g().gd().paths[1].empty());
    EXPECT_EQ(g().buttons(), "greyed greyed");
    EXPECT_EQ(g().text("lb_moves"), "Moves 0 / 3");
    restart();
    EXPECT_TRUE(g().gd().paths[1].empty());
    EXPECT_EQ(g().buttons(), "greyed greyed");
}

TEST_F(HistoryTest, AStoredHistoryOfAnotherLevelIsLeftAndADamagedOneDropped) {
    g().stroke({{0, 0}, {1, 0}});
    const std::string kept = hp.prefs->getString("history", "");
    EXPECT_EQ(kept, "0 0 0 h1 1 1+ b// b0,1//");

    // Another level in play: its own, empty history.
    Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects& out) { s.jump(p, 0, 1, out); });
    g().frames(1);
    EXPECT_EQ(g().text("lb_moves"), "Moves 0 / 2");
    EXPECT_EQ(g().buttons(), "greyed greyed");

    for (const char* damaged : {"0 0 0 h1 5 1+ b// b0,1//", "0 0 0 h1 1 1+ b// b1,0//", "0 0 0 garbage"}) {
        SCOPED_TRACE(damaged);
        hp.log.lines.clear();
        hp.prefs->setString("history", damaged);
        restart();
        EXPECT_TRUE(logged("stored history dropped")) << ::testing::PrintToString(hp.log.lines);
        EXPECT_EQ(hp.prefs->getString("history", "?"), "");
        EXPECT_TRUE(g().gd().paths[1].empty());
        EXPECT_EQ(g().buttons(), "greyed greyed");
    }
}
