// The house ads inside the game: drawn in the player's language, following a
// change of it, and the banner under the veil of an open panel.
#include "ScreenFixture.h"
#include "services/Localization.h"

#include <chrono>
#include <thread>

using engine::Object;

namespace {

// The game screen over a house-ad network that draws its ads, in Spanish.
struct DrawnAdsTest : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};

    DrawnAdsTest() {
        engine::HouseAds::Config& c = hp.houseAds.config();
        c.immediate = false;
        c.loadSeconds = 0;
        c.creatives = {{"Stuck on a board?", "", "", {}, "adHeadline0", ""}};
        hp.prefs->setString("PlayerLanguage", "spanish");
        hp.prefs->setInt("tipRemain", 0);
        startAt(e, "Game", 3);
        Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects& out) {
            s.jump(p, 0, 1, out);  // from the second level on, the banner shows
        });
        settle();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    // Lets the network thread answer every load, then runs the frames that hand them over.
    void settle() {
        for (int i = 0; i < 200 && hp.houseAds.pendingEvents() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frames(30);
    }
    static std::string text(Object* root, const char* name) {
        return root->child(name)->findInChildren<engine::Text>(true)->text;
    }
    engine::Vec2 bannerPoint() {
        Object* strip = hp.houseAds.bannerStrip()->child("HouseBannerStrip");
        auto b = strip->require<engine::SpriteRenderer>().bounds();
        engine::Vec3 p = e.mainCamera()->worldToScreen({(b[0].x + b[1].x) / 2, (b[0].y + b[1].y) / 2, 0});
        return {p.x, p.y};
    }
};

TEST_F(DrawnAdsTest, TheAdsSpeakThePlayersLanguageAndFollowAChange) {
    Object* banner = hp.houseAds.bannerStrip();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(text(banner, "HouseBannerLabel"), "Anuncio");
    EXPECT_EQ(text(banner, "HouseBannerHeadline"), "¿Atascado en un tablero?");

    // No hint left: yes asks for the rewarded video.
    e.require("btnTip").require<engine::Button>().click();
    frames(20);
    e.require("btnYes").require<engine::Button>().click();
    frames(2);
    Object* video = hp.houseAds.overlay();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(text(video, "HouseAdLabel"), "Vídeo con premio");
    EXPECT_EQ(text(video, "HouseAdClose"), "Cerrar");
    EXPECT_EQ(text(video, "HouseAdCountdown").rfind("Premio en ", 0), 0u) << text(video, "HouseAdCountdown");

    Localization::Instance()->SetLanguage(0);
    EXPECT_EQ(text(banner, "HouseBannerHeadline"), "Stuck on a board?");
    EXPECT_EQ(text(video, "HouseAdLabel"), "Rewarded video");
    frames(1);
    EXPECT_EQ(text(video, "HouseAdCountdown").rfind("Reward in ", 0), 0u) << text(video, "HouseAdCountdown");
}

TEST_F(DrawnAdsTest, AnOpenPanelsVeilLiesOverTheBannerAndTakesItsPresses) {
    Object* banner = hp.houseAds.bannerStrip();
    ASSERT_NE(banner, nullptr);
    Object* strip = banner->child("HouseBannerStrip");
    EXPECT_EQ(e.pick(bannerPoint()), strip) << "with no panel open the banner takes its presses";
    const int bannerOrder = strip->require<engine::SpriteRenderer>().sortingOrder;
    EXPECT_GT(bannerOrder, e.require("btnRetry").findInChildren<engine::SpriteRenderer>()->sortingOrder)
        << "the banner lies over the bars";

    e.require("btnTip").require<engine::Button>().click();
    frames(20);
    Object* veil = e.find("overlay");
    ASSERT_NE(veil, nullptr);
    EXPECT_GT(veil->require<engine::SpriteRenderer>().sortingOrder, bannerOrder);
    EXPECT_EQ(e.pick(bannerPoint()), veil) << "the veil dims the banner and takes the press";
}

}  // namespace
