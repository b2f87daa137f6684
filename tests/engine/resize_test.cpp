// Screen resizes: the screenResized hook, the components that follow the
// screen, and ScreenLayout.
#include "EngineFixture.h"

using namespace engine;

namespace {

struct ResizeProbe : Behaviour<ResizeProbe> {
    std::vector<std::string>* out = nullptr;
    // Each entry is name, screen height, view width, so "root 1920 3413" shows that both the
    // screen and the view were already updated when the hook ran.
    void screenResized() override {
        out->push_back(object().name() + " " + std::to_string(int(engine().screenHeight())) + " " +
                       std::to_string(int(engine().viewSize().x)));
    }
};

}  // namespace

TEST_F(EngineTest, AResizeReachesEveryComponentOfTheLoadedScenesParentsFirst) {
    e.registerScene("S", [&](Engine& en) {
        Object& root = en.create("root");
        root.add<ResizeProbe>().out = &journal;
        Object& closed = en.create("closed", &root);
        closed.add<ResizeProbe>().out = &journal;
        // Neither the inactive object nor the disabled component under it may miss the hook; both
        // are expected in the journal.
        closed.setActive(false);
        Object& child = en.create("child", &closed);
        auto& p = child.add<ResizeProbe>();
        p.out = &journal;
        p.enabled = false;
    });
    e.loadScene("S");
    frames(1);
    // With no view given, the view takes the screen's size, hence the width 1080 in the first
    // three entries.
    e.setScreenSize({1080, 2400});
    e.setScreenSize({1080, 2400});  // unchanged: nothing to tell
    e.setScreenSize({1080, 1920}, {3413, 1920});
    EXPECT_EQ(journal, (std::vector<std::string>{"root 2400 1080", "closed 2400 1080", "child 2400 1080",
                                                 "root 1920 3413", "closed 1920 3413", "child 1920 3413"}));
    // The view is never smaller than the screen.
    e.setScreenSize({1080, 1920}, {500, 100});
    // Both sides asked for, 500 and 100, are below the screen's, so each is raised to it.
    EXPECT_EQ(e.viewSize(), (Vec2{1080, 1920}));
}

TEST_F(EngineTest, RectsCamerasAndLayoutsFollowTheScreen) {
    int runs = 0;
    Vec2 seen{0, 0};
    e.registerScene("S", [&](Engine& en) {
        Object& cam = en.create("cam");
        cam.tag = "MainCamera";
        cam.add<Camera>().followScreen = true;
        Object& fixed = en.create("fixed");
        // Without followScreen the size set here must survive each resize.
        fixed.add<Camera>().orthographicSize = 100;
        Object& canvas = en.create("canvas");
        canvas.add<Rect>().fillScreen = true;
        canvas.setActive(false);  // a closed screen is right when it opens
        Object& layout = en.create("layout");
        // The function outlives the scene builder's call, but runs and seen are locals of the
        // test, so the references stay valid for later resizes.
        layout.add<ScreenLayout>().apply = [&](Engine& x) {
            ++runs;
            seen = x.viewSize();
            // A failing layout is logged and the others still run.
            if (x.viewSize().x > 2000) throw Missing("too wide");
        };
    });
    e.setScreenSize({1080, 2000});
    e.loadScene("S");
    EXPECT_EQ(runs, 1);  // laid out once when built
    // Half the screen height: 2000 / 2.
    EXPECT_FLOAT_EQ(e.mainCamera()->orthographicSize, 1000);
    e.setScreenSize({1080, 2340}, {1200, 2340});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(seen, (Vec2{1200, 2340}));
    EXPECT_FLOAT_EQ(e.mainCamera()->orthographicSize, 1170);
    // The visible height is 2 * 1170 = 2340 units over 2340 screen units.
    EXPECT_FLOAT_EQ(e.mainCamera()->unitsPerScreenUnit(), 1);
    EXPECT_FLOAT_EQ(e.require("fixed").require<Camera>().orthographicSize, 100);
    Object* canvas = nullptr;
    for (auto& r : e.activeScene()->roots())
        if (r->name() == "canvas") canvas = r.get();
    ASSERT_NE(canvas, nullptr);
    // The rect takes the screen's width, 1080, not the view's 1200.
    EXPECT_EQ(canvas->require<Rect>().size, (Vec2{1080, 2340}));
    e.setScreenSize({1080, 1920}, {3413, 1920});
    // The count goes up before the throw, so the failing third run is included.
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(logged("screenResized of 'layout'"));
    // The layout's exception stays inside the resize, and the camera still gets 1920 / 2.
    EXPECT_FLOAT_EQ(e.mainCamera()->orthographicSize, 960);
}
