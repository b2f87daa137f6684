// Picking the collider under the pointer: while the frame reads the
// pointer's samples it goes through an index of the colliders' boxes, and
// must find what testing every collider finds.
#include "EngineFixture.h"

#include <random>

using namespace engine;

namespace {

// Picks a list of points from inside the frame's input (its pressed hook).
struct Probe : Behaviour<Probe> {
    std::vector<Vec2> points;
    std::vector<Object*> found;
    void pressed() override {
        found.clear();
        for (Vec2 p : points) found.push_back(engine().pick(p));
    }
};

Object& box(Engine& e, const char* name, Object* parent, Vec3 at, Vec2 size, int order = 0) {
    Object& o = e.create(name, parent);
    o.localPosition = at;
    auto& sr = o.add<SpriteRenderer>();
    sr.sortingOrder = order;
    o.add<BoxCollider>().size = size;
    return o;
}

}  // namespace

// A board of cells under a moved and scaled parent, overlapping boxes of
// different sorting orders, rotated ones, a veil over everything, a collider
// collapsed to nothing (rotated, so its test finds every point in it),
// inactive and disabled ones: at random points and on the cells' edges the
// index picks what the full test picks.
TEST_F(EngineTest, PickingThroughTheIndexFindsWhatTestingEveryColliderFinds) {
    Object& camera = e.create("camera");
    camera.tag = "MainCamera";
    camera.add<Camera>().orthographicSize = 960;
    Object& board = e.create("board");
    board.localPosition = {-300, -200, 0};
    board.localScale = {1.5f, 1.5f, 1};
    std::vector<Vec2> points;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            box(e, "cell", &board, {float(x) * 30, float(y) * 30, 0}, {30, 30});
            // Every cell's corner, where neighbours meet, in screen units.
            points.push_back({540 - 300 + float(x) * 45 - 22.5f, 960 - 200 + float(y) * 45 - 22.5f});
        }
    box(e, "over", nullptr, {0, 0, 0}, {200, 120}, 3);
    box(e, "under", nullptr, {50, 40, 0}, {300, 300}, -1);
    box(e, "turned", nullptr, {-200, 300, 0}, {160, 40}, 2).localRotation = 30;
    Object& nested = box(e, "nested", &box(e, "holder", nullptr, {250, -300, 0}, {10, 10}), {40, 40, 0}, {80, 80});
    nested.parent()->localRotation = 45;
    box(e, "collapsed", nullptr, {100, 100, 0}, {50, 50}, 1).localScale = {0, 0, 1};
    e.find("collapsed")->localRotation = 10;
    box(e, "hidden", nullptr, {-100, -100, 0}, {400, 400}, 5).setActive(false);
    box(e, "off", nullptr, {100, -100, 0}, {400, 400}, 5).get<BoxCollider>()->enabled = false;
    Object& veil = box(e, "veil", nullptr, {0, 0, 0}, {1080, 1920}, -5);
    Object& probe = box(e, "probe", nullptr, {-500, 900, 0}, {20, 20}, 10);
    auto& pr = probe.add<Probe>();
    std::mt19937 rng(3);
    for (int i = 0; i < 600; ++i) points.push_back({float(rng() % 1200) - 60, float(rng() % 2000) - 40});
    pr.points = points;
    Vec2 probeAt = {540 - 500, 960 + 900};
    frames(1);

    struct Case {
        const char* what;
        bool veilOn;
    };
    for (const Case& c : {Case{"with the veil", true}, Case{"without the veil", false}}) {
        SCOPED_TRACE(c.what);
        veil.setActive(c.veilOn);
        e.pointerDown(probeAt);
        frames(1);
        e.pointerUp(probeAt);
        frames(1);
        ASSERT_EQ(pr.found.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(pr.found[i], e.pick(points[i])) << "point " << points[i].x << ", " << points[i].y;
    }
}

// Between two samples of one frame a hook may show, hide or make a
// collider: the next sample sees it.
TEST_F(EngineTest, ASampleSeesCollidersThatTheSampleBeforeShowedHidOrMade) {
    struct Maker : Behaviour<Maker> {
        Object* shown = nullptr;
        void entered() override {
            if (shown) shown->setActive(!shown->activeSelf());
            Object& made = engine().create("made");
            made.localPosition = {300, 0, 0};
            made.add<BoxCollider>().size = {100, 100};
        }
    };
    Object& a = box(e, "a", nullptr, {-300, 0, 0}, {100, 100});
    Object& b = box(e, "b", nullptr, {0, 0, 0}, {100, 100});
    b.setActive(false);
    auto& maker = a.add<Maker>();
    maker.shown = &b;
    struct Seen : Behaviour<Seen> {
        std::vector<std::string>* out = nullptr;
        void entered() override { out->push_back(object().name()); }
    };
    std::vector<std::string> seen;
    b.add<Seen>().out = &seen;
    frames(1);
    // Over a (which shows b and makes "made"), then over b, then over "made".
    e.pointerMove({540 - 300, 960});
    e.pointerMove({540, 960});
    e.pointerMove({540 + 300, 960});
    e.frame(1 / 60.0f);
    EXPECT_TRUE(b.activeSelf());
    EXPECT_EQ(e.hoveredObject(), e.find("made"));
    EXPECT_EQ(seen, std::vector<std::string>{"b"});
}

// A box with no size of its own takes it from the object's sprite, else its
// rect, else its text's box; it follows those drawables as they come and go.
TEST_F(EngineTest, ABoxSizedByItsDrawableFollowsTheDrawablesThatComeAndGo) {
    Object& o = e.create("o");
    auto& c = o.add<BoxCollider>();
    auto box = [&] { return c.localBox(); };
    EXPECT_EQ(box()[1], Vec2(0, 0));
    auto& t = o.add<Text>();
    t.box = {30, 10};
    EXPECT_EQ(box()[0], Vec2(-15, -5));
    auto& rc = o.add<Rect>();
    rc.size = {40, 20};
    rc.pivot = {0, 0};
    EXPECT_EQ(box()[0], Vec2(0, 0));
    EXPECT_EQ(box()[1], Vec2(40, 20));
    auto& sr = o.add<SpriteRenderer>();
    sr.size = {8, 6};
    EXPECT_EQ(box()[1], Vec2(8, 6));  // with no picture, the rect's pivot
    sr.size = {10, 4};  // its fields are read each time
    EXPECT_EQ(box()[1], Vec2(10, 4));
    e.destroy(sr);
    EXPECT_EQ(box()[1], Vec2(40, 20));
    e.destroy(rc);
    EXPECT_EQ(box()[1], Vec2(15, 5));
    // A copy finds its own object's drawables.
    Object& copy = e.instantiate(o);
    copy.require<Text>().box = {2, 2};
    EXPECT_EQ(copy.require<BoxCollider>().localBox()[1], Vec2(1, 1));
    EXPECT_EQ(box()[1], Vec2(15, 5));
    // Showing, hiding and moving objects keeps what was found (the drawables
    // are the same); a drawable added anywhere has it found again.
    const uint64_t before = e.drawablesVersion();
    Object& other = e.create("other");
    o.setActive(false);
    o.setParent(&other);
    o.setActive(true);
    EXPECT_EQ(e.drawablesVersion(), before);
    EXPECT_EQ(box()[1], Vec2(15, 5));
    o.add<SpriteRenderer>().size = {6, 2};
    EXPECT_NE(e.drawablesVersion(), before);
    EXPECT_EQ(box()[1], Vec2(3, 1));
}
