// The game screen: the win sequence and its timings, the progress a win
// records, the rate prompt, the panel's buttons, retry and the way back.
#include "ScreenFixture.h"
#include "engine/Prefs.h"

#include <filesystem>
#include <unistd.h>

using engine::Object;

namespace {


}  // namespace

TEST_F(ScreenTest, StartsWithoutALevelMenuOnABuiltBoardWithItsTitle) {
    EXPECT_TRUE(Flow::get().isOpen(session::Door::Game));
    EXPECT_EQ(gd().bgList.size(), 25u);
    EXPECT_EQ(text("lb_level"), "easyLabel 1");
    EXPECT_EQ(text("btnTip"), "3");
    EXPECT_FLOAT_EQ(main().moveX, e.screenWidth());
    for (const char* closed : {"panelWin", "panelRateUs", "panelTip", "panelShop"}) EXPECT_FALSE(active(closed)) << closed;
}

TEST_F(ScreenTest, AWinCelebratesThenOpensThePanelWhoseContinueBuildsTheNextLevel) {
    ads();
    completeBoard();
    auto& left = e.require("LeftConfetti").child("Confetti")->require<engine::ParticleSystem>();
    wait(0.7f);
    EXPECT_EQ(left.playCount, 0);
    wait(0.1f);
    EXPECT_EQ(left.playCount, 1);  // 0.75 s
    wait(1.15f);
    EXPECT_FALSE(active("panelWin"));
    EXPECT_EQ(pref("brellow_0_0"), 1);  // kept at once, before the panel
    EXPECT_TRUE(hp.analytics.events.empty());
    wait(0.1f);  // 2 s: gameWin
    ASSERT_TRUE(active("panelWin"));
    EXPECT_TRUE(active("btnConti"));
    EXPECT_FALSE(active("btnBack"));
    ASSERT_EQ(hp.analytics.events.size(), 1u);
    EXPECT_EQ(hp.analytics.events[0].toJson(),
              R"({"type":"progression","status":"complete","names":["Difficulty 0","Level 1","Level completed"]})");
    EXPECT_FALSE(has(ads(), "show interstitial"));  // level 1 of a difficulty

    // The preference keys and their mirrors.
    EXPECT_EQ(pref("levelPassed"), 1);
    EXPECT_EQ(pref("difficultyPassed"), 0);
    EXPECT_EQ(pref("brellow_0_0"), 1);
    EXPECT_EQ(pref("levelPassed0"), 1);
    EXPECT_EQ(gd().levelPassed, 1);
    EXPECT_EQ(gd().levelPass.at(0), 1);
    EXPECT_EQ(gd().levelStates.at(0).at(0), 1);

    // Opens over 0.5 s; continue is refused until then.
    WinPanel& wp = winPanel();
    wp.OnContinueEventHandler();
    EXPECT_EQ(gd().cLevel, 0);
    wait(0.4f);
    EXPECT_FALSE(wp.isShowed);
    wait(0.15f);
    EXPECT_TRUE(wp.isShowed);
    e.pointerDown(e.mainCamera()->worldToScreen(e.require("btnConti").position()).xy());
    frames(1);
    e.pointerUp(e.pointer().screen);
    frames(1);
    EXPECT_EQ(gd().cLevel, 1);
    EXPECT_EQ(gd().bgList.size(), 25u);  // the old board until the panel has closed
    wait(0.35f);
    EXPECT_TRUE(active("panelWin"));
    wait(0.1f);  // 0.4 s
    EXPECT_FALSE(active("panelWin"));
    EXPECT_EQ(gd().bgList.size(), 9u);
    EXPECT_FALSE(gd().isWin);
    EXPECT_EQ(text("lb_level"), "easyLabel 2");
    EXPECT_TRUE(has(ads(), "show banner"));  // from the second level on
}

TEST_F(ScreenTest, AWinRecordsTheLevelAndRaisesTheFrontierOnlyAtIt) {
    struct Case {
        int d, n, frontier;
        int levelPassedD;  // "levelPassed<d>" afterwards
    };
    for (Case c : {Case{3, 12, 12, 13}, Case{3, 4, 13, 13}, Case{2, 7, 0, 8}}) {
        SCOPED_TRACE(c.n);
        const std::string frontierKey = "levelPassed" + std::to_string(c.d);
        hp.prefs->setInt(frontierKey, c.frontier);
        gd().levelPass.assign(5, 0);
        gd().levelPass[size_t(c.d)] = c.frontier;
        GameData::difficulty = c.d;
        gd().cLevel = c.n;
        win();
        EXPECT_EQ(pref("levelPassed"), c.n + 1);
        EXPECT_EQ(pref("difficultyPassed"), c.d);
        EXPECT_EQ(pref("brellow_" + std::to_string(c.d) + "_" + std::to_string(c.n)), 1);
        EXPECT_EQ(pref(frontierKey), c.levelPassedD);
        EXPECT_EQ(gd().levelPass[size_t(c.d)], c.levelPassedD);
        EXPECT_EQ(gd().levelStates[size_t(c.d)][size_t(c.n)], 1);
        EXPECT_EQ(gd().levelPassed, c.n + 1);
        closeWinPanel();
    }
}

TEST_F(ScreenTest, TheRatePromptComesEveryFifteenthLevelUntilAnswered) {
    struct Case {
        int n, rateUs;
        bool prompt, interstitial;
    };
    for (Case c : {Case{15, 0, true, false}, Case{30, 0, true, false}, Case{15, 1, false, true}, Case{0, 0, false, false},
                   Case{5, 0, false, true}, Case{4, 0, false, false}}) {
        SCOPED_TRACE(c.n);
        hp.prefs->setInt("rateUs", c.rateUs);
        gd().cLevel = c.n;
        ads();
        win();
        frames(2);
        EXPECT_EQ(active("panelRateUs"), c.prompt);
        EXPECT_EQ(active("panelWin"), !c.prompt);
        EXPECT_EQ(has(ads(), "show interstitial"), c.interstitial);
        EXPECT_EQ(pref("levelPassed"), c.n + 1);  // written even while the prompt is open
        if (c.prompt) {
            wait(0.6f);
            main().closeRateUsPanel("later");
            wait(1.5f);
        }
        closeWinPanel();
    }
}

TEST_F(ScreenTest, AnsweringThePromptStoresItAndThePanelFollowsOneAndAHalfSecondsLater) {
    struct Case {
        const char* button;
        int rateUs;
        size_t urls;
    };
    for (Case c : {Case{"btnNoRate", 1, 0}, Case{"btnRateLater", 0, 0}, Case{"btnRate", 1, 1}}) {
        SCOPED_TRACE(c.button);
        hp.prefs->setInt("rateUs", 0);
        hp.urls.opened.clear();
        gd().cLevel = 15;
        win();
        wait(0.6f);
        e.require(c.button).require<engine::Button>().click();
        EXPECT_EQ(pref("rateUs"), c.rateUs);
        ASSERT_EQ(hp.urls.opened.size(), c.urls);
        if (c.urls) {
            EXPECT_EQ(hp.urls.opened[0].rfind("https://", 0), 0u);
        }
        EXPECT_FALSE(active("panelWin"));
        wait(1.45f);
        EXPECT_FALSE(active("panelWin"));
        EXPECT_FALSE(active("panelRateUs"));
        wait(0.1f);
        EXPECT_TRUE(active("panelWin"));
        EXPECT_EQ(pref("brellow_0_15"), 1);
        closeWinPanel();
    }
}

// Next goes on, past the end of a difficulty to the next one's first level;
// after the last level of all only Back is offered.
TEST_F(ScreenTest, NextGoesOnToTheNextDifficultyAndBackEndsTheLast) {
    struct Case {
        int d, n;
        const char* next;  // the caption of Next
        int nextD, nextN;
    };
    for (Case c : {Case{1, 97, "btnNext", 1, 98}, Case{1, 98, "btnNextDifficulty btnadvanced", 2, 0}}) {
        SCOPED_TRACE(c.n);
        GameData::difficulty = c.d;
        gd().cLevel = c.n;
        win();
        EXPECT_FALSE(active("btnBack"));
        ASSERT_TRUE(active("btnConti"));
        EXPECT_EQ(text("btnConti"), c.next);
        wait(0.6f);
        gd().tipUsed = 2;
        winPanel().OnContinueEventHandler();
        EXPECT_EQ(GameData::difficulty, c.nextD);
        EXPECT_EQ(gd().cLevel, c.nextN);
        EXPECT_EQ(gd().tipUsed, 0);
        gd().isWin = false;
        wait(0.5f);
        EXPECT_FALSE(active("panelWin"));
    }
    // The last level of all: Back leads to the level menu; with none loaded,
    // its scene replaces the game.
    GameData::difficulty = 4;
    gd().cLevel = 49;
    win();
    EXPECT_TRUE(active("btnBack"));
    EXPECT_FALSE(active("btnConti"));
    EXPECT_EQ(text("completeTitle"), "levelComplete");  // not every level is won
    closeWinPanel();
    for (auto& row : gd().levelStates) row.assign(row.size(), 1);
    win();
    EXPECT_EQ(text("completeTitle"), "allComplete");
    wait(0.6f);
    winPanel().OnBackEventHandler();
    wait(0.5f);
    EXPECT_NE(e.find("all_level"), nullptr);
    EXPECT_EQ(GameData::difficulty, 4);
}

TEST_F(ScreenTest, RetryRebuildsTheLevelAndKeepsTheHintedColours) {
    build(0, 3);
    TipPanel& tp = tipPanel();
    for (int k = 0; k < 2; ++k) {
        tp.showTip();
        frames(1);
    }
    EXPECT_EQ(gd().tipUsed, 2);
    EXPECT_EQ(pref("tipRemain"), 1);
    const engine::Object* before = gd().bgList.front().get();
    main().OnRetryClick();
    EXPECT_NE(gd().bgList.front().get(), before);  // a new board
    // The hints paid for stay drawn and locked; nothing else is.
    EXPECT_EQ(gd().tipUsed, 2);
    EXPECT_EQ(gd().tipRemain, 1);
    for (size_t c = 1; c < gd().paths.size(); ++c) EXPECT_EQ(gd().paths[c].empty(), c > 2) << c;
    EXPECT_EQ(gd().linkedLines[1], 1);
    EXPECT_TRUE(interactable("btnTip"));
    EXPECT_EQ(text("btnTip"), "1");
    // A retry while the hint panel opens does nothing.
    tp.showTipPanel();
    EXPECT_TRUE(gd().isLock);
    before = gd().bgList.front().get();
    main().OnRetryClick();
    EXPECT_EQ(gd().bgList.front().get(), before);
}

TEST_F(ScreenTest, BackWithoutALevelMenuHidesTheBannerAndLoadsTheLevelMenu) {
    build(0, 1);
    ads();
    gd().tipUsed = 1;
    main().loadLevelScene();  // the level menu's scene replaces the game
    EXPECT_TRUE(has(ads(), "hide banner"));
    EXPECT_EQ(gd().tipUsed, 0);
    EXPECT_NE(e.find("all_level"), nullptr);
}

TEST_F(ScreenTest, BackSlidesToTheLevelMenuAndShrinksTheBoard) {
    e.loadScene("LevelMenu", engine::LoadMode::Additive);
    frames(2);
    Object& level = e.require("all_level");
    EXPECT_FLOAT_EQ(level.localPosition.x, main().moveX);  // waits beside the game
    ads();
    main().loadLevelScene();
    EXPECT_TRUE(gd().isLock);
    main().loadLevelScene();  // locked: ignored
    EXPECT_EQ(ads(), std::vector<std::string>{"hide banner"});
    wait(0.3f);
    EXPECT_FALSE(gd().isLock);
    EXPECT_FLOAT_EQ(level.localPosition.x, 0);
    Object& game = e.require("all_game");
    EXPECT_FLOAT_EQ(game.localPosition.x, main().moveX);
    EXPECT_FLOAT_EQ(gd().bgList.front()->localScale.x, 0);
}

// Loaded beside a level menu, the game screen waits aside with no board.
TEST(GameScreen, BesideALevelMenuItWaitsAsideAndBuildsNothing) {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};
    startAt(e, "LevelMenu", 4);
    Object& game = e.require("all_game");
    EXPECT_FLOAT_EQ(game.localPosition.x, game.parent()->require<MainScript>().moveX);
    EXPECT_TRUE(GameData::getInstance().bgList.empty());
}

// Progress that cannot reach its file is said under the top bar; once a
// write gets through (the next frame's retry) the line goes.
TEST(GameScreen, ProgressThatCannotBeSavedIsSaidOnTheScreen) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brellows-cannot-save-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prefs.json.tmp");  // the file's temporary cannot be made
    {
        engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board", (dir / "prefs.json").string()};
        engine::Engine e{hp.platform()};
        startAt(e, "Game", 3);
        e.prefs().setInt("brellow_0_0", 1);
        for (int i = 0; i < 2; ++i) e.frame(ScreenTest::kDt);
        Object* line = e.find(MainScript::kCannotSaveLabel);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->require<engine::Text>().text, "Progress cannot be saved on this device");
        EXPECT_EQ(line->parent(), e.find("TopBar"));
        fs::remove(dir / "prefs.json.tmp");
        for (int i = 0; i < 2; ++i) e.frame(ScreenTest::kDt);
        EXPECT_EQ(e.find(MainScript::kCannotSaveLabel), nullptr);
        EXPECT_EQ(engine::FilePrefs((dir / "prefs.json").string(), nullptr).getInt("brellow_0_0", 0), 1);
    }
    fs::remove_all(dir);
}

// In the browser the other difficulties' level files come in a bundle after
// the first frame: a level asked for before its file arrived waits for it,
// then builds; with nothing more coming it fails as a missing file does.
TEST(GameScreen, ALevelWhoseFileIsStillComingWaitsForIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brellows-late-levels-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(BRELLOWS_TEST_DIR "/fixtures/board", dir, fs::copy_options::recursive);
    struct Reset {
        ~Reset() { GameData::lateAssetsComing = false; }
    } reset;
    GameData::lateAssetsComing = true;
    {
        engine::headless::HeadlessPlatform hp{dir.string()};
        engine::Engine e{hp.platform()};
        startAt(e, "Game", 3);
        Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects& out) {
            s.jump(p, 1, 1, out);  // difficulty 1: no file yet
        });
        for (int i = 0; i < 3; ++i) e.frame(ScreenTest::kDt);
        MainScript& main = e.require("GameScreen").require<MainScript>();
        EXPECT_TRUE(main.waitingLevel());
        for (const std::string& line : hp.log.lines) EXPECT_EQ(line.find("not found"), std::string::npos) << line;

        fs::copy_file(dir / "brellows" / "0.txt", dir / "brellows" / "1.txt");
        GameData::lateAssetsComing = false;
        assetsArrived(e);
        e.frame(ScreenTest::kDt);
        EXPECT_FALSE(main.waitingLevel());
        EXPECT_EQ(GameData::getInstance().bgList.size(), 9u);  // level 1: 3×3
    }
    fs::remove_all(dir);
}
