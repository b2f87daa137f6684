#include "MenuFixture.h"
#include "menus/LockShake.h"
#include "services/Localization.h"

#include <algorithm>

namespace {
const engine::Color kGreen = LevelMenu::kCompleted, kGrey = LevelMenu::kOpen, kWhite = engine::Color::white();
}

// Locks and tints for the progress states: nothing won, the first won, all won.
TEST_F(MenuTest, LevelButtonsLockAndTintByProgress) {
    openGrid("btneasy");
    struct Case {
        int won;  // levels 1..won completed
        std::vector<std::pair<int, engine::Color>> tints;
        int firstLocked;  // 0: none
    };
    for (const Case& c : {Case{0, {{1, kWhite}, {2, kGrey}}, 2}, Case{1, {{1, kGreen}, {2, kWhite}, {3, kGrey}}, 3},
                          Case{100, {{1, kGreen}, {99, kGreen}, {100, kGreen}}, 0}}) {
        for (int n = 0; n < c.won; ++n) hp.prefs->setInt("brellow_0_" + std::to_string(n), 1);
        gd().levelPass[0] = c.won;
        menu().refreshView();
        for (auto [n, tint] : c.tints) {
            engine::Object& b = *menu().buttonArray[size_t(n - 1)];
            EXPECT_EQ(b.require<engine::SpriteRenderer>().color, tint) << c.won << " won, level " << n;
        }
        for (int n = 1; n <= 100; ++n) {
            engine::Object& b = *menu().buttonArray[size_t(n - 1)];
            const bool locked = c.firstLocked > 0 && n >= c.firstLocked;
            ASSERT_EQ(b.child("lock")->activeSelf(), locked) << c.won << " won, level " << n;
            ASSERT_EQ(b.child("Text")->activeSelf(), !locked) << c.won << " won, level " << n;
        }
        if (c.firstLocked > 0) {  // a locked level: no sound, no slide
            sounds();
            tap("level" + std::to_string(c.firstLocked));
            EXPECT_TRUE(sounds().empty());
            EXPECT_FALSE(gd().isLock);
        }
    }
}

TEST_F(MenuTest, DifficultiesShowTheirCountOfButtonsInOrder) {
    auto numbered = [](int n) {
        std::vector<std::string> v;
        for (int i = 1; i <= n; ++i) v.push_back("level" + std::to_string(i));
        return v;
    };
    openGrid("btnexpert");
    EXPECT_EQ(GameData::difficulty, 4);
    EXPECT_EQ(gridNames(), numbered(50));
    EXPECT_EQ(pager().pageCount(), 2);
    EXPECT_FALSE(active("level51"));
    for (auto [name, count] : {std::pair{"btneasy", 100}, std::pair{"btnmedium", 99}, std::pair{"btnhard", 50},
                               std::pair{"btneasy", 100}}) {
        menu().chooseDiff();
        wait(2.0f);  // the grid leaves, the difficulty buttons pop in
        tap(name);
        wait(1.6f);
        EXPECT_EQ(gridNames(), numbered(count)) << name;
        EXPECT_EQ(pager().pageCount(), (count + 24) / 25) << name;
    }
    auto font = [&](int n) { return menu().buttonArray[size_t(n - 1)]->findInChildren<engine::Text>(true)->fontSize; };
    EXPECT_FLOAT_EQ(font(99), 33);
    EXPECT_FLOAT_EQ(font(100), 25);
}

// Back from the grid takes 0.9 s, silently; back from the difficulties
// slides to the main menu, whose buttons pop in again.
TEST_F(MenuTest, BackLeadsToTheDifficultiesThenToTheMainMenu) {
    openGrid("btneasy");
    sounds();
    tap("btnLevelBack");
    EXPECT_TRUE(gd().isLock);
    tap("btnLevelBack");  // locked: ignored
    wait(0.8f);
    EXPECT_TRUE(active("mainContainer"));
    wait(0.1f);
    EXPECT_FALSE(active("mainContainer"));
    EXPECT_FALSE(gd().isLock);
    EXPECT_TRUE(sounds().empty());
    wait(1.0f);
    EXPECT_FLOAT_EQ(obj("btnexpert").localScale.x, 1);
    tap("btnLevelBack");
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_TRUE(gd().isLock);
    EXPECT_FLOAT_EQ(obj("btnStart").localScale.x, 0);
    wait(0.3f);
    EXPECT_FALSE(gd().isLock);
    EXPECT_FLOAT_EQ(obj("all_mainMenu").localPosition.x, 0);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, 1080);
    wait(1.2f);
    EXPECT_FLOAT_EQ(obj("btnShop").localScale.x, 1);
}

// Play slides the level screen in; a level slides the game in and builds
// its board; the game's back returns to the grid with the progress shown.
TEST_F(MenuTest, SlidesHandTheLevelToTheGameScreenAndBack) {
    tap("btnStart");
    EXPECT_TRUE(gd().isLock);  // held until the slide ends
    tap("btnContinue");        // during the slide: nothing
    wait(0.3f);
    EXPECT_FALSE(gd().isLock);
    EXPECT_FLOAT_EQ(obj("all_mainMenu").localPosition.x, -1080);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, 0);
    wait(0.9f);
    tap("btneasy");
    tap("btnhard");  // within the wait: both accepted, the second one shown
    wait(1.6f);
    EXPECT_EQ(GameData::difficulty, 3);
    EXPECT_EQ(gridNames().size(), 50u);
    tap("level1");
    EXPECT_TRUE(gd().isLock);
    EXPECT_EQ(gd().cLevel, 0);
    tap("level1");  // locked while sliding
    wait(0.3f);
    EXPECT_FALSE(gd().isLock);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, -1080);
    EXPECT_FLOAT_EQ(obj("all_game").localPosition.x, 0);
    EXPECT_EQ(gd().bgList.size(), 25u);  // hard level 1 of the fixtures: 5 × 5
    EXPECT_FALSE(gd().bgList.empty());
    tap("btnGameBack");
    wait(0.3f);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, 0);
    EXPECT_FLOAT_EQ(obj("all_game").localPosition.x, 1080);
    EXPECT_TRUE(active("mainContainer"));
}

// With no game screen a level press starts nothing and locks nothing: the
// menu goes on.
TEST_F(MenuTest, ALevelPressWithoutAGameScreenLeavesTheMenuUsable) {
    openGrid("btneasy");
    e.destroy(obj("GameScreen"));
    frames(1);
    tap("level1");
    EXPECT_FALSE(gd().isLock);
    EXPECT_TRUE(logged("no game screen 'all_game'"));
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, 0);
    tap("btnLevelBack");
    EXPECT_TRUE(gd().isLock);  // the back path runs
}

TEST_F(MenuTest, ASwipeTurnsThePageWithoutPressingTheButtonItBeganOn) {
    openGrid("btneasy");
    sounds();
    swipe("level1", -400);
    wait(0.4f);
    EXPECT_EQ(pager().page(), 1);
    EXPECT_EQ(menu().page, 1);
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(gd().isLock);
    EXPECT_NEAR(obj("level26").position().x, -392, 0.5f);  // first column of the visible page
    EXPECT_EQ(obj("pageDot1").require<engine::SpriteRenderer>().color, engine::Color::white());
    EXPECT_EQ(obj("pageDot0").require<engine::SpriteRenderer>().color, engine::Color(1, 1, 1, 0.5f));
    swipe("level26", 60);  // too short: the page stays
    wait(0.4f);
    EXPECT_EQ(pager().page(), 1);
    tap("pageDot3");
    wait(0.4f);
    EXPECT_EQ(pager().page(), 3);
    swipe("level76", -400);  // no page after the last
    wait(0.4f);
    EXPECT_EQ(pager().page(), 3);
    EXPECT_TRUE(obj("level76").require<engine::Button>().interactable);
}

// The page operations as the scene may bind them: one step, then no more.
TEST_F(MenuTest, PageOperationsAllowOneStep) {
    LevelMenu& m = menu();
    m.page = 1;
    m.pages = 1;
    m.GoRight();
    EXPECT_EQ(m.page, 1);
    EXPECT_TRUE(m.canmove);
    m.GoLeft();
    EXPECT_EQ(m.page, 0);
    EXPECT_FALSE(m.canmove);
    m.GoRight();
    m.move(50);
    EXPECT_EQ(m.page, 0);
    EXPECT_FALSE(m.isMoving);
    // swipePage with W = 1080: slow below 270 goes on, above 1080 goes back;
    // fast above 540 goes back.
    engine::Object& group = e.create("group");
    m.groups = {group, group};
    struct Case {
        int page;
        float x, force;
        int after;
    };
    for (Case c : {Case{0, 200, 0.5f, 1}, Case{1, 1100, 0.5f, 0}, Case{1, 600, 0.5f, 1}, Case{1, 600, 2, 0}}) {
        m.page = c.page;
        m.canmove = true;
        group.localPosition.x = c.x;
        m.swipePage(c.force);
        EXPECT_EQ(m.page, c.after) << c.x << " " << c.force;
        EXPECT_FALSE(m.canmove);
    }
    m.groups.clear();
    m.page = 0;
    m.canmove = true;
    m.swipePage(0.5f);  // no group for the page: nothing
    EXPECT_TRUE(m.canmove);
}

// A phone turned on its side: the screens waiting aside and the grid's other
// pages stay beyond the window, and the slides cover the wider distance.
TEST_F(MenuTest, TurnedOnItsSideNothingWaitingAsideIsInView) {
    openGrid("btneasy");
    const engine::Vec2 screen = e.screenSize();
    const engine::Vec2 view{screen.y * 915.0f / 412.0f, screen.y};
    e.setScreenSize(screen, view);
    frames(1);
    // Within the window's edges, in screen units around the screen's centre.
    auto inView = [&](engine::Object& o) {
        const float x = screenOf(o).x, half = e.viewSize().x / 2;
        return x > screen.x / 2 - half && x < screen.x / 2 + half;
    };
    auto visibleButtons = [&] {
        std::vector<std::string> out;
        for (const std::string& name : gridNames())
            if (inView(obj(name))) out.push_back(name);
        return out;
    };
    EXPECT_EQ(visibleButtons().size(), 25u);  // the first page only
    EXPECT_TRUE(inView(obj("level25")));
    EXPECT_FALSE(inView(obj("level26")));
    EXPECT_FALSE(inView(obj("btnGameBack")));

    tap("level1");
    wait(0.4f);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, -view.x);
    EXPECT_TRUE(inView(obj("btnGameBack")));
    EXPECT_TRUE(visibleButtons().empty());

    // Back upright: the game screen is in, the level menu waits a screen away.
    e.setScreenSize(screen, screen);
    frames(1);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, -screen.x);
    tap("btnGameBack");
    wait(0.4f);
    EXPECT_FLOAT_EQ(obj("all_game").localPosition.x, screen.x);
    EXPECT_EQ(visibleButtons().size(), 25u);
}

// Each difficulty card names the board sizes its levels have; a difficulty
// without levels names none.
TEST_F(MenuTest, DifficultyCardsNameTheirBoardSizes) {
    auto sizes = [&](const char* card) { return obj(card).child("Sizes")->require<engine::Text>().text; };
    tap("btnStart");
    wait(1.2f);
    EXPECT_EQ(sizes("btneasy"), "1\u00D71 \u2013 6\u00D76");
    EXPECT_EQ(sizes("btnhard"), "1\u00D71 \u2013 6\u00D76");
    EXPECT_EQ(sizes("btnmedium"), "");
}

TEST_F(MenuTest, TheHeaderNamesTheDifficultyWhileItsGridShows) {
    auto title = [&] { return menu().levelTitleLabel->text; };
    EXPECT_EQ(title(), "Levels");
    openGrid("btneasy");
    EXPECT_EQ(title(), "Easy");
    Localization::Instance()->SetLanguage(1);
    EXPECT_EQ(title(), "Fácil");
    Localization::Instance()->SetLanguage(0);
    tap("btnLevelBack");
    wait(1.0f);
    EXPECT_FALSE(active("mainContainer"));
    EXPECT_EQ(title(), "Levels");
}

TEST_F(MenuTest, APressOnALockedLevelShakesItAndWarnsAnOpenOneDoesNeither) {
    openGrid("btneasy");  // nothing won: level 2 on are locked
    engine::Object& locked = *menu().buttonArray[1];
    const float rest = locked.localPosition.x;
    hp.haptics.kinds.clear();
    tap("level2");
    EXPECT_EQ(hp.haptics.kinds, std::vector<int>{int(HapticKind::Warning)});
    EXPECT_NE(locked.localPosition.x, rest) << "it swings";
    tap("level2");  // again while it shakes: it still comes to rest where it was
    wait(LockShake::kTime + 0.1f);
    EXPECT_FLOAT_EQ(locked.localPosition.x, rest);
    EXPECT_FALSE(locked.require<LockShake>().shaking());
    EXPECT_EQ(hp.haptics.kinds.size(), 2u);
    EXPECT_FLOAT_EQ(obj("all_level").localPosition.x, 0) << "no slide";

    hp.haptics.kinds.clear();
    engine::Object& open = *menu().buttonArray[0];
    const float openRest = open.localPosition.x;
    tap("level1");
    EXPECT_FLOAT_EQ(open.localPosition.x, openRest);
    EXPECT_EQ(std::count(hp.haptics.kinds.begin(), hp.haptics.kinds.end(), int(HapticKind::Warning)), 0);
}

// A level won perfectly wears its star in the grid; the card counts the stars.
struct StarredMenuTest : MenuTest {
    StarredMenuTest()
        : MenuTest({{"brellow_0_0", 1}, {"brellow_0_1", 1}, {"star_0_1", 1}, {"levelPassed0", 2}, {"star_1_3", 1}}) {}
};

TEST_F(StarredMenuTest, APerfectLevelShowsItsStarAndTheCardCountsThem) {
    openGrid("btneasy");
    EXPECT_FALSE(obj("level1").child("star")->activeSelf());
    EXPECT_TRUE(obj("level2").child("star")->activeSelf());
    EXPECT_FALSE(obj("level3").child("star")->activeSelf());
    EXPECT_EQ(obj("btneasy").child("Stars")->require<engine::Text>().text, "1");
    EXPECT_EQ(obj("btnmedium").child("Stars")->require<engine::Text>().text, "1");
    EXPECT_EQ(obj("btnhard").child("Stars")->require<engine::Text>().text, "0");
}
