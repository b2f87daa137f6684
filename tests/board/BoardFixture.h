/*
 * Runs the board scene on a headless engine so that tests can build a level, play it through
 * pointer events and read back what the cells show. The constructor loads both scenes; build()
 * then sets the level in GameData and rebuilds the board. Press, drag and release each send one
 * pointer event and run one frame, so the board reacts before the next step. Sounds and haptics
 * are read relative to the last mark().
 */
#pragma once
#include "board/Brellow.h"
#include "board/TouchDots.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The kept objects of the first scene and the "Board" scene on the headless
// backend, reading the board fixtures. Levels of fixtures/board/brellows/0:
//   0: 5×5, pairs on rows 0 and 2 (x 0..4) and on row 4 (x 0..2)
//   1: 3×3 (pair 1 on cells 0 and 2, pair 2 on cells 3 and 4)
//   2: 2×2, 3: 6×6 with five pairs, 4: 1×1 without pairs
struct BoardTest : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};
    // Lengths of the recorded sound and haptic lists at the last mark(); entries from there on
    // count as new.
    size_t soundMark = 0, hapticMark = 0;

    BoardTest() {
        // Set ahead of the first load, so that it already holds when the first scene comes up.
        sceneSettings(e).startupLoads = false;
        registerScenes(e);
        e.loadScene(firstScene());
        e.frame(kDt);
        e.loadScene("Board");
        e.frame(kDt);
    }

    GameData& gd() { return GameData::getInstance(); }
    Brellow& brellow() { return e.require("GameElementsContainer").require<Brellow>(); }
    // With settle, 2 s of frames let the dots finish popping in; pass false to see the first
    // frame's state. Either way the closing mark() leaves out the sounds and haptics of the build.
    void build(int difficulty, int level, bool settle = true) {
        GameData::difficulty = difficulty;
        gd().cLevel = level;
        gd().tipUsed = 0;
        brellow().init();
        e.frame(kDt);  // started hooks: cell ids
        if (settle) wait(2.0f);
        mark();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    // Rounds to whole frames: 0.25 s gives int(15.5) = 15, where plain truncation could lose a
    // frame to float error.
    void wait(float s) { frames(int(s * 60 + 0.5f)); }

    engine::Object& cell(int x, int y) {
        return e.require("BG_" + std::to_string(x) + "_" + std::to_string(y));
    }
    engine::Vec2 screenOf(engine::Object& o) {
        engine::Vec3 p = e.mainCamera()->worldToScreen(o.position());
        return {p.x, p.y};
    }
    void press(int x, int y) {
        e.pointerDown(screenOf(cell(x, y)));
        e.frame(kDt);
    }
    void drag(int x, int y) {
        e.pointerMove(screenOf(cell(x, y)));
        e.frame(kDt);
    }
    // Lifts at the pointer's last position, so the release itself moves the stroke nowhere.
    void release() {
        e.pointerUp(e.pointer().screen);
        e.frame(kDt);
    }
    void stroke(std::initializer_list<std::pair<int, int>> cells) {
        bool first = true;
        for (auto [x, y] : cells) {
            if (first) press(x, y);
            else drag(x, y);
            first = false;
        }
        release();
    }

    // Row by row: on a 5×5 board cell (1,2) is 1 + 2 * 5 = 11.
    int id(int x, int y) const { return x + y * GameData::bsize; }
    std::vector<int> path(int c) { return gd().paths.at(size_t(c)); }

    // Sounds and haptics since the last mark().
    void mark() {
        soundMark = hp.audio.started.size();
        hapticMark = hp.haptics.kinds.size();
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (size_t i = soundMark; i < hp.audio.started.size(); ++i) out.push_back(hp.audio.started[i].clip);
        return out;
    }
    std::vector<int> haptics() const {
        return {hp.haptics.kinds.begin() + long(hapticMark), hp.haptics.kinds.end()};
    }
    int countSound(const std::string& prefix) const {
        int n = 0;
        // Matches at the start only: "d" counts d0 to d5, and "link" does not count "unlink".
        for (auto& s : sounds()) n += s.rfind(prefix, 0) == 0;
        return n;
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    engine::Object& fill(int x, int y) { return child(cell(x, y), "Fill"); }
    engine::Object& dotOf(int x, int y) { return child(cell(x, y), "dot"); }
    // Throws instead of returning null, so a missing child fails the test with both names in the
    // message.
    static engine::Object& child(engine::Object& o, const char* name) {
        engine::Object* c = o.child(name);
        if (!c) throw engine::Missing("'" + o.name() + "' has no child '" + name + "'");
        return *c;
    }
    // The prefix brings its own last underscore; "Line_Left" has none, which gives "Line_Left4_0".
    engine::Object& segment(const char* prefix, int x, int y) {
        return e.require(std::string(prefix) + std::to_string(x) + "_" + std::to_string(y));
    }
    engine::Color colorOf(engine::Object& o) { return o.require<engine::SpriteRenderer>().color; }
};
