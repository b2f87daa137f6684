/*
 * Runs scripts through ScriptRunner on a headless engine and checks the dumps, the error messages
 * and the planned frame count. Most tests go through runScript, which sets up a platform and an
 * engine per script and returns what the runner wrote to its two streams. The dumps of the script
 * folder then pass through readableDumps and firstDifference, so a mismatch is reported as a few
 * lines; both helpers are tested here too.
 */
#include "ReadableDump.h"
#include "app/brellows/ScriptRunner.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct ScriptResult {
    std::string out, err;
    bool ok = false;
};

// The platform is declared before the engine that uses it, so it is destroyed after it. A script
// that does not load runs no frame and comes back with ok false and the message in err.
ScriptResult runScript(const std::string& script) {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};
    registerScenes(e);
    std::ostringstream out, err;
    ScriptRunner r(e, &hp, out, err);
    std::istringstream in(script);
    ScriptResult run;
    if (r.load(in)) {
        for (;;) {
            // advance() says how many frames to run before it is asked again. A 0 alone does not
            // end the loop, as the script may have more to do; only 0 together with done(), or a
            // failure, does.
            int k = r.advance();
            if (r.failed() || (k == 0 && r.done())) break;
            for (int i = 0; i < k; ++i) e.frame(ScriptRunner::kFrame);
        }
    }
    run.ok = !r.failed();
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A file that cannot be opened reads as an empty string, so a missing .expected file shows up as a
// difference from the first line on.
std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// NAME.expected holds the dumps of NAME.script in the readable form
// (BRELLOWS_UPDATE_EXPECTED=1 rewrites the expected files).
TEST(Scripts, DumpsMatchTheExpectedFiles) {
    fs::path dir = fs::path(BRELLOWS_TEST_DIR) / "scripts";
    int ran = 0;
    for (auto& entry : fs::directory_iterator(dir)) {
        // The expected files lie in the same folder and are passed over here.
        if (entry.path().extension() != ".script") continue;
        fs::path expected = entry.path();
        expected.replace_extension(".expected");
        ScriptResult r = runScript(read(entry.path()));
        EXPECT_TRUE(r.ok) << entry.path().filename() << ": " << r.err;
        std::string got = readableDumps(r.out);
        // In this mode the file is written instead of compared, also after a failed run, which the
        // check above still reports.
        if (std::getenv("BRELLOWS_UPDATE_EXPECTED")) {
            std::ofstream(expected) << got;
        } else {
            std::string diff = firstDifference(read(expected), got);
            if (!diff.empty()) ADD_FAILURE() << expected.filename() << ": " << diff;
        }
        ++ran;
    }
    // Without this, a folder with no scripts would pass with nothing checked.
    EXPECT_GT(ran, 0);
}

TEST(Scripts, ReadableDumpsSplitFieldsAndListsOfObjects) {
    // One field for each layout: nested and flat arrays, an empty array, a filled and an empty
    // object. The last line is no JSON but still gets a number of its own.
    std::string lines =
        R"({"cLevel":3,"paths":[[],[0,1]],"sounds":["d2"],"log":[],"prefs":{"a":1,"b":"x"},"none":{},)"
        R"("objects":[{"name":"Knob","pos":[-33.0,0.5]}]})"
        "\n"
        R"({"cLevel":4})"
        "\nnot json\n";
    EXPECT_EQ(readableDumps(lines), R"(# dump 1
{
  "cLevel": 3,
  "paths": [
    [],
    [0,1]
  ],
  "sounds": ["d2"],
  "log": [],
  "prefs": {
    "a": 1,
    "b": "x"
  },
  "none": {},
  "objects": [
    {"name":"Knob","pos":[-33.0,0.5]}
  ]
}

# dump 2
{
  "cLevel": 4
}

# dump 3
not json
)");
}

TEST(Scripts, AFailedComparisonShowsTheFirstDifferingLines) {
    struct Case {
        const char* expected;
        const char* actual;
        const char* message;
    };
    // Blank lines and headers count: in the second case y is the fifth line, after "# dump 1", x,
    // a blank line and "# dump 2". Up to three lines are shown from there, here the two that are
    // left.
    for (Case c : {
             Case{"a\nb\n", "a\nb\n", ""},
             Case{"# dump 1\nx\n\n# dump 2\ny\nz\n", "# dump 1\nx\n\n# dump 2\nY\nz\n",
                  "first difference at line 5 (in dump 2)\nexpected:\n  y\n  z\nactual:\n  Y\n  z\n"},
             Case{"a\n", "a\nb\n", "first difference at line 2\nexpected:\n  (end)\nactual:\n  b\n"},
             Case{"a\n", "a", "the lines are equal, the line endings differ\n"},
         }) {
        EXPECT_EQ(firstDifference(c.expected, c.actual), c.message) << c.actual;
    }
}

TEST(Scripts, BadLinesStopTheRunNamingTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (Case c : {
             Case{"frames 2\nfly 1 2\n", "line 2: unknown command 'fly'"},
             Case{"press 1\n", "line 1: bad argument for 'press'"},
             Case{"level 7 0\n", "line 1: bad argument for 'level'"},
             Case{"wait soon\n", "line 1: bad argument for 'wait'"},
             Case{"wait 36001\n", "line 1: bad argument for 'wait'"},
             Case{"frames 2160001\n", "line 1: bad argument for 'frames'"},
             Case{"frames 2147483647\nframes 2147483647\n", "line 1: bad argument for 'frames'"},
             Case{"stroke 0 0 1\n", "line 1: bad argument for 'stroke'"},
             Case{"samples 1 0 2\n", "line 1: bad argument for 'samples'"},
             Case{"samples\n", "line 1: bad argument for 'samples'"},
             Case{"pointer sideways 1 2\n", "line 1: bad argument for 'pointer'"},
             Case{"dump everything\n", "line 1: bad argument for 'dump'"},
             Case{"dump ads ads\n", "line 1: bad argument for 'dump'"},
             Case{"scene Nowhere\n", "line 1: bad argument for 'scene'"},
             Case{"key Space\n", "line 1: bad argument for 'key'"},
             Case{"key Left Right\n", "line 1: bad argument for 'key'"},
             Case{"# a comment\nlevel 0 0\n\npress 7 7\n", "line 4: no cell (7, 7) on the board"},
             Case{"level 0 0\ntap NoSuchButton\n", "line 2: no active object 'NoSuchButton'"},
         }) {
        ScriptResult r = runScript(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        // The message is looked for inside the error text, so other words may stand around it.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " -> " << r.err;
    }
    // Nothing of a script with a bad line runs.
    ScriptResult r = runScript("dump\nfly\n");
    EXPECT_EQ(r.out, "");
}

// Each command's frames are bounded, their sum is counted without overflow;
// a folder given as the script is a read error, not an empty script.
TEST(Scripts, FrameCountsAddUpAndAFolderIsNoScript) {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};
    registerScenes(e);
    std::ostringstream out, err;
    std::string script = "level 0 0\n";
    for (int i = 0; i < 1000; ++i) script += "frames 2160000\nwait 36000\n";
    ScriptRunner r(e, &hp, out, err);
    std::istringstream in(script);
    ASSERT_TRUE(r.load(in)) << err.str();
    // The level command plans 2 frames, and each round adds 2160000 twice, as wait 36000 comes to
    // 36000 × 60 frames. The sum, 4320000002, does not fit in 32 bits, hence the LL.
    EXPECT_EQ(r.plannedFrames(), 2 + 2 * 1000 * 2160000LL);

    ScriptRunner folder(e, &hp, out, err);
    // On systems such as Linux a folder can be opened as a stream and only the reading fails, so
    // load() has to notice the failed read.
    std::ifstream dir(BRELLOWS_TEST_DIR "/scripts");
    EXPECT_FALSE(folder.load(dir));
    EXPECT_NE(err.str().find("cannot read the script"), std::string::npos) << err.str();
}

// Ads and analytics show only in the dumps that ask for them, each list
// holding what happened since the last dump that showed it.
TEST(Scripts, AdsAndAnalyticsSectionsListWhatHappenedSinceTheyLastShowed) {
    // The first dump shows neither list and must not use them up: the second still holds the
    // requests made since the start. The third asks for ads again and finds the list empty,
    // because the second has shown it.
    ScriptResult r = runScript(
        "level 0 1\n"
        "dump\n"
        "dump analytics ads\n"
        "dump ads\n");
    ASSERT_TRUE(r.ok) << r.err;
    std::istringstream lines(r.out);
    std::vector<nlohmann::ordered_json> dumps;
    for (std::string l; std::getline(lines, l);) dumps.push_back(nlohmann::ordered_json::parse(l));
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_FALSE(dumps[0].contains("ads"));
    EXPECT_FALSE(dumps[0].contains("analytics"));
    EXPECT_EQ(dumps[1]["ads"].dump(), R"(["load banner","hide banner","load interstitial","load rewarded","show banner"])");
    // A list that was asked for is present even when nothing happened.
    EXPECT_EQ(dumps[1]["analytics"].dump(), "[]");
    EXPECT_EQ(dumps[2]["ads"].dump(), "[]");
    EXPECT_FALSE(dumps[2].contains("analytics"));
}

// The drag from cell 0 to cell 1 joins the board's one pair and wins it. Index 0 of paths belongs
// to no colour, so the stroke stands at index 1, and the tap at the centre afterwards must leave
// it as it is.
TEST(Scripts, ObjectTargetsAndScreenPointsDriveTheBoard) {
    ScriptResult r = runScript(
        "level 0 2\n"
        "press @BG_0_0\n"
        "drag @BG_1_0\n"
        "release\n"
        "pointer down 540 960\n"  // screen centre: between cells, on (1,1)'s corner
        "pointer up 540 960\n"
        "dump\n");
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NE(r.out.find("\"paths\":[[],[0,1]]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"isWin\":true"), std::string::npos) << r.out;
}
