// The game's start as the window shows it: no frame that is drawn shows a
// screen before its `started` hooks have set it up.
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;

TEST(Startup, EveryDrawnFrameShowsTheMenuAloneWithItsButtonsPoppingIn) {
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    e.setScreenSize({1080, 1920});
    registerScenes(e);
    e.loadScene(firstScene());
    int drawn = 0;
    float lastScale = 0;
    for (int f = 0; f < 120; ++f) {
        // As the window steps: what was loaded starts in a frame of no time,
        // and a frame that leaves starts pending is not drawn.
        e.frame(e.startsPending() ? 0 : 1 / 60.f);
        if (e.startsPending()) continue;
        Object* menu = e.find("all_mainMenu");
        if (!menu) continue;
        SCOPED_TRACE("frame " + std::to_string(f) + ", drawn frame " + std::to_string(drawn));
        ++drawn;
        // The screens loaded beside the menu wait out of view.
        for (const char* aside : {"all_level", "all_game"}) {
            Object* o = e.find(aside);
            if (!o) continue;
            Vec2 at = e.mainCamera()->worldToScreen(o->position()).xy();
            EXPECT_GE(std::fabs(at.x - e.screenWidth() / 2), e.screenWidth() * 0.9f) << aside;
        }
        // The Play button pops in from nothing and only grows.
        Object& play = e.require("btnStart");
        if (drawn == 1) {
            EXPECT_LT(play.localScale.x, 0.01f);
        }
        EXPECT_GE(play.localScale.x + 1e-4f, std::min(lastScale, 1.0f));
        lastScale = std::max(lastScale, play.localScale.x);
    }
    EXPECT_GT(drawn, 30);
    EXPECT_GT(lastScale, 0.99f);
}
