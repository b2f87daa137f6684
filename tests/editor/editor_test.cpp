// The editor scene on the headless backend: the start state, rebuilds,
// strokes over the grid, the test view, copy and check; and the camera.
#include "editor/CameraControls.h"
#include "editor/EditorNames.h"
#include "editor/LevelEditor.h"
#include "engine/Engine.h"
#include "engine/ThreadJobs.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct EditorTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};

    // `language`: the player's stored choice, if any.
    explicit EditorTest(const char* language = nullptr) {
        if (language) hp.prefs->setString("PlayerLanguage", language);
        registerScenes(e);
        e.loadScene(EditorNames::SCENE);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    LevelEditor& ed() { return e.require(EditorNames::CANVAS).require<LevelEditor>(); }
    std::string text(const char* name) { return e.require(name).require<engine::Text>().text; }
    std::string field() { return e.require(EditorNames::JSON_FIELD).require<engine::InputField>().text; }
    engine::Object& cell(int i) { return e.require(EditorNames::CELL_PREFIX + std::to_string(i)); }
    engine::Color fill(int i) { return cell(i).child(EditorNames::CELL_FILL)->require<engine::SpriteRenderer>().color; }
    void tap(const char* name) { e.require(name).require<engine::Button>().click(); }
    // Screen point of the centre of cell (x, y), or any point of the board's plane.
    engine::Vec2 at(float x, float y) {
        const float w = ed().frameWidth / float(ed().gridSizeX);
        engine::Vec3 corner = e.require(EditorNames::BOARD).position();
        engine::Vec3 s = e.mainCamera()->worldToScreen({corner.x + (x + 0.5f) * w, corner.y + (y + 0.5f) * w, 0});
        return {s.x, s.y};
    }
    // A stroke through cells given as (x, y) points; fractional ones land off the centres.
    void stroke(std::initializer_list<engine::Vec2> cells) {
        bool first = true;
        for (engine::Vec2 c : cells) {
            if (first) e.pointerDown(at(c.x, c.y));
            else e.pointerMove(at(c.x, c.y));
            first = false;
            frames(1);
        }
        e.pointerUp(e.pointer().screen);
        frames(1);
    }
    int count(const std::string& prefix) {
        int n = 0;
        e.forEachActive([&](engine::Object& o) {
            if (o.name().rfind(prefix, 0) == 0 && o.parent() &&
                (o.parent()->name() == EditorNames::CELL_PARENT || o.parent()->name() == EditorNames::SWATCH_PARENT))
                ++n;
        });
        return n;
    }
};

struct SpanishEditorTest : EditorTest {
    SpanishEditorTest() : EditorTest("spanish") {}
};

}  // namespace

TEST_F(EditorTest, StartsOnAnEmptyFiveByFiveGridWithColourZeroSelected) {
    EXPECT_EQ(text(EditorNames::BOARD_SIZE_LABEL), "5");
    EXPECT_EQ(text(EditorNames::COLOR_COUNT_LABEL), "5");
    EXPECT_EQ(count(EditorNames::CELL_PREFIX), 25);
    EXPECT_EQ(count(EditorNames::SWATCH_PREFIX), 5);
    EXPECT_EQ(ed().cColor, 0);
    EXPECT_EQ(e.require("typeDot_0").localScale.x, 1.4f);
    EXPECT_EQ(e.require("typeDot_1").localScale.x, 1.0f);
    EXPECT_EQ(ed().colors[0], engine::Color(1, 0, 0, 1));
    EXPECT_EQ(field(), EditorNames::EMPTY_LEVEL);
    EXPECT_TRUE(ed().tempLevel.isEmpty());
    // Cell (0, 0) sits on the board's lower-left corner, cell 6 one cell up and right.
    EXPECT_EQ(cell(0).position().xy(), e.require(EditorNames::BOARD).position().xy());
    const float w = ed().frameWidth / 5;
    EXPECT_NEAR(cell(6).position().x - cell(0).position().x, w, 1e-3);
    EXPECT_NEAR(cell(6).position().y - cell(0).position().y, w, 1e-3);
}

TEST_F(EditorTest, RebuildsNameEveryCellAndSwatchAfreshAndClearThePaths) {
    stroke({{0, 0}, {1, 0}});
    tap(EditorNames::SIZE_PLUS);
    tap(EditorNames::SIZE_PLUS);
    tap(EditorNames::COLOR_PLUS);  // in the same frame as the rebuilds
    EXPECT_EQ(text(EditorNames::BOARD_SIZE_LABEL), "7");
    EXPECT_EQ(text(EditorNames::COLOR_COUNT_LABEL), "6");
    frames(1);
    EXPECT_EQ(count(EditorNames::CELL_PREFIX), 49);
    EXPECT_NE(e.find("grid_48"), nullptr);
    EXPECT_EQ(e.find("grid_49"), nullptr);
    // The swatches follow the colour count.
    EXPECT_EQ(count(EditorNames::SWATCH_PREFIX), 6);
    EXPECT_NE(e.find("typeDot_5"), nullptr);
    EXPECT_EQ(ed().paths.size(), 6u);
    for (const auto& p : ed().paths) EXPECT_TRUE(p.empty());
    EXPECT_EQ(field(), EditorNames::EMPTY_LEVEL);

    for (int i = 0; i < 5; ++i) tap(EditorNames::SIZE_MINUS);
    EXPECT_EQ(text(EditorNames::BOARD_SIZE_LABEL), "5");
    EXPECT_EQ(text(EditorNames::COLOR_COUNT_LABEL), "5");
    tap(EditorNames::COLOR_MINUS);
    EXPECT_EQ(text(EditorNames::COLOR_COUNT_LABEL), "5");
    frames(1);
    EXPECT_EQ(count(EditorNames::CELL_PREFIX), 25);
}

TEST_F(EditorTest, AStrokeRecordsItsCellsWithHalfTransparentEnds) {
    stroke({{0, 0}, {1, 0}, {2, 1}, {2, 0}, {1, 0}, {4, 0}});  // a diagonal, a step back, a jump
    ASSERT_EQ(ed().paths[0].size(), 3u);
    EXPECT_EQ(ed().paths[0][2], (brellows::levels::Cell{2, 0}));
    EXPECT_EQ(fill(0).a, 0.5f);
    EXPECT_EQ(fill(1), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(fill(2).a, 0.5f);
    EXPECT_EQ(fill(3), engine::Color::white());
    EXPECT_EQ(field(), R"({"r":5,"c":5,"l":[{"v":[{"x":0,"y":0},{"x":1,"y":0},{"x":2,"y":0}]}]})");
}

TEST_F(EditorTest, StrokesKeepOffOtherColoursAndTheSameColourReplacesItsPath) {
    stroke({{0, 1}, {1, 1}, {2, 1}});
    ed().clickDot(e.require("typeDot_2"));
    // Pressed on colour 0's cell: the stroke starts at the first empty cell reached.
    stroke({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {3, 1}});
    EXPECT_EQ(ed().paths[0].size(), 3u);
    ASSERT_EQ(ed().paths[2].size(), 2u);
    EXPECT_EQ(ed().paths[2][0], (brellows::levels::Cell{1, 2}));
    EXPECT_EQ(ed().colorData[size_t(2 + 5 * 1)], 0);

    // A single-cell stroke replaces colour 2's path and ends half-transparent.
    stroke({{4, 4}});
    ASSERT_EQ(ed().paths[2].size(), 1u);
    EXPECT_EQ(fill(24).a, 0.5f);
    EXPECT_EQ(fill(11), engine::Color::white());
    // Off the board nothing is drawn, on any side (the press is on colour 0).
    ed().clickDot(e.require("typeDot_3"));
    stroke({{1, 1}, {-0.6f, 2}, {5.1f, 2}, {2, -0.6f}, {2, 5.1f}});
    EXPECT_TRUE(ed().paths[3].empty());
    // A press that reaches no empty cell erases the colour from the export too.
    ed().clickDot(e.require("typeDot_2"));
    stroke({{0, 1}, {1, 1}});
    EXPECT_TRUE(ed().paths[2].empty());
    EXPECT_EQ(fill(24), engine::Color::white());
    EXPECT_EQ(field(), R"({"r":5,"c":5,"l":[{"v":[{"x":0,"y":1},{"x":1,"y":1},{"x":2,"y":1}]}]})");
}

TEST_F(EditorTest, PlayOpensTheTestViewOnTheDrawnLevelOnlyAfterAStroke) {
    tap(EditorNames::PLAY);
    EXPECT_TRUE(ed().isTesting);
    EXPECT_EQ(e.find(EditorNames::TEST_BOARD), nullptr);

    stroke({{0, 0}, {1, 0}, {2, 0}});
    ed().clickDot(e.require("typeDot_2"));
    stroke({{0, 4}, {0, 3}});
    tap(EditorNames::PLAY);
    frames(1);
    EXPECT_FALSE(ed().isTesting);
    EXPECT_EQ(ed().playText->text, "Edit");
    EXPECT_EQ(e.find(EditorNames::CELL_PARENT), nullptr);
    GameData& g = GameData::getInstance();
    EXPECT_TRUE(g.isTesting);
    EXPECT_EQ(GameData::bsize, 5);
    EXPECT_EQ(g.winLinkCount, 2);
    EXPECT_EQ(g.DotColorData[0], 1);
    EXPECT_EQ(g.DotColorData[2], 1);
    EXPECT_EQ(g.DotColorData[20], 2);
    EXPECT_EQ(g.DotColorData[15], 2);
    EXPECT_NE(e.find("BG_4_4"), nullptr);

    tap(EditorNames::PLAY);
    EXPECT_TRUE(ed().isTesting);
    EXPECT_EQ(ed().playText->text, "Play");
    EXPECT_NE(e.find(EditorNames::CELL_PARENT), nullptr);
    EXPECT_EQ(e.find("BG_4_4"), nullptr);
}

// A drawing the game could not load: play stays in the editor and names the
// load check's reason on the check line; a fixed drawing then plays.
TEST_F(EditorTest, PlayRefusesALevelTheGameCannotLoadAndSaysWhyOnTheCheckLine) {
    struct Case {
        const char* what;
        bool fullFirst;  // colour 0 draws a full path first
        const char* reason;
    };
    for (const Case& c : {Case{"a lone one-cell path", false, "pair 1 has 1 cells"},
                          Case{"a one-cell path after a full one", true, "pair 2 has 1 cells"}}) {
        SCOPED_TRACE(c.what);
        tap(EditorNames::CLEAR);
        frames(1);
        if (c.fullFirst) stroke({{0, 0}, {1, 0}, {2, 0}});
        ed().clickDot(e.require("typeDot_1"));
        stroke({{4, 4}});
        tap(EditorNames::CHECK);  // its verdict gives way to play's reason
        tap(EditorNames::PLAY);
        frames(2);
        EXPECT_TRUE(ed().isTesting);
        EXPECT_EQ(ed().playText->text, "Play");
        EXPECT_NE(e.find(EditorNames::CELL_PARENT), nullptr);
        EXPECT_EQ(e.find("BG_0_0"), nullptr);
        EXPECT_NE(text(EditorNames::CHECK_LABEL).find(c.reason), std::string::npos) << text(EditorNames::CHECK_LABEL);
        for (const std::string& l : hp.log.lines) EXPECT_EQ(l.find("test level"), std::string::npos) << l;

        stroke({{4, 4}, {4, 3}});
        EXPECT_EQ(text(EditorNames::CHECK_LABEL), "");
        tap(EditorNames::PLAY);
        frames(1);
        EXPECT_FALSE(ed().isTesting);
        EXPECT_NE(e.find("BG_4_4"), nullptr);
        tap(EditorNames::PLAY);
        frames(1);
    }
}

TEST_F(EditorTest, CopyPutsTheLevelTextOnTheClipboard) {
    tap(EditorNames::COPY);
    EXPECT_EQ(hp.clipboard.text, "");
    stroke({{0, 0}, {0, 1}});
    tap(EditorNames::COPY);
    EXPECT_EQ(hp.clipboard.text, field());
    EXPECT_EQ(hp.clipboard.text, R"({"r":5,"c":5,"l":[{"v":[{"x":0,"y":0},{"x":0,"y":1}]}]})");
    hp.clipboard.text.clear();
    tap(EditorNames::JSON_FIELD);  // a tap on the field selects and copies it
    EXPECT_TRUE(ed().fieldSelected());
    EXPECT_EQ(hp.clipboard.text, field());
}

TEST_F(EditorTest, CheckShowsCheckingThenTheAnswerAndAStrokeClearsIt) {
    tap(EditorNames::CHECK);
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "Paths overlap or are incomplete");
    stroke({{0, 0}, {0, 1}});
    tap(EditorNames::CHECK);
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "Checking…");
    frames(1);
    // 25 cells in one path would need its ends on cells of one shade.
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "No solution");
    stroke({{3, 3}});
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "");
}

// With background jobs (the desktop's thread, the browser's worker) the
// proof runs away from the frames; an edit or a newer check makes an older
// answer stale, and an answer that comes after the editor is gone is dropped.
struct EditorJobsTest : EditorTest {
    engine::ThreadJobs jobs;
    EditorJobsTest() { e.platform().jobs = &jobs; }
    ~EditorJobsTest() override { e.platform().jobs = nullptr; }
    void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (jobs.pending() > 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
        }
        frames(1);
    }
};

TEST_F(EditorJobsTest, TheAnswerComesFromTheJobAndAStaleOneIsDropped) {
    stroke({{0, 0}, {0, 1}});
    tap(EditorNames::CHECK);
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "Checking…");
    EXPECT_TRUE(ed().checkAway());
    EXPECT_FALSE(ed().checkInProgress());
    settle();
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "No solution");
    EXPECT_FALSE(ed().checkAway());

    tap(EditorNames::CHECK);
    stroke({{3, 3}});  // the edit comes before the answer
    settle();
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "");

    // A drawing that takes the job a while, and the editor goes before its answer.
    stroke({{0, 0}, {0, 4}});
    tap(EditorNames::CHECK);
    e.loadScene(SceneNames::kSplash);
    settle();
    EXPECT_EQ(e.find(EditorNames::CHECK_LABEL), nullptr);
}

// Jobs that never run: each one ends failed at the next poll.
struct FailingJobs : engine::BackgroundJobs {
    std::vector<Done> started;
    void define(std::string_view, Work) override {}
    void start(std::string_view, std::string, Done done) override { started.push_back(std::move(done)); }
    void poll() override {
        std::vector<Done> ended;
        ended.swap(started);
        for (Done& d : ended) d(false, {});
    }
    size_t pending() const override { return started.size(); }
};

// A job that fails leaves no drawing without its answer: the check runs in
// the editor's own slices instead.
TEST_F(EditorTest, AFailedJobHandsTheCheckToTheFrames) {
    FailingJobs failing;
    e.platform().jobs = &failing;
    stroke({{0, 0}, {0, 1}});
    tap(EditorNames::CHECK);
    EXPECT_TRUE(ed().checkAway());
    frames(1);
    EXPECT_FALSE(ed().checkAway());
    EXPECT_TRUE(ed().checkInProgress());
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "Checking…");
    frames(3);
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "No solution");
    e.platform().jobs = nullptr;
}

TEST_F(SpanishEditorTest, SpeaksThePlayersLanguage) {
    auto caption = [&](const char* name) { return e.require(name).findInChildren<engine::Text>()->text; };
    EXPECT_EQ(caption("Title"), "Editor de niveles");
    EXPECT_EQ(caption("captionSize"), "Tamaño");
    EXPECT_EQ(caption("captionColors"), "Colores");
    EXPECT_EQ(caption(EditorNames::CHECK), "Comprobar");
    EXPECT_EQ(caption(EditorNames::CLEAR), "Borrar");
    EXPECT_EQ(caption(EditorNames::COPY), "Copiar");
    EXPECT_EQ(ed().playText->text, "Jugar");
    tap(EditorNames::CHECK);
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "Los caminos se cruzan o están incompletos");
    stroke({{0, 0}, {0, 1}});
    tap(EditorNames::COPY);
    EXPECT_EQ(caption(EditorNames::COPY), "Copiado");
    tap(EditorNames::PLAY);
    frames(1);
    EXPECT_EQ(ed().playText->text, "Editar");
}

TEST_F(EditorTest, TheCopiedNoteClearsAfterTwoSecondsOrAtTheNextStroke) {
    auto copyText = [&] { return e.require(EditorNames::COPY).findInChildren<engine::Text>()->text; };
    stroke({{0, 0}, {0, 1}});
    tap(EditorNames::COPY);
    EXPECT_EQ(copyText(), "Copied");
    frames(int(1.9f * 60));
    EXPECT_EQ(copyText(), "Copied");
    frames(12);
    EXPECT_EQ(copyText(), "Copy");

    tap(EditorNames::COPY);
    EXPECT_EQ(copyText(), "Copied");
    e.pointerDown(at(2, 2));  // a stroke begins
    frames(1);
    EXPECT_EQ(copyText(), "Copy");
    e.pointerUp(e.pointer().screen);
    frames(2 * 60);
    EXPECT_EQ(copyText(), "Copy") << "the outdated timer changes nothing";
}

// Each count row's caption ends clear of its minus button, and starts clear
// of the control before it and of the screen's edge, in both languages.
TEST(EditorLayout, CaptionsKeepClearOfTheirButtons) {
    for (const char* language : {"english", "spanish"}) {
        engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
        hp.prefs->setString("PlayerLanguage", language);
        engine::Engine e{hp.platform()};
        registerScenes(e);
        e.loadScene(EditorNames::SCENE);
        e.frame(kDt);
        auto left = [&](const char* name) { return e.require(name).require<engine::SpriteRenderer>().bounds()[0].x; };
        auto right = [&](const char* name) { return e.require(name).require<engine::SpriteRenderer>().bounds()[1].x; };
        struct Row {
            const char* caption;
            const char* minus;
            float before;  // right edge of what lies to the left
        };
        for (const Row& r : {Row{"captionSize", EditorNames::SIZE_MINUS, -e.screenWidth() / 2},
                             Row{"captionColors", EditorNames::COLOR_MINUS, right(EditorNames::SIZE_PLUS)}}) {
            const engine::Text& t = e.require(r.caption).require<engine::Text>();
            ASSERT_EQ(t.align, engine::Align::Right) << r.caption;
            const float end = t.object().position().x;
            const float letters = float(std::count_if(t.text.begin(), t.text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
            EXPECT_LE(end, left(r.minus) - 16) << language << " " << r.caption;
            // At about 0.7 em a letter.
            EXPECT_GT(end - letters * t.fontSize * 0.7f, r.before + 8) << language << " " << t.text;
        }
    }
}

TEST(CameraControlsTest, LimitsFollowFromTheMapAndTheVisibleExtent) {
    engine::headless::HeadlessPlatform hp;
    engine::Engine e{hp.platform()};
    e.setScreenSize({1080, 1920});
    engine::Object& cam = e.create("gameCam");
    cam.add<engine::Camera>().orthographicSize = 5;
    auto& c = cam.add<CameraControls>();
    c.bounds = Bounds::fromCorners({-15, -10, 0}, {15, 10, 0});
    e.frame(kDt);
    EXPECT_EQ(cam.tag, "MainCamera");
    EXPECT_FLOAT_EQ(c.horzExtent, 2.8125f);
    EXPECT_FLOAT_EQ(c.minX, -12.1875f);
    EXPECT_FLOAT_EQ(c.maxX, 12.1875f);
    EXPECT_FLOAT_EQ(c.minY, -5);
    EXPECT_FLOAT_EQ(c.maxY, 5);

    // Horizontal only: the camera moves against the finger and is clamped.
    c.dragAxes = DragAxes::X;
    e.pointerDown({500, 900});
    e.frame(kDt);
    e.pointerMove({494, 960});
    e.frame(kDt);
    EXPECT_FLOAT_EQ(cam.position().x, 1.0f);  // 6 units × speed 10 × 1/60 s
    EXPECT_FLOAT_EQ(cam.position().y, 0.0f);
    e.frame(kDt);  // a finger at rest moves nothing
    EXPECT_FLOAT_EQ(cam.position().x, 1.0f);
    e.pointerMove({-10000, 960});
    e.frame(kDt);
    EXPECT_FLOAT_EQ(cam.position().x, 12.1875f);
}
