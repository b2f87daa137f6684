// The built-in ad network: loads answered off the main thread and handed
// over by the engine's frames, the overlays and their controls, and the
// immediate mode of scripted runs.
#include "engine/Engine.h"
#include "engine/HouseAds.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Short but distinct durations, in engine seconds. The waits in the tests are chosen around them:
// 0.4 s is before a load completes and 0.6 s after it.
engine::HouseAds::Config timed() {
    engine::HouseAds::Config c;
    c.loadSeconds = 0.5;
    c.interstitialSeconds = 2;
    c.rewardedSeconds = 3;
    c.reward = {"hints", 3};
    c.creatives = {{"Headline", "Body", "https://example.com/promo", {}, "", ""}};
    return c;
}

// Members are destroyed in reverse order, so the engine goes first, then the platform, then the ad
// network. The fixture is built on the test's own thread, which is therefore the one callbacks are
// compared with.
struct HouseAdsTest : ::testing::Test {
    engine::HouseAds ads{timed()};  // outlives the engine
    engine::headless::HeadlessPlatform hp;
    engine::Engine e{hp.platform()};
    std::vector<std::string> events;
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
    bool outsideFrame = false;

    // A callback that records its event and where it ran.
    std::function<void()> note(std::string what) {
        // The text is captured by value because the callback runs long after note() has returned.
        return [this, what] {
            // The flags only ever go from false to true, so one callback in the wrong place is
            // still visible when the test checks them at its end.
            offMainThread |= std::this_thread::get_id() != mainThread;
            outsideFrame |= !e.inFrame();
            events.push_back(what);
        };
    }
    void seconds(double s) {
        // Adding a half rounds to the nearest frame, since a product just under a whole number
        // would otherwise lose one. For example, 0.1 s is 6 frames and 0.6 s is 36.
        for (int i = 0, n = int(s * 60 + 0.5); i < n; ++i) e.frame(1.0f / 60.0f);
    }
    // Waits (real time) until the network thread has answered.
    void awaitNetwork(size_t n = 1) {
        // Gives up after 2000 sleeps of at least 1 ms each. It runs no frames, so the answers stay
        // queued and engine time stands still.
        for (int i = 0; i < 2000 && ads.pendingEvents() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A failed assertion here leaves only this helper; the calling test goes on and fails at
        // its own checks.
        ASSERT_GE(ads.pendingEvents(), n);
    }
    // Press and release each get a frame of their own, so the engine sees them as two separate
    // steps.
    void tap(engine::Vec2 screen) {
        e.pointerDown(screen);
        e.frame(1.0f / 60.0f);
        e.pointerUp(screen);
        e.frame(1.0f / 60.0f);
    }
    // Screen point of an object's centre (no camera: world origin at the screen centre).
    engine::Vec2 screenOf(engine::Object& o) {
        engine::Vec3 p = o.position();
        return {p.x + e.screenWidth() / 2, p.y + e.screenHeight() / 2};
    }
    // Returns an ad that is ready to show, with its reward and close events recorded. The network
    // has to answer before the frames run: simulated frames pass far faster than real time, so all
    // 36 could be over before the answer arrived.
    std::unique_ptr<engine::RewardedAd> loadedRewarded() {
        auto ad = ads.createRewarded("unit-r");
        ad->onUserEarnedReward = [this](const engine::AdReward& r) {
            // The recorder is made and called at once, so the reward also goes through the thread
            // and frame checks. An amount of 3 gives "reward hints 3".
            note("reward " + r.type + " " + std::to_string(int(r.amount)))();
        };
        ad->onAdClosed = note("closed");
        ad->load();
        awaitNetwork();
        seconds(0.6);
        return ad;
    }
};

TEST_F(HouseAdsTest, LoadsAnswerOffTheMainThreadAndCompleteOnTheEngineClock) {
    bool ready = false;
    // Stores whether a frame was running, so ready becomes true only if the callback came from
    // inside one.
    ads.initialize([&] { ready = e.inFrame(); });
    auto ad = ads.createInterstitial("unit-i");
    ad->load();
    EXPECT_FALSE(ad->isLoaded());
    // Two answers are expected, one for initialize() and one for load().
    awaitNetwork(2);  // the network has answered; nothing changes before a frame runs
    EXPECT_FALSE(ad->isLoaded());
    EXPECT_FALSE(ready);
    seconds(0.4);
    EXPECT_TRUE(ready);
    EXPECT_FALSE(ad->isLoaded()) << "loads take loadSeconds of engine time";
    // Together with the 0.4 s above this makes 0.6 s of engine time, past the 0.5 s a load takes.
    seconds(0.2);
    EXPECT_TRUE(ad->isLoaded());

    // An ad unit the network does not know never fills.
    auto unknown = ads.createInterstitial("");
    unknown->load();
    seconds(1);
    EXPECT_FALSE(unknown->isLoaded());
}

TEST_F(HouseAdsTest, ADroppedAdGetsNoEventsAndLeavesTheScreen) {
    auto ad = ads.createInterstitial("unit-i");
    ad->onAdOpened = note("opened");
    ad->load();
    awaitNetwork();
    seconds(0.6);
    ad->show();  // its opened event is queued
    ASSERT_NE(ads.overlay(), nullptr);
    // Destroying the ad has to do two things: cancel the event already queued for it and take down
    // the overlay it opened.
    ad.reset();  // replaced before the event is handed over
    seconds(0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(e.find("HouseAd"), nullptr);
}

TEST_F(HouseAdsTest, RewardedVideoEarnsOnlyWhenWatchedToTheEnd) {
    // Closed early: no reward.
    auto ad = loadedRewarded();
    ad->show();
    engine::Object* overlay = ads.overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(e.pick({540, 960}), overlay->child("HouseAdBackground")) << "the overlay takes every press";
    seconds(1);
    // One of the three seconds has passed, so two are left.
    EXPECT_EQ(overlay->child("HouseAdCountdown")->get<engine::Text>()->text, "Reward in 2 s");
    // A rewarded video can be closed from the start, at the price of the reward; the interstitial
    // has no close control until its countdown ends.
    tap(screenOf(*overlay->child("HouseAdClose")));
    seconds(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"closed"});
    EXPECT_EQ(ads.overlay(), nullptr);
    EXPECT_FALSE(ad->isLoaded()) << "a shown ad is used up";

    // Watched to the end: the reward, once, then the close.
    events.clear();
    // A shown ad can't be shown again, so a newly loaded one takes its place, and the assignment
    // destroys the old one.
    ad = loadedRewarded();
    ad->show();
    seconds(3.2);
    EXPECT_EQ(events, std::vector<std::string>{"reward hints 3"});
    EXPECT_EQ(ads.overlay()->child("HouseAdCountdown")->get<engine::Text>()->text, "Reward earned");
    // The video does not close by itself. The extra second also gives a repeated reward the time
    // to appear, which the final list of events would reveal.
    seconds(1);
    tap(screenOf(*ads.overlay()->child("HouseAdClose")));
    seconds(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"reward hints 3", "closed"}));
    EXPECT_FALSE(offMainThread);
    EXPECT_FALSE(outsideFrame);
}

TEST_F(HouseAdsTest, InterstitialCloseControlAppearsWhenTheCountdownEnds) {
    auto ad = ads.createInterstitial("unit-i");
    ad->onAdOpened = note("opened");
    ad->onAdClosed = note("closed");
    ad->show();  // not loaded: nothing shows
    EXPECT_EQ(ads.overlay(), nullptr);
    ad->load();
    awaitNetwork();
    seconds(0.6);
    ad->show();
    EXPECT_TRUE(events.empty()) << "events wait for the next frame";
    seconds(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
    engine::Object* overlay = ads.overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(e.find("HouseAdClose"), nullptr);
    // About 1.9 s are left after the six frames, and the countdown rounds up, so it still reads 2.
    EXPECT_EQ(overlay->child("HouseAdCountdown")->get<engine::Text>()->text, "Close in 2");
    // Brings the time shown to about 2.1 s, just past the countdown of 2 s.
    seconds(2);
    engine::Object* close = e.find("HouseAdClose");
    ASSERT_NE(close, nullptr);
    tap(screenOf(*close));
    seconds(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_EQ(ads.overlay(), nullptr);
}

TEST_F(HouseAdsTest, BannerIsAStripAtTheBottomUntilHidden) {
    auto banner = ads.createBanner("unit-b", engine::AdSize::standardBanner(), engine::AdPosition::Bottom);
    banner->onAdOpened = note("opened");
    banner->load();
    // The wish to hide is remembered while the load is still under way, so its completion does not
    // put up a strip.
    banner->hide();
    awaitNetwork();
    seconds(0.6);
    EXPECT_EQ(ads.bannerStrip(), nullptr) << "hidden before it loaded";
    // The banner is loaded by now, so show() makes the strip at once, without waiting for a frame.
    banner->show();
    engine::Object* strip = ads.bannerStrip();
    ASSERT_NE(strip, nullptr);
    auto bounds = strip->child("HouseBannerStrip")->get<engine::SpriteRenderer>()->bounds();
    // The world origin is at the screen's centre, so the bottom edge lies half a screen height
    // below zero. The strip must start exactly there and span the full width.
    float bottom = -e.screenHeight() / 2;
    EXPECT_FLOAT_EQ(bounds[0].y, bottom);
    EXPECT_FLOAT_EQ(bounds[1].y, bottom + engine::HouseAds::bannerHeight(e.screenWidth()));
    EXPECT_FLOAT_EQ(bounds[1].x - bounds[0].x, e.screenWidth());
    // Screen y counts upwards from the bottom, so this point is 40 units above the lower edge,
    // inside the strip.
    tap({540, 40});
    seconds(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
    EXPECT_EQ(hp.urls.opened, std::vector<std::string>{"https://example.com/promo"});
    banner->hide();
    EXPECT_EQ(ads.bannerStrip(), nullptr);
}

TEST_F(HouseAdsTest, TextsComeFromTheTableByKeyAndShownAdsFollowEveryChange) {
    // The last two fields are keys into the text table; the first two are the texts used while the
    // table has no entry for them.
    ads.config().creatives = {{"Headline", "Body", "", {}, "promoHeadline", "promoBody"}};
    auto ad = loadedRewarded();
    auto banner = ads.createBanner("unit-b", engine::AdSize::standardBanner(), engine::AdPosition::Bottom);
    banner->load();
    awaitNetwork();
    seconds(0.6);
    ad->show();
    seconds(1);
    engine::Object* overlay = ads.overlay();
    engine::Object* strip = ads.bannerStrip();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(strip, nullptr);
    auto text = [](engine::Object* root, const char* name) {
        // The search covers the named object and those below it, so a plain text and a control
        // with its label on a child are read the same way.
        return root->child(name)->findInChildren<engine::Text>(true)->text;
    };
    // Without a table: the built-in English and the creative's own texts.
    EXPECT_EQ(text(overlay, "HouseAdLabel"), "Rewarded video");
    EXPECT_EQ(text(overlay, "HouseAdHeadline"), "Headline");
    EXPECT_EQ(text(overlay, "HouseAdBody"), "Body");
    EXPECT_EQ(text(overlay, "HouseAdClose"), "Close");
    EXPECT_EQ(text(overlay, "HouseAdCountdown"), "Reward in 2 s");
    EXPECT_EQ(text(strip, "HouseBannerLabel"), "Ad");
    EXPECT_EQ(text(strip, "HouseBannerHeadline"), "Headline");

    // Replaces the texts while both ads are on screen. The fixed ones must change within this
    // call, since no frame runs before they are checked.
    ads.setTexts({{"adLabel", "Anuncio"}, {"adRewardedVideo", "Vídeo con premio"}, {"adRewardIn", "Premio en {0} s"},
                  {"adClose", "Cerrar"}, {"promoHeadline", "Titular"}, {"promoBody", "Cuerpo"}});
    EXPECT_EQ(text(overlay, "HouseAdLabel"), "Vídeo con premio");
    EXPECT_EQ(text(overlay, "HouseAdHeadline"), "Titular");
    EXPECT_EQ(text(overlay, "HouseAdBody"), "Cuerpo");
    EXPECT_EQ(text(overlay, "HouseAdClose"), "Cerrar");
    EXPECT_EQ(text(strip, "HouseBannerLabel"), "Anuncio");
    EXPECT_EQ(text(strip, "HouseBannerHeadline"), "Titular");
    // The countdown is the exception: its text is built anew as frames run, with the seconds put
    // in place of {0}. After 1.1 s, 1.9 s are left and shown as 2.
    seconds(0.1);
    EXPECT_EQ(text(overlay, "HouseAdCountdown"), "Premio en 2 s");
    seconds(2);
    EXPECT_EQ(text(overlay, "HouseAdCountdown"), "Reward earned") << "a key not given keeps its own text";

    // Long headlines wrap inside the screen rather than run off its edges.
    for (engine::Object* headline : {overlay->child("HouseAdHeadline"), strip->child("HouseBannerHeadline")}) {
        // The wrapping width must be set, hence above zero, and at most nine tenths of the screen
        // width.
        const float box = headline->require<engine::Text>().box.x;
        EXPECT_GT(box, 0.0f) << headline->name();
        EXPECT_LE(box, e.screenWidth() * 0.9f) << headline->name();
    }
}

TEST_F(HouseAdsTest, TheBannerDrawsAtTheOrderTheGameSets) {
    ads.setBannerOrder(90);  // before the banner is made
    auto banner = ads.createBanner("unit-b", engine::AdSize::standardBanner(), engine::AdPosition::Bottom);
    banner->load();
    awaitNetwork();
    seconds(0.6);
    engine::Object* strip = ads.bannerStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->child("HouseBannerStrip")->require<engine::SpriteRenderer>().sortingOrder, 90);
    // Texts are drawn one order above the strip's background, so 90 gives 91 and a later change to
    // 200 gives 201. Both have to move together or the background could cover the text.
    EXPECT_EQ(strip->child("HouseBannerHeadline")->require<engine::Text>().sortingOrder, 91);
    ads.setBannerOrder(200);  // and after
    EXPECT_EQ(strip->child("HouseBannerStrip")->require<engine::SpriteRenderer>().sortingOrder, 200);
    EXPECT_EQ(strip->child("HouseBannerLabel")->require<engine::Text>().sortingOrder, 201);
}

TEST(HouseAdsImmediate, ScriptedRunsLoadAtOnceAndPlayThrough) {
    engine::headless::HeadlessPlatform hp;
    // The headless platform has an ad network of its own; the fixture's timed one is not involved
    // here.
    hp.houseAds.config().reward = {"hints", 3};
    engine::Engine e{hp.platform()};
    auto ad = hp.ads.createRewarded("unit-r");
    std::vector<std::string> got;
    ad->onUserEarnedReward = [&](const engine::AdReward& r) { got.push_back(r.type); };
    ad->onAdClosed = [&] { got.push_back("closed"); };
    ad->load();
    // No frame and no waiting in between: in this mode the load is complete when load() returns.
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_EQ(e.find("HouseAds"), nullptr) << "nothing is made before an ad shows";
    ad->show();
    EXPECT_TRUE(got.empty());
    // Callbacks still wait for a frame, as in the timed mode, but a single one delivers both the
    // reward and the close.
    e.frame(1.0f / 60.0f);
    EXPECT_EQ(got, (std::vector<std::string>{"hints", "closed"}));
    EXPECT_EQ(hp.ads.log, (std::vector<std::string>{"load rewarded", "show rewarded", "reward 3", "closed rewarded"}));
    EXPECT_EQ(hp.houseAds.overlay(), nullptr);
}

TEST(MainThreadQueue, RunsWhatOtherThreadsPostInTheirOrderOnTheTakingThread) {
    engine::MainThreadQueue q;
    std::vector<std::thread> posters;
    // Sized before any thread starts, so no poster makes the outer vector move. The inner vectors
    // are filled only by the posted functions, which run later on this thread, so they need no
    // lock.
    std::vector<std::vector<int>> seen(4);
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            // The thread's number and the counter are copied, as the function runs after the loop
            // has ended.
            for (int i = 0; i < 500; ++i) q.post([&seen, t, i] { seen[size_t(t)].push_back(i); });
        });
    // Every poster has finished before the queue is taken, so a single take() must return all 2000
    // functions.
    for (auto& p : posters) p.join();
    for (auto& f : q.take()) f();
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), 500u);
        // Order is promised only within one thread's posts; how the four threads interleave is
        // left open.
        for (int i = 0; i < 500; ++i) EXPECT_EQ(s[size_t(i)], i);
    }
    EXPECT_EQ(q.size(), 0u);
}

}  // namespace

// A phone turned while an ad shows: the backdrop covers the whole window.
TEST_F(HouseAdsTest, TheOverlayCoversTheWindowAfterATurn) {
    auto ad = loadedRewarded();
    ad->show();
    ASSERT_NE(ads.overlay(), nullptr);
    const engine::Vec2 screen = e.screenSize();
    // A view wider than it is high at the same height: for a height of 1920 the width is about
    // 3413.
    const engine::Vec2 view{screen.y * 16 / 9, screen.y};
    e.setScreenSize(screen, view);
    seconds(0.1);
    const engine::Vec2 size = ads.overlay()->child("HouseAdBackground")->get<engine::SpriteRenderer>()->size;
    // The backdrop may be larger than the view but never smaller, or the game would show at its
    // edges. The frames just run are what lets the overlay adapt to the new size.
    EXPECT_GE(size.x, view.x);
    EXPECT_GE(size.y, view.y);
}
