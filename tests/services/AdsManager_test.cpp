/*
 * Drives AdsManager against a recording fake instead of an ad network. The tests fire ad events or
 * call the manager, then look at the requests in the fake's log, the analytics events, and the
 * hint count in GameData and the preferences. The fixture starts one manager through a scene and
 * clears the log, so a test begins with no requests. requests() and analytics() empty what they
 * return, so each call covers only what came after the last.
 */
#include "ServicesFixture.h"
#include "services/AdsManager.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Strings = std::vector<std::string>;

namespace {

// The services outlive the engine and the ads it holds.
struct FakeAds {
    // Bases are built in the order listed and destroyed in reverse, so FakeAds has to stay ahead
    // of ServicesTest in AdsTest; as plain members of AdsTest these would be destroyed before the
    // engine.
    engine::headless::RecordingAds fake;  // no network: the test loads and fires
    // A second service with a log of its own, so the requests of a second manager do not mix with
    // those of the first.
    engine::headless::RecordingAds fresh;
};

// An ad manager on a kept object over the recording fake, started.
struct AdsTest : FakeAds, ServicesTest {
    AdsManager* ads = nullptr;

    AdsTest() {
        // Set before the scene is loaded, because the manager makes its first requests as it
        // starts.
        e.platform().ads = &fake;
        e.registerScene("First", [this](engine::Engine& en) { ads = &en.create("AdsHolder").add<AdsManager>(); });
        e.loadScene("First");
        frames(1);
        fake.log.clear();
    }

    Strings requests() {
        Strings out = fake.log;
        fake.log.clear();
        return out;
    }
    Strings analytics() {
        Strings out;
        for (auto& ev : hp.analytics.events) out.push_back(ev.toJson());
        hp.analytics.events.clear();
        return out;
    }
    static std::string adEvent(const char* action, const char* type, const char* placement) {
        // Events are compared as text, so the keys must stand in the same order as in toJson().
        return std::string(R"({"type":"ad","action":")") + action + R"(","adType":")" + type + R"(","network":")" +
               std::string(AdsManager::adNetworkName) + R"(","placement":")" + placement + "\"}";
    }
    // The hint button of the game screen with its count label.
    engine::Text& addTipButton() {
        // The manager reaches the label through this button, so the name and the Text on a child
        // have to match what it looks for.
        engine::Object& btn = e.create("btnTip");
        return e.create("count", &btn).add<engine::Text>();
    }
};

TEST_F(AdsTest, StartRegistersKeepsAndRequestsTheThreeAds) {
    e.platform().ads = &fresh;
    e.registerScene("Second", [](engine::Engine& en) { en.create("Again").add<AdsManager>(); });
    e.loadScene("Second");
    frames(1);
    EXPECT_EQ(fresh.initializations, 1);
    // The banner is hidden straight after its load, so it stays off the screen until showBanner().
    EXPECT_EQ(fresh.log, (Strings{"load banner", "hide banner", "load interstitial", "load rewarded"}));
    ASSERT_NE(fresh.banner(), nullptr);
    EXPECT_EQ(fresh.banner()->unitId, AdsManager::BANNER_AD_UNIT_ID);
    EXPECT_EQ(fresh.banner()->position, engine::AdPosition::Bottom);
    EXPECT_EQ(fresh.banner()->size.height, engine::AdSize::standardBanner().height);
    EXPECT_EQ(fresh.interstitial()->unitId, AdsManager::INTERSTITIAL_AD_UNIT_ID);
    EXPECT_EQ(fresh.rewarded()->unitId, AdsManager::REWARDED_VIDEO_AD_UNIT_ID);

    // The newest manager is the instance, and the first one's kept object
    // survived the replacing load.
    AdsManager* now = AdsManager::instance();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, ads);
    EXPECT_EQ(now->object().name(), "Again");
    EXPECT_NE(e.find("AdsHolder"), nullptr);
    EXPECT_TRUE(e.find("AdsHolder")->scene()->isKeptScene());

    // Another engine has no manager.
    engine::headless::HeadlessPlatform other;
    // Creating the second engine is enough for instance() to give null, even though the first
    // engine and its managers are still alive.
    engine::Engine e2{other.platform()};
    EXPECT_EQ(AdsManager::instance(), nullptr);
}

TEST_F(AdsTest, BannerShowsFromTheSecondLevelOnceUntilHidden) {
    GameData& gd = GameData::getInstance();
    struct Step {
        int level;
        bool hideFirst;
        Strings expected;
    };
    // The steps share one manager, so each starts from the banner state the last one left. That is
    // why level 2 asks for nothing: the banner is still up from level 1.
    for (const Step& s : {
             Step{0, false, {}},                             // the first level: stays hidden
             Step{1, false, {"show banner"}},
             Step{2, false, {}},                             // already shown
             Step{3, true, {"hide banner", "show banner"}},  // back to the menu, then a new level
             Step{0, true, {"hide banner"}},
         }) {
        gd.cLevel = s.level;
        if (s.hideFirst) ads->hideBanner();
        ads->showBanner();
        EXPECT_EQ(requests(), s.expected) << "cLevel " << s.level;
        EXPECT_EQ(ads->isBannerShown, s.level > 0);
    }
}

TEST_F(AdsTest, InterstitialOnEveryFifthLevelLoadedOrNot) {
    // Not being loaded is the point here: the show request goes out all the same, unlike with the
    // rewarded video.
    ASSERT_FALSE(fake.interstitial()->isLoaded());
    Strings shownAt;
    // Level 0 is a multiple of five too but must show nothing; 21 goes one past the last hit to
    // see that it does not repeat.
    for (int level = 0; level <= 21; ++level) {
        GameData::getInstance().cLevel = level;
        ads->showInterstitial();
        if (!requests().empty()) shownAt.push_back(std::to_string(level));
    }
    EXPECT_EQ(shownAt, (Strings{"5", "10", "15", "20"}));
}

TEST_F(AdsTest, InterstitialEventsReportAndTheCloseLoadsAFreshOne) {
    auto* first = fake.interstitial();
    first->fireOpened();
    EXPECT_EQ(analytics(), Strings{adEvent("show", "interstitial", "LEVEL_WIN_INTERSTITIAL")});
    first->fireClosed();  // drops `first` inside its own event
    // The fake logs the events it fires as well as the requests made to it, so the first two
    // entries come from the test and only the load from the manager.
    EXPECT_EQ(requests(), (Strings{"opened interstitial", "closed interstitial", "load interstitial"}));
    EXPECT_TRUE(analytics().empty());
    EXPECT_NE(fake.interstitial(), nullptr);
    // Banner, interstitial and rewarded video; an old interstitial kept alive would make it four.
    EXPECT_EQ(fake.liveAds(), 3u);  // the old one is gone
}

TEST_F(AdsTest, BannerOpenedIsReportedAsAClick) {
    // An opened banner means the player tapped it, so it counts as a click, while an opened
    // interstitial is reported as a show.
    fake.banner()->fireOpened();
    EXPECT_EQ(analytics(), Strings{adEvent("clicked", "banner", "IN_GAME_BANNER")});
}

TEST_F(AdsTest, RewardedVideoShowsOnlyOnceLoaded) {
    ads->showVideoReward();
    EXPECT_TRUE(requests().empty());
    // Set by hand, since the fake never finishes a load by itself.
    fake.rewarded()->loaded = true;
    ads->showVideoReward();
    EXPECT_EQ(requests(), Strings{"show rewarded"});
}

TEST_F(AdsTest, RewardAddsThreeHintsWhateverTheAmountStoresShowsAndReports) {
    engine::Text& label = addTipButton();
    GameData& gd = GameData::getInstance();
    gd.tipRemain = 1;
    // The amount of 7.5 reaches only the log line: the count goes from 1 to 1 + 3 = 4.
    fake.rewarded()->fireReward({"coins", 7.5});
    EXPECT_EQ(gd.tipRemain, 4);
    EXPECT_EQ(hp.prefs->getInt("tipRemain", -1), 4);
    EXPECT_EQ(label.text, "4");
    EXPECT_TRUE(logged("HandleRewardedAdRewarded event received for 7.5 coins"));
    EXPECT_EQ(analytics(), Strings{adEvent("reward received", "rewarded video", "HINTS_x3_REWARDED_VIDEO")});

    // Closing reports the show and starts the next video.
    auto* watched = fake.rewarded();
    watched->fireClosed();
    EXPECT_EQ(analytics(), Strings{adEvent("show", "rewarded video", "HINTS_x3_REWARDED_VIDEO")});
    // The log was not emptied after the reward, so its entry still stands first.
    EXPECT_EQ(requests(), (Strings{"reward 7.5", "closed rewarded", "load rewarded"}));
    EXPECT_EQ(fake.liveAds(), 3u);
}

TEST_F(AdsTest, RewardWithTheHintButtonInactiveIsStillGranted) {
    engine::Text& label = addTipButton();
    label.text = "old";
    // The label's parent is btnTip itself. With it inactive the label keeps its old text, but the
    // count, the stored value and the report must not depend on the button being found.
    label.object().parent()->setActive(false);
    GameData::getInstance().tipRemain = 0;
    fake.rewarded()->fireReward({"hints", 3});
    EXPECT_EQ(GameData::getInstance().tipRemain, 3);
    EXPECT_EQ(hp.prefs->getInt("tipRemain", -1), 3);
    EXPECT_EQ(label.text, "old");
    EXPECT_EQ(analytics().size(), 1u);
}

// The hints come from the reward event, not from the close: a video left early keeps the count at
// 2, yet it is reported as shown and replaced by a new one.
TEST_F(AdsTest, ClosingWithoutTheRewardOnlyReportsTheShowAndReloads) {
    GameData::getInstance().tipRemain = 2;
    fake.rewarded()->fireClosed();
    EXPECT_EQ(GameData::getInstance().tipRemain, 2);
    EXPECT_EQ(analytics(), Strings{adEvent("show", "rewarded video", "HINTS_x3_REWARDED_VIDEO")});
    EXPECT_EQ(requests(), (Strings{"closed rewarded", "load rewarded"}));
}

TEST_F(AdsTest, WithoutAnAdServiceTheStartFailsAndLogs) {
    // The fixture's manager has already started with the fake, so only the one made in the next
    // scene finds no service. It still becomes the instance, so callers get a manager whose calls
    // must do nothing.
    e.platform().ads = nullptr;
    e.registerScene("Bare", [](engine::Engine& en) { en.create("Bare").add<AdsManager>(); });
    e.loadScene("Bare");
    frames(1);
    EXPECT_TRUE(logged("no ad service"));
    ASSERT_NE(AdsManager::instance(), nullptr);
    AdsManager::instance()->showVideoReward();  // nothing loaded: nothing happens
}

TEST_F(AdsTest, TheGameManagerStartsAnalyticsOnce) {
    EXPECT_EQ(hp.analytics.starts, 0);
    GameManager::getInstance();
    GameManager::getInstance().init();
    // Getting the manager twice and calling init() on it add up to a single start.
    EXPECT_EQ(hp.analytics.starts, 1);
}

}  // namespace
