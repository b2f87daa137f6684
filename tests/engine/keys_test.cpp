// Keys: the back, and the focus the arrows move over the buttons.
#include "EngineFixture.h"

using namespace engine;

namespace {

// A 3 x 3 grid of 100-unit buttons, 200 apart, centred on the screen (no
// camera: world 0,0 is the middle of the screen). "b<col><row>", row 0 at
// the bottom.
struct KeysTest : EngineTest {
    std::vector<std::string> clicks;

    Object& button(const std::string& name, Vec2 at, int order = 0, Object* parent = nullptr) {
        Object& o = e.create(name, parent);
        o.localPosition = {at.x, at.y, 0};
        o.add<SpriteRenderer>().sortingOrder = order;
        o.add<BoxCollider>().size = {100, 100};
        o.add<Button>().addListener([this](Object& b) { clicks.push_back(b.name()); });
        return o;
    }
    void grid() {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                button("b" + std::to_string(c) + std::to_string(r), {float(c - 1) * 200, float(r - 1) * 200});
    }
    // Sends keys, a frame each; the name of the focus after them ("" for none).
    std::string press(std::initializer_list<Key> keys) {
        for (Key k : keys) {
            e.keyDown(k);
            frames(1);
        }
        Object* f = e.focused();
        return f ? f->name() : "";
    }
    bool taken(Key k) {
        bool got = false, heard = false;
        e.keyDown(k, [&](bool t) {
            got = t;
            heard = true;
        });
        frames(1);
        EXPECT_TRUE(heard);
        return got;
    }
};

}  // namespace

TEST_F(KeysTest, ArrowsMoveToTheNearestButtonThatWay) {
    grid();
    struct Case {
        std::initializer_list<Key> keys;
        const char* focus;
    };
    using enum Key;
    const Case cases[] = {
        {{Right}, "b11"},               // the first arrow: the button in the middle
        {{Right, Right}, "b21"},
        {{Right, Right, Right}, "b21"},  // nothing further: it stays
        {{Up, Left}, "b01"},
        {{Up, Up}, "b12"},
        {{Down, Down, Left}, "b00"},
        {{Left, Up, Right, Right}, "b22"},
    };
    for (const Case& c : cases) {
        e.setFocus(nullptr);
        EXPECT_EQ(press(c.keys), c.focus) << "after " << c.keys.size() << " keys to " << c.focus;
    }
}

TEST_F(KeysTest, ALineUpWinsOverANearerButtonOffToTheSide) {
    button("from", {-300, 0});
    button("beside", {-150, 120});  // 192 away, 120 off the line
    button("inLine", {0, 0});       // 300 away, in line
    e.setFocus(e.find("from"));
    EXPECT_EQ(press({Key::Right}), "inLine");
    // Down from above, none in line: the nearest, sideways counting double.
    button("top", {300, 400});
    e.setFocus(e.find("top"));
    EXPECT_EQ(press({Key::Down}), "inLine");
}

TEST_F(KeysTest, EnterClicksTheFocusedButtonOnly) {
    grid();
    EXPECT_FALSE(taken(Key::Enter));  // no focus yet
    EXPECT_TRUE(clicks.empty());
    press({Key::Up, Key::Right});
    EXPECT_TRUE(taken(Key::Enter));
    EXPECT_EQ(clicks, std::vector<std::string>{"b21"});
    // A press of the pointer drops the focus.
    e.pointerDown({10, 10});
    e.pointerUp({10, 10});
    frames(1);
    EXPECT_EQ(e.focused(), nullptr);
    EXPECT_FALSE(taken(Key::Enter));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(KeysTest, ButtonsThatCannotBePressedAreSkipped) {
    grid();
    e.find("b11")->get<Button>()->interactable = false;
    e.find("b21")->setActive(false);
    e.find("b12")->get<BoxCollider>()->enabled = false;
    e.find("b10")->get<Button>()->enabled = false;
    button("away", {900, 0});  // beyond the right edge of the view
    Object& plain = e.create("noButton");  // a collider alone
    plain.localPosition = {0, 500, 0};
    plain.add<BoxCollider>().size = {100, 100};
    std::vector<std::string> names;
    for (Object* o : e.focusable()) names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"b00", "b20", "b01", "b02", "b22"}));
    e.setFocus(e.find("b02"));
    EXPECT_EQ(press({Key::Right}), "b22");  // past b12
    // A focused button that goes away is no longer the focus.
    e.find("b22")->get<Button>()->interactable = false;
    EXPECT_EQ(e.focused(), nullptr);
    EXPECT_FALSE(taken(Key::Enter));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(KeysTest, AVeilOnTopLeavesOnlyThePanelsButtons) {
    grid();
    e.setFocus(e.find("b11"));
    Object& panel = e.create("panel");
    Object& veil = e.create("veil", &panel);
    veil.add<SpriteRenderer>().sortingOrder = 10;
    veil.add<BoxCollider>().size = {2000, 3000};
    button("yes", {-100, -300}, 11, &panel);
    button("no", {100, -300}, 11, &panel);
    // The screen's buttons are under the veil: the focus there is gone.
    EXPECT_EQ(e.focused(), nullptr);
    EXPECT_EQ(press({Key::Left}), "yes");  // the first of the two nearest the middle
    EXPECT_EQ(press({Key::Right, Key::Up}), "no");
    EXPECT_TRUE(taken(Key::Enter));
    EXPECT_EQ(clicks, std::vector<std::string>{"no"});
    // With the panel closed the screen's buttons are back.
    panel.setActive(false);
    EXPECT_EQ(press({Key::Down}), "b11");
}

TEST_F(KeysTest, ALabelOnTheButtonDoesNotHideIt) {
    Object& b = button("b", {0, 0});
    Object& label = e.create("label", &b);
    label.add<SpriteRenderer>().sortingOrder = 1;
    label.add<BoxCollider>().size = {80, 40};
    EXPECT_TRUE(e.isFocusable(b));
}

TEST_F(KeysTest, BackGoesToTheGameElseItIsThePlatforms) {
    EXPECT_FALSE(taken(Key::Back));  // nothing to take it
    int backs = 0;
    bool take = true;
    e.onBack = [&] {
        ++backs;
        return take;
    };
    EXPECT_TRUE(taken(Key::Back));
    take = false;
    EXPECT_FALSE(taken(Key::Back));
    EXPECT_EQ(backs, 2);
    // A failing back is logged, not taken, and the frame goes on.
    e.onBack = []() -> bool { throw Missing("no screen"); };
    EXPECT_FALSE(taken(Key::Back));
    EXPECT_TRUE(logged("no screen"));
}

TEST_F(KeysTest, UndoAndRedoGoToTheGameAndMoveNoFocus) {
    grid();
    EXPECT_FALSE(taken(Key::Undo));  // nothing to take it
    std::vector<std::string> edits;
    e.onEdit = [&](Key k) {
        edits.push_back(keyName(k));
        return k == Key::Undo;
    };
    EXPECT_TRUE(taken(Key::Undo));
    EXPECT_FALSE(taken(Key::Redo));
    EXPECT_EQ(edits, (std::vector<std::string>{"Undo", "Redo"}));
    EXPECT_EQ(e.focused(), nullptr);
    e.onEdit = [](Key) -> bool { throw Missing("no board"); };
    EXPECT_FALSE(taken(Key::Undo));
    EXPECT_TRUE(logged("no board"));
}

TEST_F(KeysTest, KeysWaitForTheFrameAndKeepTheirOrder) {
    grid();
    std::vector<std::string> heard;
    e.keyDown(Key::Up, [&](bool t) { heard.push_back(std::string("up ") + (t ? "taken" : "not")); });
    e.keyDown(Key::Enter, [&](bool t) { heard.push_back(std::string("enter ") + (t ? "taken" : "not")); });
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(e.busy());
    frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"up taken", "enter taken"}));
    EXPECT_EQ(clicks, std::vector<std::string>{"b11"});
}

TEST(Keys, NamesAsScriptsWriteThem) {
    struct Case {
        const char* name;
        bool ok;
        Key key;
    };
    const Case cases[] = {{"Back", true, Key::Back},   {"Escape", true, Key::Back}, {"Left", true, Key::Left},
                          {"Right", true, Key::Right}, {"Up", true, Key::Up},       {"Down", true, Key::Down},
                          {"Enter", true, Key::Enter}, {"Undo", true, Key::Undo},     {"Redo", true, Key::Redo},
                          {"escape", false, Key::Back}, {"", false, Key::Back},       {"Space", false, Key::Back}};
    for (const Case& c : cases) {
        Key k = Key::Enter;
        EXPECT_EQ(keyByName(c.name, k), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(k, c.key) << c.name;
        }
    }
}
