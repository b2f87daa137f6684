#include "MenuFixture.h"

#include "engine/backend/headless/Headless.h"

// The splash leads to one main menu (the sound pool's load of the same scene
// is dropped), which loads the level menu, which loads the game screen; the
// three wait side by side.
TEST_F(MenuTest, StartUpLoadsEachScreenOnceSideBySide) {
    int menus = 0, levels = 0, games = 0, splashes = 0;
    for (auto& s : e.scenes()) {
        menus += s->name() == "mainMenu" || s->name() == "MainMenu";
        levels += s->name() == "LevelMenu";
        games += s->name() == "Game";
        splashes += s->name() == "Splash";
    }
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(games, 1);
    EXPECT_EQ(splashes, 0);
    EXPECT_EQ(e.cameras.size(), 1u);
    EXPECT_NE(e.find("MusicManager"), nullptr);
    EXPECT_FLOAT_EQ(panel().moveX, 1080);
    EXPECT_FLOAT_EQ(obj("all_mainMenu").localPosition.x, 0);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, 1080);
    EXPECT_FLOAT_EQ(obj("all_game").localPosition.x, 1080);
    EXPECT_FALSE(active("mainContainer"));
    EXPECT_FALSE(active("configPopup"));
    EXPECT_FALSE(active("panelShop"));
    // The buttons have popped in; the music toggle shows the stored setting.
    EXPECT_FLOAT_EQ(obj("btnShop").localScale.x, 1);
    EXPECT_TRUE(panel().toggleMusic->isOn);
    EXPECT_EQ(obj("btnStart").child("Label")->get<engine::Text>()->text, "Play");
    EXPECT_EQ(hp.prefs->getString("PlayerLanguage", ""), "english");
    EXPECT_EQ(GameManager::getInstance().musicName, "bgmusic");
}

TEST_F(MenuTest, ThePulsingPlayLabelGrowsByFivePercentAndBack) {
    engine::Object& label = *obj("btnStart").child("Label");
    // Started at scale 1 and pulsing since: one pulse every 1.5 s.
    float lo = 10, hi = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        lo = std::min(lo, label.localScale.x);
        hi = std::max(hi, label.localScale.x);
    }
    EXPECT_NEAR(lo, 1.0f, 0.002f);
    EXPECT_NEAR(hi, 1.05f, 0.002f);
    EXPECT_EQ(e.tweens().runningOn(label), 1u);
}

TEST(SceneLoads, ASceneLoadedOrWaitingToLoadIsLoadedOnce) {
    engine::headless::HeadlessPlatform hp(BRELLOWS_TEST_DIR "/fixtures/board");
    engine::Engine e(hp.platform());
    int built = 0, others = 0;
    e.registerScene("Menu", [&](engine::Engine&) { ++built; });
    e.registerScene("Other", [&](engine::Engine&) { ++others; });
    auto op = e.loadSceneAsync("MENU");
    e.loadScene("Menu");                    // waiting to load: dropped
    EXPECT_TRUE(e.loadSceneAsync("menu") == op);  // the waiting request serves
    e.frame(1 / 60.0f);
    e.frame(1 / 60.0f);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(built, 1);
    e.loadScene("menu", engine::LoadMode::Additive);  // loaded: dropped, either way
    e.loadScene("Menu");
    EXPECT_EQ(built, 1);
    e.loadScene("Other");  // once another scene has replaced it, it loads again
    e.loadScene("Menu");
    EXPECT_EQ(others, 1);
    EXPECT_EQ(built, 2);
}
