// Levels by address on the headless backend: a link given at start plays in
// the editor's test view and its edit button shows it in the editor; a win
// there records nothing; the editor's "copy link"; a refused link is named on
// the main menu and changes no preference.
#include "editor/EditorNames.h"
#include "editor/LevelCheck.h"
#include "editor/LevelEditor.h"
#include "editor/LevelLink.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "levels/Link.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using brellows::levels::Level;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// 5x5: rows 0 and 2 linked end to end, and a bend in the top corner.
const Level kLevel{5, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}},
                       {{0, 4}, {1, 4}, {1, 3}}}};

// The engine is built on the headless platform, so hp must stay declared before e: members are
// made in this order and destroyed in reverse. No scene is loaded here, which leaves each test
// free to open a link or set the page base or a preference first.
struct LinkTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};

    LinkTest() {
        sceneSettings(e).startupLoads = false;
        registerScenes(e);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    // A test that plays a link calls openLink before this. After the two frames the link has been
    // taken up and levelLink(e).pending is false again.
    void openEditor() {
        e.loadScene(EditorNames::SCENE);
        frames(2);
    }
    LevelEditor& ed() { return e.require(EditorNames::CANVAS).require<LevelEditor>(); }
    std::string text(const char* name) { return e.require(name).require<engine::Text>().text; }
    std::string buttonText(const char* name) { return e.require(name).findInChildren<engine::Text>()->text; }
    // The stored progress: completions and the furthest level of each difficulty.
    std::vector<std::pair<std::string, std::string>> progress() const {
        std::vector<std::pair<std::string, std::string>> out;
        // rfind with position 0 can match only at the start of the key, so this is a prefix test.
        for (auto& kv : hp.prefs->entries())
            if (kv.first.rfind("brellow", 0) == 0 || kv.first.rfind("levelPassed", 0) == 0) out.push_back(kv);
        return out;
    }
    std::string field() { return e.require(EditorNames::JSON_FIELD).require<engine::InputField>().text; }
    void tap(const char* name) { e.require(name).require<engine::Button>().click(); }
    // Works only while the test view is open, since the BG_x_y objects exist there and not in the
    // editing view; require needs the object to be present.
    engine::Vec2 screenOf(int x, int y) {
        engine::Vec3 p = e.mainCamera()->worldToScreen(e.require("BG_" + std::to_string(x) + "_" + std::to_string(y)).position());
        return {p.x, p.y};
    }
    // Each point gets its own frame so that the game handles every cell of the path in turn. The
    // release reuses the last pointer position and so adds no further cell.
    void stroke(std::initializer_list<std::pair<int, int>> cells) {
        bool first = true;
        for (auto [x, y] : cells) {
            if (first) e.pointerDown(screenOf(x, y));
            else e.pointerMove(screenOf(x, y));
            first = false;
            frames(1);
        }
        e.pointerUp(e.pointer().screen);
        frames(1);
    }
    // Judges by the sound: a win counts once a clip named "win" is among those started.
    bool won() const {
        return std::any_of(hp.audio.started.begin(), hp.audio.started.end(), [](auto& s) { return s.clip == "win"; });
    }
};

}  // namespace

TEST_F(LinkTest, ALinkPlaysAtOnceAndEditShowsItInTheEditor) {
    ASSERT_TRUE(openLink(e, "https://example.org/play/?level=" + brellows::levels::encodeLink(kLevel)));
    openEditor();
    EXPECT_FALSE(ed().isTesting);
    EXPECT_EQ(ed().playText->text, "Edit");
    GameData& g = GameData::getInstance();
    EXPECT_TRUE(g.isTesting);
    EXPECT_EQ(GameData::bsize, 5);
    // One link to make for each of the level's three paths.
    EXPECT_EQ(g.winLinkCount, 3);
    EXPECT_EQ(g.level.paths, kLevel.paths);
    EXPECT_FALSE(levelLink(e).pending);

    // Won in the test view: no progress is written.
    ASSERT_TRUE(progress().empty());
    // The three strokes retrace kLevel's paths cell by cell, ends included, so the last one
    // completes the third link.
    stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    stroke({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
    stroke({{0, 4}, {1, 4}, {1, 3}});
    // Four seconds at 60 frames a second, so that anything written some time after the win would
    // show up in the progress check too.
    frames(240);
    EXPECT_TRUE(won());
    EXPECT_TRUE(progress().empty());

    tap(EditorNames::PLAY);
    frames(1);
    EXPECT_TRUE(ed().isTesting);
    EXPECT_EQ(text(EditorNames::BOARD_SIZE_LABEL), "5");
    // The level has only three paths, but the editor's colour count does not go below five.
    EXPECT_EQ(text(EditorNames::COLOR_COUNT_LABEL), "5");
    // Reads the level back from the exported text, so the comparison covers the JSON field as well
    // as the drawing.
    const std::optional<Level> drawn = LevelCheck::drawnLevel(field());
    ASSERT_TRUE(drawn) << field();
    EXPECT_EQ(drawn->paths, kLevel.paths);
    EXPECT_EQ(ed().colorData[0], 0);
    // Cells are indexed x + y * 5: the bend's end (1, 3) is index 16 and holds path 2, while (2,
    // 4) is index 22, which no path covers, hence -1.
    EXPECT_EQ(ed().colorData[size_t(1 + 3 * 5)], 2);
    EXPECT_EQ(ed().colorData[size_t(2 + 4 * 5)], -1);
}

// Smaller than the editor's boards: played as given; the editor says why it is empty.
TEST_F(LinkTest, ALevelTheEditorCannotHoldStillPlays) {
    // The two paths have three and six cells and together fill all nine of the 3x3 board.
    const Level small{3, {{{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}}};
    ASSERT_TRUE(openLink(e, brellows::levels::encodeLink(small)));
    openEditor();
    EXPECT_FALSE(ed().isTesting);
    EXPECT_EQ(GameData::bsize, 3);
    EXPECT_EQ(GameData::getInstance().level.paths, small.paths);
    tap(EditorNames::PLAY);
    frames(1);
    EXPECT_TRUE(ed().isTesting);
    EXPECT_EQ(text(EditorNames::CHECK_LABEL), "This level does not fit the editor");
    EXPECT_EQ(field(), EditorNames::EMPTY_LEVEL);
}

TEST_F(LinkTest, CopyLinkPutsThePagesAddressOnTheClipboardOrTheShareSheet) {
    // The base carries a file name and a query: the expected link keeps index.html and has ?level=
    // in place of ?editor.
    levelLink(e).base = "https://example.org/play/index.html?editor";
    openEditor();
    tap(EditorNames::COPY_LINK);
    EXPECT_EQ(hp.clipboard.text, "");  // nothing drawn
    ASSERT_TRUE(ed().loadLevel(kLevel));
    tap(EditorNames::COPY_LINK);
    const std::string expected = "https://example.org/play/index.html?level=" + brellows::levels::encodeLink(kLevel);
    EXPECT_EQ(hp.clipboard.text, expected);
    EXPECT_EQ(buttonText(EditorNames::COPY_LINK), "Copied");
    // Just over two seconds, enough for the note to give way to the button's own caption.
    frames(int(2.1f * 60));
    EXPECT_EQ(buttonText(EditorNames::COPY_LINK), "Copy link");

    std::string shared;
    // A share handler that returns true takes the place of the clipboard. It holds shared by
    // reference, so it must not be called once this test body has ended.
    levelLink(e).share = [&](const std::string& url) {
        shared = url;
        return true;
    };
    // The first copy left the same link here; without clearing it the check for an untouched
    // clipboard would fail.
    hp.clipboard.text.clear();
    tap(EditorNames::COPY_LINK);
    EXPECT_EQ(shared, expected);
    EXPECT_EQ(hp.clipboard.text, "");
    EXPECT_EQ(buttonText(EditorNames::COPY_LINK), "Shared");
}

TEST_F(LinkTest, ARefusedLinkIsNamedOnTheMainMenuOnceAndChangesNoPreference) {
    // A progress entry stored beforehand gives the final comparison something that a refused link
    // could have altered.
    hp.prefs->setInt("brellow_0_0", 1);
    e.loadScene(SceneNames::kMainMenu);
    frames(2);
    EXPECT_EQ(e.find("linkFault"), nullptr);
    const auto before = hp.prefs->entries();  // with the settings the menu stores on its first load
    const struct {
        const char* link;
        const char* shown;
    } cases[] = {
        {"https://example.org/?level=2AAAA", "This link does not open a level: unknown link version 2"},
        {"https://example.org/?level=", "This link does not open a level: this is not a level link"},
        {"{\"r\":3,\"l\":[{\"v\":[{\"x\":0,\"y\":0},{\"x\":0,\"y\":0}]}]}", "This link does not open a level: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_FALSE(openLink(e, c.link));
        EXPECT_FALSE(levelLink(e).pending);
        // Going by way of the board makes the menu load anew after the refusal, instead of looking
        // at the one that was already open.
        e.loadScene(SceneNames::kBoard);
        frames(1);
        e.loadScene(SceneNames::kMainMenu);
        frames(2);
        engine::Object* line = e.find("linkFault");
        ASSERT_NE(line, nullptr);
        // Only the start of the text is compared, so the third case fixes the opening words and
        // leaves the reason after them open.
        EXPECT_EQ(line->require<engine::Text>().text.rfind(c.shown, 0), 0u) << line->require<engine::Text>().text;
        EXPECT_NE(e.find("btnStart"), nullptr);
        e.loadScene(SceneNames::kBoard);
        frames(1);
        e.loadScene(SceneNames::kMainMenu);
        frames(1);
        EXPECT_EQ(e.find("linkFault"), nullptr);  // shown once
        e.loadScene(SceneNames::kBoard);
        frames(1);
    }
    EXPECT_EQ(hp.prefs->entries(), before);
}
