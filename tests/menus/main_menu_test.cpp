#include "MenuFixture.h"
#include "menus/PanelBuyCoin.h"
#include "menus/TextScaleUpDown.h"

#include <algorithm>
#include <string_view>

// Continue plays the level after the last one won, its difficulty
// whatever the level screen showed; without a win, easy level 1; after the
// last level of a difficulty, that level again.
struct ContinueTest : MenuTest, ::testing::WithParamInterface<std::tuple<int, int, int, int>> {
    ContinueTest() : MenuTest(prefsFor(GetParam())) {}
    static std::vector<std::pair<std::string, int>> prefsFor(const std::tuple<int, int, int, int>& p) {
        if (std::get<0>(p) < 0) return {};
        return {{"levelPassed", std::get<0>(p)}, {"difficultyPassed", std::get<1>(p)}};
    }
};

TEST_P(ContinueTest, StartsTheRememberedLevel) {
    auto [passed, diff, d, level] = GetParam();
    (void)passed;
    (void)diff;
    GameData::difficulty = 1;  // what the level screen showed last
    sounds();
    tap("btnContinue");
    EXPECT_EQ(GameData::difficulty, d);
    EXPECT_EQ(gd().cLevel, level);
    EXPECT_TRUE(sounds().empty());
    wait(0.3f);
    EXPECT_FLOAT_EQ(obj("all_mainMenu").position().x, -1080);
    EXPECT_FLOAT_EQ(obj("all_game").position().x, 0);
}

INSTANTIATE_TEST_SUITE_P(Examples, ContinueTest,
                         // After the last level of easy: the next difficulty's first level not won.
                         ::testing::Values(std::tuple{-1, 0, 0, 0}, std::tuple{100, 0, 1, 0}, std::tuple{3, 3, 3, 3}));

TEST_F(MenuTest, ContinueBuildsTheBoardWhenTheMenuHasGone) {
    tap("btnContinue");
    wait(0.3f);
    EXPECT_EQ(GameData::bsize, 5);  // easy level 1 of the fixtures
    EXPECT_EQ(gd().bgList.size(), 25u);
}

// The pick itself is the session's (tests/session); here the press plays it.
TEST_F(MenuTest, RandomPlaysTheFirstLevelOfADifficultyWithNoneWon) {
    tap("btnRandom");
    EXPECT_EQ(gd().cLevel, 0);
    EXPECT_TRUE(gd().isLock);
    wait(0.3f);
    EXPECT_FLOAT_EQ(obj("all_game").localPosition.x, 0);
    EXPECT_FALSE(gd().isLock);
}

TEST_F(MenuTest, MusicToggleSwitchesMusicAndEffectsTogetherAndStoresBoth) {
    tap("btnConfig");
    wait(0.4f);
    EXPECT_FLOAT_EQ(obj("configPopup").localScale.x, 1);
    GameManager& gm = GameManager::getInstance();
    sounds();
    tap("ToggleMusic");
    EXPECT_FALSE(panel().toggleMusic->isOn);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});  // under the settings before the change
    EXPECT_EQ(gd().isSoundOn, 0);
    EXPECT_EQ(gd().isSfxOn, 0);
    EXPECT_TRUE(gm.currentSFX.empty());  // the click stopped with the other effects
    EXPECT_EQ(hp.prefs->getInt("sound", -1), 0);
    EXPECT_EQ(hp.prefs->getInt("sfx", -1), 0);
    tap("ToggleMusic");
    EXPECT_TRUE(sounds().empty());  // effects were off when it was pressed
    EXPECT_EQ(hp.prefs->getInt("sound", -1), 1);
    EXPECT_EQ(hp.prefs->getInt("sfx", -1), 1);

    // Vibration: the stored setting flips; turned on, a selection sample.
    tap("ToggleVibration");
    EXPECT_EQ(hp.prefs->getInt("isVibrationEnabled", -1), 0);
    EXPECT_TRUE(hp.haptics.kinds.empty());
    tap("ToggleVibration");
    EXPECT_EQ(hp.prefs->getInt("isVibrationEnabled", -1), 1);
    EXPECT_EQ(hp.haptics.kinds, std::vector<int>{0});

    // The toggles work while the input is locked; the buttons do not.
    gd().isLock = true;
    tap("ToggleMusic");
    EXPECT_EQ(gd().isSoundOn, 0);
    tap("btnCloseConfig");
    EXPECT_TRUE(active("configPopup"));
    gd().isLock = false;
    tap("btnCloseConfig");
    wait(0.3f);
    EXPECT_TRUE(active("configPopup"));
    wait(0.1f);
    EXPECT_FALSE(active("configPopup"));
    EXPECT_FALSE(active("configPopupOverlay"));
}

TEST_F(MenuTest, LanguageChoiceChangesEveryCaptionAndItsTick) {
    tap("btnConfig");
    wait(0.4f);
    EXPECT_TRUE(active("englishTick"));
    EXPECT_FALSE(active("spanishTick"));
    tap("btnSpanish");
    EXPECT_EQ(hp.prefs->getString("PlayerLanguage", ""), "spanish");
    EXPECT_FALSE(active("englishTick"));
    EXPECT_TRUE(active("spanishTick"));
    EXPECT_TRUE(active("configPopup"));  // stays open
    EXPECT_EQ(panel().playLabel->text, "Jugar");
    EXPECT_EQ(panel().soundLabel->text, "Música");
    EXPECT_EQ(menu().levelTitleLabel->text, "Niveles");
    EXPECT_EQ(menu().buttonEasyLabel->text, "Fácil");
    EXPECT_EQ(obj("btnCloseConfig").child("Label")->get<engine::Text>()->text, "Cerrar");
    tap("btnCloseConfig");
    wait(0.4f);
    tap("btnConfig");
    wait(0.4f);
    EXPECT_TRUE(active("spanishTick"));
    // A stored language of neither kind ticks neither.
    hp.prefs->setString("PlayerLanguage", "french");
    tap("btnCloseConfig");
    wait(0.4f);
    tap("btnConfig");
    EXPECT_FALSE(active("englishTick"));
    EXPECT_FALSE(active("spanishTick"));
}

// Off by default; switched in the settings it is stored and the board in
// play (beside the menu) shows its marks at once.
TEST_F(MenuTest, ColourBlindAidToggleStoresTheSettingAndMarksTheBoardInPlay) {
    tap("btnContinue");
    wait(0.3f);
    tap("btnGameBack");
    wait(0.5f);
    tap("btnLevelBack");
    wait(1.2f);
    tap("btnLevelBack");
    wait(1.0f);
    engine::Object& mark = *obj("BG_0_0").child("dot")->child("Mark");
    EXPECT_FALSE(mark.activeSelf());
    tap("btnConfig");
    wait(0.4f);
    EXPECT_EQ(panel().colorBlindLabel->text, "Colour-blind aid");
    auto& toggle = obj("ToggleColorBlind").require<engine::Toggle>();
    EXPECT_FALSE(toggle.isOn);
    sounds();
    tap("ToggleColorBlind");
    EXPECT_EQ(hp.prefs->getInt("colorBlindAid", -1), 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"click"});
    EXPECT_TRUE(mark.activeSelf());
    tap("ToggleColorBlind");
    EXPECT_EQ(hp.prefs->getInt("colorBlindAid", -1), 0);
    EXPECT_FALSE(mark.activeSelf());
    tap("btnSpanish");
    EXPECT_EQ(panel().colorBlindLabel->text, "Ayuda para daltónicos");
}

// A stored setting is the toggle's state when the menu comes up, and the
// board's when it is built.
struct StoredAidTest : MenuTest {
    StoredAidTest() : MenuTest({{"colorBlindAid", 1}}) {}
};

TEST_F(StoredAidTest, TheStoredSettingSurvivesARestart) {
    tap("btnConfig");
    wait(0.4f);
    EXPECT_TRUE(obj("ToggleColorBlind").require<engine::Toggle>().isOn);
    tap("btnCloseConfig");
    wait(0.4f);
    tap("btnContinue");
    wait(0.3f);
    EXPECT_TRUE(obj("BG_0_0").child("dot")->child("Mark")->activeSelf());
}

TEST_F(MenuTest, StoreAndDeveloperLinksOpenTheirPages) {
    tap("btnReview");
    tap("btnMore");
    ASSERT_EQ(hp.urls.opened.size(), 2u);
    EXPECT_NE(hp.urls.opened[0].find("details?id="), std::string::npos);
    EXPECT_NE(hp.urls.opened[1].find("dev?id="), std::string::npos);
}

// The shop's first opening sets its texts and the lock: the main menu
// ignores its buttons until the shop closes; buying only clicks.
TEST_F(MenuTest, TheShopLocksTheMenuAndSellsNothing) {
    tap("btnShop");
    frames(1);
    EXPECT_TRUE(gd().isLock);
    engine::Object& shop = *panel().panelShop;
    auto text = [&](const char* row, const char* label) {
        return e.require(row).child(label)->get<engine::Text>()->text;
    };
    EXPECT_EQ(text("row0", "lbPrice"), "price0");  // the fixture has no shop texts: the keys show
    EXPECT_EQ(text("row2", "lbDetail"), "price2Tip");
    EXPECT_EQ(text("row3", "lbPrice"), "free");
    EXPECT_EQ(e.require("btnClose").findInChildren<engine::Text>()->text, "Close");
    sounds();
    tap("btnStart");  // under the overlay, and locked besides
    panel().OnClick(obj("btnStart"));
    EXPECT_TRUE(sounds().empty());
    EXPECT_FLOAT_EQ(obj("all_mainMenu").localPosition.x, 0);
    auto before = hp.prefs->values();
    const int hints = gd().tipRemain;
    tap("btnBuyCoin");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "click"}));
    EXPECT_EQ(hp.prefs->values(), before);
    EXPECT_EQ(gd().tipRemain, hints);
    // A priced offer says for two seconds that it is not available here.
    const std::string detail = text("row0", "lbDetail");
    EXPECT_EQ(detail, "notAvailable");  // the fixtures have no language files: keys show
    wait(2.1f);
    EXPECT_NE(text("row0", "lbDetail"), detail);
    // The free offer plays the rewarded video, whose reward gives three hints.
    shop.child("panel")->child("row3")->child("btnBuyCoin")->require<engine::Button>().click();
    sounds();
    wait(6.0f);
    EXPECT_EQ(gd().tipRemain, hints + 3);
    EXPECT_EQ(hp.prefs->getInt("tipRemain", -1), hints + 3);
    if (engine::Object* o = e.find("HouseAdClose")) o->require<engine::Button>().click();
    frames(2);
    EXPECT_TRUE(shop.activeSelf());
    shop.require<PanelBuyCoin>().OnHideCompleted("other");
    EXPECT_TRUE(shop.activeSelf());
    tap("btnClose");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "click"}));
    EXPECT_FALSE(shop.activeSelf());
    EXPECT_FALSE(gd().isLock);
    // A second opening keeps the texts and locks the menu as the first did.
    shop.child("panel")->child("row0")->child("lbPrice")->get<engine::Text>()->text = "changed";
    tap("btnShop");
    frames(1);
    EXPECT_EQ(text("row0", "lbPrice"), "changed");
    EXPECT_TRUE(gd().isLock);
    shop.require<PanelBuyCoin>().OnHideCompleted("buyClose");
    EXPECT_FALSE(shop.activeSelf());
    EXPECT_FALSE(gd().isLock);
}

TEST_F(MenuTest, PulseEndsStayPutAndStopWithTheObject) {
    engine::Object& o = e.create("pulse");
    o.localScale = {2, 2, 1};
    o.add<TextScaleUpDown>();
    frames(1);  // started
    wait(0.75f);
    EXPECT_NEAR(o.localScale.x, 2.1f, 3e-3f);
    EXPECT_NEAR(o.localScale.z, 1.05f, 3e-3f);
    o.localScale = {5, 5, 5};  // someone else's change does not move the ends
    wait(0.75f);
    EXPECT_NEAR(o.localScale.x, 2.0f, 3e-3f);
    EXPECT_NEAR(o.localScale.z, 1.0f, 3e-3f);
    wait(0.3f);
    EXPECT_EQ(e.tweens().runningOn(o), 1u);
    e.destroy(o);
    const size_t left = e.tweens().running();
    wait(1.6f);
    EXPECT_LE(e.tweens().running(), left);
    EXPECT_EQ(e.find("pulse"), nullptr);
}

TEST_F(MenuTest, TheRoundButtonsAreNamedBelowInThePlayersLanguage) {
    struct Case {
        const char* button;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {{"btnConfig", "Settings", "Ajustes"},
                          {"btnShop", "Shop", "Tienda"},
                          {"btnMore", "More games", "Más juegos"},
                          {"btnReview", "Rate us", "Valóranos"}};
    auto caption = [&](const char* button) -> engine::Text& {
        return obj(button).child("Caption")->require<engine::Text>();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caption(c.button).text, c.english);
        const auto bounds = obj(c.button).require<engine::SpriteRenderer>().bounds();
        EXPECT_LT(caption(c.button).object().position().y + caption(c.button).fontSize / 2, bounds[0].y)
            << c.button << ": under the button";
    }
    tap("btnConfig");
    wait(0.4f);
    tap("btnSpanish");
    for (const Case& c : cases) EXPECT_EQ(caption(c.button).text, c.spanish);
    // Neighbouring captions keep apart: the longest at about 0.6 em a letter.
    const float pitch = obj("btnShop").position().x - obj("btnConfig").position().x;
    auto letters = [](std::string_view t) { return std::count_if(t.begin(), t.end(), [](char ch) { return (ch & 0xC0) != 0x80; }); };
    for (const Case& c : cases)
        for (const char* t : {c.english, c.spanish})
            EXPECT_LT(float(letters(t)) * caption(c.button).fontSize * 0.6f, pitch - 16) << t;
}
