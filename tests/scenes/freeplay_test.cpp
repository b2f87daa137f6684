// The game without menus: the start scene leads to the board, which plays
// the levels in order and records each win.
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"
#include "services/Localization.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

namespace {

// Runs the real scenes on a headless platform and plays them by pointer input alone. Each test
// writes the stored progress first, then loads the first scene, because the starting level is
// chosen from those preferences. solve() reads the current level's solution from the shared
// GameData and cell() turns its grid positions into pointer positions.
struct FreePlayTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp;
    engine::Engine e{hp.platform()};

    FreePlayTest() {
        sceneSettings().startupLoads = true;
        registerScenes(e);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    engine::Vec2 cell(int x, int y) {
        engine::Object& o = e.require("BG_" + std::to_string(x) + "_" + std::to_string(y));
        // Pointer events take screen coordinates, so the cell's world position goes through the
        // main camera.
        return e.mainCamera()->worldToScreen(o.position()).xy();
    }
    // Draws every pair along the level's stored solution.
    void solve() {
        // Needs a built level whose pairs each hold at least one cell. A path of three cells gives
        // one press, two moves and a release on the third, with a frame run after each event.
        engine::Json pairs = GameData::getInstance().dotPoses;
        for (int k = 0; k < pairs.count(); ++k) {
            engine::Json v = pairs[k]["v"];
            e.pointerDown(cell(v[0]["x"].asInt(), v[0]["y"].asInt()));
            frames(1);
            for (int i = 1; i < v.count(); ++i) {
                e.pointerMove(cell(v[i]["x"].asInt(), v[i]["y"].asInt()));
                frames(1);
            }
            e.pointerUp(cell(v[v.count() - 1]["x"].asInt(), v[v.count() - 1]["y"].asInt()));
            frames(1);
        }
    }
};

}  // namespace

TEST_F(FreePlayTest, StartsOnTheContinueLevelAndMovesOnAfterAWin) {
    hp.prefs->setInt("difficultyPassed", 1);
    hp.prefs->setInt("levelPassed", 98);  // the last medium level
    e.loadScene(firstScene());
    frames(3);
    ASSERT_NE(e.find("GameElementsContainer"), nullptr);
    EXPECT_EQ(GameData::difficulty, 1);
    EXPECT_EQ(GameData::getInstance().cLevel, 98);
    EXPECT_NE(e.find("BG_0_0"), nullptr);
    EXPECT_NE(e.find("MusicManager"), nullptr);  // kept across the load

    solve();
    EXPECT_TRUE(GameData::getInstance().isWin);
    // 180 frames of 1/60 s make 3 s, in which the win is recorded and the next level starts
    // without further input.
    frames(60 * 3);
    EXPECT_EQ(hp.prefs->getInt("brellow_1_98", 0), 1);
    EXPECT_EQ(hp.prefs->getInt("levelPassed", 0), 99);
    EXPECT_EQ(hp.prefs->getInt("levelPassed1", 0), 99);
    EXPECT_EQ(hp.prefs->getInt("difficultyPassed", 0), 1);
    // After the last medium level comes the first advanced one.
    EXPECT_EQ(GameData::difficulty, 2);
    EXPECT_EQ(GameData::getInstance().cLevel, 0);
    EXPECT_FALSE(GameData::getInstance().isWin);
    bool won = false;
    for (auto& s : hp.audio.started) won = won || s.clip == "win";
    EXPECT_TRUE(won);
}

TEST_F(FreePlayTest, AfterTheLastLevelOfADifficultyTheNextOneStarts) {
    hp.prefs->setInt("difficultyPassed", 0);
    // The value is the index of the level to play next, so 100 lies past the last easy level and
    // play starts at difficulty 1, level 0.
    hp.prefs->setInt("levelPassed", 100);  // easy is complete
    e.loadScene(firstScene());
    frames(3);
    EXPECT_EQ(GameData::difficulty, 1);
    EXPECT_EQ(GameData::getInstance().cLevel, 0);
}
