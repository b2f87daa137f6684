// Objects, hooks, failures, cloning, finding and scenes.
#include "EngineFixture.h"

#include <algorithm>

using namespace engine;

namespace {
// Keeps the entries of one tag and strips the prefix: with tag "c", "c:shown" becomes "shown" and
// "a:shown" is dropped. Searching backwards from position 0 can match only at the start of the
// string.
std::vector<std::string> only(const std::vector<std::string>& j, const std::string& tag) {
    std::vector<std::string> out;
    for (auto& s : j)
        if (s.rfind(tag + ":", 0) == 0) out.push_back(s.substr(tag.size() + 1));
    return out;
}
}  // namespace

TEST_F(EngineTest, HookOrderCreatedShownThenStartedBeforeFirstFrame) {
    e.registerScene("Two", [&](Engine& en) {
        auto& a = en.create("a");
        auto& ra = a.add<Recorder>();
        ra.out = &journal;
        ra.tag = "a";
        auto& b = en.create("b");
        auto& rb = b.add<Recorder>();
        rb.out = &journal;
        rb.tag = "b";
        // Fields set after add are in place when created runs.
        EXPECT_TRUE(journal.empty());
    });
    e.loadScene("two");  // names match without regard to case
    // The hooks wait until the scene's builder has returned, then run object by object, created
    // and shown together.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:created", "a:shown", "b:created", "b:shown"}));
    journal.clear();
    frames(2);
    // Both components start before either gets its first frame, and the second frame starts
    // nothing again.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:started", "b:started", "a:frame", "b:frame", "a:frame", "b:frame"}));
}

TEST_F(EngineTest, InactiveObjectsWaitForActivation) {
    auto& parent = e.create("parent");
    parent.setActive(false);
    auto& child = e.create("child", &parent);
    auto& r = child.add<Recorder>();
    r.out = &journal;
    r.tag = "c";
    frames(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is still on; its inactive parent is enough to hide it from find.
    EXPECT_EQ(e.find("child"), nullptr);
    parent.setActive(true);
    // Activation runs these hooks inside setActive, with no frame in between.
    EXPECT_EQ(journal, (std::vector<std::string>{"c:created", "c:shown"}));
    frames(1);
    // Hiding and showing again adds only hidden and shown. Created and started run once in a
    // component's life.
    parent.setActive(false);
    parent.setActive(true);
    EXPECT_EQ(only(journal, "c"), (std::vector<std::string>{"created", "shown", "started", "frame", "hidden", "shown"}));
}

TEST_F(EngineTest, ThrowingHookEndsOnlyThatHandler) {
    auto& o = e.create("o");
    auto& r = o.add<Recorder>();
    r.out = &journal;
    r.tag = "o";
    r.throwIn = true;
    r.throwHook = "frame";
    auto& p = e.create("p");
    auto& rp = p.add<Recorder>();
    rp.out = &journal;
    rp.tag = "p";
    frames(3);
    // Three entries in three frames show that a throwing component keeps getting its hook, and the
    // count for "p" shows that the failure does not cut the frame short for others.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "o:frame"), 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p:frame"), 3);
    EXPECT_TRUE(logged("error in frame of 'o': fails in frame"));
}

TEST_F(EngineTest, FailureInButtonTweenCallbackDelayedCallAndRoutineIsLogged) {
    auto& o = e.create("o");
    auto& r = o.add<Recorder>();
    r.out = &journal;
    r.tag = "o";
    o.add<Button>().addListener([&](Object& pressed) {
        journal.push_back("clicked " + pressed.name());
        throw Missing("button step");
    });
    // The tween's 0.1 s and the delayed call's 0.05 s both fit in the 12 frames run below, which
    // last 0.2 s at 60 frames a second.
    e.tweens().scale(o, {2, 2, 2}, 0.1f).onComplete([&] {
        journal.push_back("tween done");
        throw Missing("tween step");
    });
    e.invoke(r, "boom", 0.05f);
    struct Runner : Behaviour<Runner> {
        int* steps = nullptr;
        // Static, so the routine holds just the pointer to the counter, which must outlive it. The
        // first increment happens inside startRoutine, the second in a later frame just before the
        // throw, hence the expected count of 2.
        static Routine go(int* s) {
            ++*s;
            co_await engine::nextFrame();
            ++*s;
            throw Missing("routine step");
        }
    };
    int steps = 0;
    auto& run = o.add<Runner>();
    run.startRoutine(Runner::go(&steps));
    o.require<Button>().click();
    frames(12);
    EXPECT_EQ(steps, 2);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "clicked o"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "tween done"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "o:boom"), journal.end());
    for (const char* m : {"button step", "tween step", "boom", "routine step"}) EXPECT_TRUE(logged(m)) << m;
    EXPECT_FLOAT_EQ(o.localScale.x, 2);  // changes before the failing step stay
}

TEST_F(EngineTest, FindIsByActiveNameAndFollowsRenamesAndDestruction) {
    auto& a = e.create("same");
    auto& b = e.create("same");
    // With two active objects of the same name, the one created first is found. Once it is
    // inactive the search falls through to the second.
    EXPECT_EQ(e.find("same"), &a);
    a.setActive(false);
    EXPECT_EQ(e.find("same"), &b);
    b.setName("other");
    EXPECT_EQ(e.find("same"), nullptr);
    EXPECT_EQ(e.find("other"), &b);
    auto& kid = e.create("kid", &b);
    EXPECT_EQ(b.child("kid"), &kid);
    EXPECT_EQ(b.child("nobody"), nullptr);
    EXPECT_THROW(e.require("nobody"), Missing);
    EXPECT_THROW(b.requireChild(3), Missing);
    e.frame(0.01f);
    // Destroyed inside a frame: gone from lookups at once, freed at the end of the frame.
    struct Killer : Behaviour<Killer> {
        Object* victim = nullptr;
        bool* seenAlive = nullptr;
        void frame() override {
            if (!victim) return;
            // Taken before the destroy to show the difference between the two lookups: a Ref to an
            // object still resolves until the end of the frame, while find stops seeing it at
            // once. A ComponentRef, by contrast, is already empty at this point.
            Ref r(victim);
            engine().destroy(*victim);
            *seenAlive = r.get() != nullptr && engine().find("other") == nullptr;
            // The object is freed when this frame ends, and the test runs a second one, so the
            // pointer must not be used again.
            victim = nullptr;
        }
    };
    bool seenAlive = false;
    auto& k = e.create("killer").add<Killer>();
    k.victim = &b;
    k.seenAlive = &seenAlive;
    Ref kidRef(kid);
    frames(2);
    EXPECT_TRUE(seenAlive);
    // Only the parent was destroyed; the child went with it.
    EXPECT_EQ(kidRef.get(), nullptr);
    EXPECT_EQ(e.find("kid"), nullptr);
}

TEST_F(EngineTest, DestroyRunsHooksOnWholeSubtree) {
    auto& root = e.create("root");
    auto& kid = e.create("kid", &root);
    for (auto* o : {&root, &kid}) {
        auto& r = o->add<Recorder>();
        r.out = &journal;
        r.tag = o->name();
    }
    // Discards whatever the setup wrote, so that the list below holds the destruction alone.
    journal.clear();
    e.destroy(root);
    // The parent comes first, and each object finishes its hidden and destroyed pair before the
    // next one begins.
    EXPECT_EQ(journal, (std::vector<std::string>{"root:hidden", "root:destroyed", "kid:hidden", "kid:destroyed"}));
    // Outside a frame there is no end of frame to wait for, so the objects are already gone when
    // destroy returns.
    EXPECT_EQ(e.objectCount(), 0u);
}

struct Holder : Behaviour<Holder> {
    Ref target;
    int value = 0;
    // Called on the copy while a tree is cloned. A target inside the copied tree is switched to
    // its clone, and one outside it is left as it was. A component holding a reference without
    // such an override would go on pointing into the template.
    void remap(const CloneMap& m) override { m.fix(target); }
};

TEST_F(EngineTest, CloneCopiesTreeComponentsAndRetargetsInnerReferences) {
    auto& outside = e.create("outside");
    auto& tmpl = e.createTemplate("cell");
    tmpl.localScale = {2, 3, 1};
    auto& fill = e.create("fill", &tmpl);
    // Inactive on purpose, to check that the clone takes over each child's own active flag.
    e.create("second", &tmpl).setActive(false);
    auto& h = tmpl.add<Holder>();
    h.target = Ref(fill);
    h.value = 7;
    // The second holder points out of the tree, so one clone covers both outcomes of remap.
    auto& h2 = fill.add<Holder>();
    h2.target = Ref(outside);
    tmpl.add<SpriteRenderer>().color = Color(1, 0, 0, 1);
    EXPECT_EQ(e.find("cell"), nullptr);  // templates are never found

    auto& parent = e.create("container");
    Object& c = e.instantiate(tmpl, &parent);
    EXPECT_EQ(c.parent(), &parent);
    EXPECT_EQ(c.childCount(), 2u);
    EXPECT_EQ(c.localScale, (Vec3{2, 3, 1}));
    EXPECT_FALSE(c.childAt(1)->activeSelf());
    auto& ch = c.require<Holder>();
    EXPECT_EQ(ch.value, 7);
    EXPECT_EQ(ch.target.get(), c.childAt(0));        // points into the clone
    EXPECT_EQ(c.childAt(0)->require<Holder>().target.get(), &outside);  // outside refs kept
    EXPECT_EQ(c.require<SpriteRenderer>().color, Color(1, 0, 0, 1));
    // The clone carries the template's name, and as the template itself is not found, the name
    // leads to the clone.
    EXPECT_EQ(e.find("cell"), &c);
    // The template is untouched.
    EXPECT_EQ(h.target.get(), &fill);
}

TEST_F(EngineTest, ScenesReplaceAdditiveAsyncAndKeptObjects) {
    e.registerScene("First", [&](Engine& en) {
        auto& keep = en.create("Keeper");
        // Marks the object to survive the replacing load of "Second" below, which removes
        // "firstOnly" from the same scene.
        en.keepAcrossLoads(keep);
        en.create("firstOnly");
    });
    e.registerScene("Second", [&](Engine& en) { en.create("secondOnly"); });
    e.registerScene("Third", [&](Engine& en) { en.create("thirdOnly"); });
    e.loadScene("First");
    EXPECT_NE(e.find("firstOnly"), nullptr);
    e.loadScene("Second");
    EXPECT_EQ(e.find("firstOnly"), nullptr);
    EXPECT_NE(e.find("Keeper"), nullptr);
    EXPECT_EQ(e.activeScene()->name(), "Second");
    // An additive load keeps the objects already there and leaves the earlier scene as the active
    // one.
    e.loadScene("Third", LoadMode::Additive);
    EXPECT_NE(e.find("secondOnly"), nullptr);
    EXPECT_NE(e.find("thirdOnly"), nullptr);
    EXPECT_EQ(e.activeScene()->name(), "Second");

    // Only queues the load: the old scene stays in place until the next frame, which leaves time
    // to attach the callback before it is run.
    auto op = e.loadSceneAsync("first");
    bool done = false;
    op->completed.push_back([&] { done = true; });
    EXPECT_FALSE(op->isDone);
    EXPECT_NE(e.find("secondOnly"), nullptr);
    e.frame(0.016f);
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(done);
    EXPECT_EQ(e.find("secondOnly"), nullptr);
    EXPECT_NE(e.find("firstOnly"), nullptr);
    EXPECT_THROW(e.loadScene("nowhere"), Missing);
}

TEST_F(EngineTest, LoadRequestedInsideAFrameHappensAtItsEnd) {
    e.registerScene("A", [&](Engine& en) { en.create("inA"); });
    e.registerScene("B", [&](Engine& en) { en.create("inB"); });
    e.loadScene("A");
    struct Loader : Behaviour<Loader> {
        bool* sawOldScene = nullptr;
        void frame() override {
            // The component asking for the load lives in the scene being replaced. Swapping at
            // once would destroy it in the middle of its own hook, so the old scene must still be
            // found on the next line.
            engine().loadScene("B");
            *sawOldScene = engine().find("inA") != nullptr;
        }
    };
    bool saw = false;
    e.require("inA").add<Loader>().sawOldScene = &saw;
    // The first frame asks for the load and performs it at its end; the second runs in the new
    // scene, where no Loader is left to ask again.
    frames(2);
    EXPECT_TRUE(saw);
    EXPECT_EQ(e.find("inA"), nullptr);
    EXPECT_NE(e.find("inB"), nullptr);
}

TEST_F(EngineTest, MessagesReachActiveDescendantsWithoutReceivers) {
    auto& root = e.create("root");
    auto& a = e.create("a", &root);
    auto& b = e.create("b", &root);
    auto& c = e.create("c", &b);
    e.create("plain", &root);  // no components: nothing happens
    for (auto* o : {&a, &c}) {
        auto& r = o->add<Recorder>();
        r.out = &journal;
        r.tag = o->name();
    }
    journal.clear();
    root.broadcast("brellowWin");
    // "c" is a grandchild of the root, so the message goes down the whole tree and not just to
    // direct children.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:brellowWin", "c:brellowWin"}));
    journal.clear();
    b.setActive(false);
    // Deactivating "b" makes "c" write its hidden hook, which is not part of the message under
    // test.
    journal.clear();
    root.broadcast("brellowWin");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:brellowWin"}));
}

TEST_F(EngineTest, DelayedCallsRunOnTimeAndDieWithTheirComponent) {
    auto& o = e.create("o");
    auto& r = o.add<Recorder>();
    r.out = &journal;
    r.tag = "o";
    auto& gone = e.create("gone");
    auto& rg = gone.add<Recorder>();
    rg.out = &journal;
    rg.tag = "gone";
    r.invoke("gameWin", 2.0f);
    // Due after 0.75 s, but its object is destroyed after 0.5 s, so the call must be dropped with
    // it.
    rg.invoke("playWinConfettiPS", 0.75f);
    journal.clear();
    frames(30);  // 0.5 s
    e.destroy(gone);
    frames(60);  // 1.5 s
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "o:gameWin"), 0);
    // Brings the total to 121 frames, about 2.017 s. The extra frame past 2.0 s keeps the rounding
    // of summed frame times from deciding the result.
    frames(31);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "o:gameWin"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "gone:playWinConfettiPS"), 0);
}

struct Gap : Behaviour<Gap> {
    int stage = 0;
    // A member routine that works on its own component through this, so it may not outlive it.
    // Stopping routines along with their component is what makes that hold.
    Routine run() {
        stage = 1;
        co_await engine::wait(0.2f);
        stage = 2;
        co_await engine::nextFrame();
        stage = 3;
    }
};

TEST_F(EngineTest, RoutinesWaitAndStopWithDeactivationOrDestruction) {
    auto& o = e.create("o");
    auto& g = o.add<Gap>();
    g.startRoutine(g.run());
    EXPECT_EQ(g.stage, 1);  // runs at once up to its first wait
    frames(11);             // 0.183 s
    EXPECT_EQ(g.stage, 1);
    frames(1);  // 0.2 s
    EXPECT_EQ(g.stage, 2);
    frames(1);
    EXPECT_EQ(g.stage, 3);
    // A routine that has run to its end is dropped from the engine's count.
    EXPECT_EQ(e.routineCount(), 0u);

    g.startRoutine(g.run());
    o.setActive(false);
    o.setActive(true);
    // 20 frames last 0.33 s, longer than the 0.2 s wait, so a routine that was still alive would
    // have moved on to stage 2.
    frames(20);
    EXPECT_EQ(g.stage, 1);  // stopped by the deactivation

    auto& p = e.create("p");
    auto& gp = p.add<Gap>();
    gp.startRoutine(gp.run());
    e.destroy(p);
    frames(20);
    EXPECT_EQ(e.routineCount(), 0u);
}

TEST_F(EngineTest, PointerHooksGoToTheRightObjects) {
    auto cam = &e.create("cam");
    cam->tag = "MainCamera";
    // Half the visible height in world units. On a screen 1920 pixels high, one unit is then one
    // pixel, which the helper below relies on.
    cam->add<Camera>().orthographicSize = 960;
    auto make = [&](const char* name, float x, int order) -> Object& {
        auto& o = e.create(name);
        o.localPosition = {x, 0, 0};
        auto& sr = o.add<SpriteRenderer>();
        sr.size = {100, 100};
        sr.sortingOrder = order;
        o.add<BoxCollider>();
        auto& r = o.add<Recorder>();
        r.out = &journal;
        r.tag = name;
        return o;
    };
    make("left", -100, 1);
    make("right", 0, 1);
    // "right" has the same place and size but a lower sorting order, so it gets no pointer hooks
    // in this test.
    make("over", 0, 5);  // on top of "right"
    for (auto* o : {"left", "right", "over"}) e.require(o).require<Recorder>().enabled = true;
    // Turns a world x into a screen point at mid height: -100 becomes 440, 0 becomes the centre at
    // 540.
    auto at = [&](float wx) { return Vec2{540 + wx, 960}; };
    // Lets the components start first, or their started hooks would show up in the first step's
    // journal.
    frames(1);
    auto step = [&] {
        journal.clear();
        e.frame(0.016f);
        // Frame hooks come from all three objects in each step and would drown the pointer hooks
        // being compared.
        std::erase_if(journal, [](const std::string& s) { return s.ends_with(":frame"); });
    };
    e.pointerDown(at(-100));
    step();
    EXPECT_EQ(journal, (std::vector<std::string>{"left:pressed", "left:entered", "left:hovered", "left:dragged"}));
    e.pointerMove(at(0));
    step();
    // Dragging stays with the object that was pressed, even when the pointer is over another.
    // Entering and hovering follow the pointer.
    EXPECT_EQ(journal, (std::vector<std::string>{"left:exited", "over:entered", "over:hovered", "left:dragged"}));
    e.pointerUp(at(0));
    step();
    // The release also goes to the object that was pressed, not to the one under the pointer.
    EXPECT_EQ(journal, (std::vector<std::string>{"left:released", "over:hovered"}));
    e.pointerMove(at(300));
    step();
    // Nothing is held any more, so this move brings no dragged hook.
    EXPECT_EQ(journal, (std::vector<std::string>{"over:exited"}));
    EXPECT_EQ(e.touchCount(), 0);

    // Samples reported between two frames are each a step of their own, in
    // order; the frame hooks still run once.
    e.pointerDown(at(-100));
    e.pointerMove(at(0));
    e.pointerMove(at(-100));
    e.pointerMove(at(0));
    e.pointerUp(at(0));
    // The five reports above are only queued; their hooks run inside the next frame.
    journal.clear();
    e.frame(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "left:pressed", "left:entered", "left:hovered", "left:dragged",  // the press
                           "left:exited", "over:entered", "over:hovered", "left:dragged",   // sample 1
                           "over:exited", "left:entered", "left:hovered", "left:dragged",   // sample 2
                           "left:exited", "over:entered", "over:hovered", "left:dragged",   // sample 3
                           "left:released", "over:hovered",                                  // the release
                           "left:frame", "right:frame", "over:frame"}));
    // A second finger going down is not a sample of the pointer that drives.
    e.pointerDown(at(-100));
    e.pointerDown(at(300));
    journal.clear();
    e.frame(0.016f);
    // The one drag belongs to the first press. A second one would mean that the other finger had
    // been taken as a further sample.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "left:dragged"), 1) << ::testing::PrintToString(journal);
}

TEST_F(EngineTest, ButtonClicksOnlyWhenReleasedOverItAndInteractable) {
    auto& b = e.create("btnPlay");
    b.add<Image>().size = {200, 100};
    b.add<BoxCollider>();
    auto& btn = b.add<Button>();
    std::vector<std::string> clicks;
    btn.addListener([&](Object& o) { clicks.push_back(o.name()); });
    Vec2 centre{540, 960};
    // Press and release arrive before the same frame and still count as one click.
    e.pointerDown(centre);
    e.pointerUp(centre);
    e.frame(0.016f);
    e.pointerDown(centre);
    e.frame(0.016f);
    e.pointerUp({1000, 100});  // slid off
    e.frame(0.016f);
    // Of the three attempts only the first may click: the second was released elsewhere, and this
    // one finds the button switched off.
    btn.interactable = false;
    e.pointerDown(centre);
    e.pointerUp(centre);
    e.frame(0.016f);
    EXPECT_EQ(clicks, (std::vector<std::string>{"btnPlay"}));
    EXPECT_EQ(e.touchCount(), 1);  // the touch ended this frame
    e.frame(0.016f);
    EXPECT_EQ(e.touchCount(), 0);
    // A second finger going down while one is held is ignored.
    btn.interactable = true;
    e.pointerDown(centre);
    e.pointerDown({1000, 100});
    // Ends the touch of the first finger, which still drives, so it makes the second click.
    e.pointerUp(centre);
    e.frame(0.016f);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(EngineTest, RectCornersAndCameraMapping) {
    auto& canvas = e.create("Canvas");
    auto& r = canvas.add<Rect>();
    r.fillScreen = true;
    // Set after the rectangle was told to fill the screen, so its corners must follow the new
    // size.
    e.setScreenSize({1080, 2340});
    auto c = r.localCorners();
    // Corner 0 is the lower left one; corner 3 lies across the width from it and corner 1 across
    // the height.
    EXPECT_FLOAT_EQ(c[3].x - c[0].x, 1080);  // moveX
    EXPECT_FLOAT_EQ(c[1].y - c[0].y, 2340);
    auto& cam = e.create("cam");
    cam.tag = "MainCamera";
    auto& camera = cam.add<Camera>();
    camera.orthographicSize = 1170;
    EXPECT_EQ(e.mainCamera(), &camera);
    // Half the height is 1170 units and half the width 1170 * 1080 / 2340 = 540, so screen origin
    // maps to (-540, -1170), the lower left of the view.
    Vec3 w = camera.screenToWorld({0, 0, 10});
    EXPECT_FLOAT_EQ(w.x, -540);
    EXPECT_FLOAT_EQ(w.y, -1170);
    // The way back adds the same halves: 540 + 100 = 640 and 1170 + 50 = 1220.
    Vec3 s = camera.worldToScreen({100, 50, 0});
    EXPECT_FLOAT_EQ(s.x, 640);
    EXPECT_FLOAT_EQ(s.y, 1220);
}

TEST_F(EngineTest, WorldTransformsFollowParents) {
    auto& p = e.create("p");
    p.localPosition = {100, 50, 0};
    p.localScale = {2, 2, 1};
    p.localRotation = 90;
    auto& k = e.create("k", &p);
    k.localPosition = {10, 0, 0};
    // The parent's scale, rotation and position apply in that order: (10, 0) becomes (20, 0),
    // turned by 90 degrees (0, 20), then moved to (100, 70).
    Vec3 w = k.position();
    EXPECT_NEAR(w.x, 100, 1e-3);
    EXPECT_NEAR(w.y, 70, 1e-3);
    // Sets a world position, so the local one has to be worked back through the parent: here it
    // comes out as (-25, 50), not zero.
    k.setPosition({0, 0, 0});
    EXPECT_NEAR(k.position().x, 0, 1e-3);
    EXPECT_NEAR(k.position().y, 0, 1e-3);
    // With true the object keeps its place in the world. Having no parent left, it takes over the
    // world values as its local ones, including the scale of 2 that it had inherited.
    k.setParent(nullptr, true);
    EXPECT_NEAR(k.localPosition.x, 0, 1e-3);
    EXPECT_FLOAT_EQ(k.localScale.x, 2);
}

// A component that could not start (its object hidden, or itself disabled)
// starts in the first frame after it can, however many frames it waited.
TEST_F(EngineTest, AWaitingComponentStartsTheFrameAfterItCan) {
    // One way of being held back, in three steps: wait blocks the start, meanwhile changes
    // something that must not yet allow it, and free removes the last obstacle. The steps are
    // plain function pointers, so the lambdas may not capture anything.
    struct Case {
        const char* what;
        void (*wait)(Object&, Recorder&);
        void (*meanwhile)(Object&, Recorder&);
        void (*free)(Object&, Recorder&);
    };
    auto nothing = [](Object&, Recorder&) {};
    const Case cases[] = {
        {"disabled, then enabled", [](Object&, Recorder& r) { r.enabled = false; }, nothing,
         [](Object&, Recorder& r) { r.enabled = true; }},
        {"hidden, then shown", [](Object& o, Recorder&) { o.setActive(false); }, nothing,
         [](Object& o, Recorder&) { o.setActive(true); }},
        {"hidden and disabled, shown, later enabled",
         [](Object& o, Recorder& r) {
             o.setActive(false);
             r.enabled = false;
         },
         [](Object& o, Recorder&) { o.setActive(true); }, [](Object&, Recorder& r) { r.enabled = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object& o = e.create(c.what);
        auto& r = o.add<Recorder>();
        r.out = &journal;
        r.tag = "w";
        c.wait(o, r);
        // Other components come and go meanwhile.
        frames(3);
        // Stays in the engine for the later cases too, so the waiting component is not the newest
        // one when its turn comes.
        e.create("other").add<Recorder>();
        c.meanwhile(o, r);
        frames(3);
        // Also wipes a start that came too early, so the search below succeeds only if the
        // component starts in the single frame after it is freed.
        journal.clear();
        c.free(o, r);
        frames(1);
        // Searched for instead of compared as a whole, because showing the object and the frame
        // itself may write entries as well.
        EXPECT_NE(std::find(journal.begin(), journal.end(), "w:started"), journal.end());
        // All cases share the tag "w" and the journal, so this component must be gone before the
        // next one is tried.
        e.destroy(o);
        frames(1);
    }
}
