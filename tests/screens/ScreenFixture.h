#pragma once
#include "board/TouchDots.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Scenes.h"
#include "screens/MainScript.h"
#include "screens/TipPanel.h"
#include "screens/WinPanel.h"
#include "services/AdsManager.h"
#include "state/Flow.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The first scene and the "Game" scene on the headless backend, reading the
// board fixtures, with the built-in ad network answering at once. The game
// screen starts without a level menu, so it builds (difficulty 0, level 0).
// Levels of fixtures/board/brellows/0: 0: 5×5 with three pairs, 1: 3×3,
// 3: 6×6 with five pairs, one per row.
// The first scene, then `scene` loaded after it (no start-up loads of its
// own), run for `frames` frames of 1/60 s after the first.
inline void startAt(engine::Engine& e, const char* scene, int frames) {
    sceneSettings(e).startupLoads = false;
    registerScenes(e);
    e.loadScene(firstScene());
    e.frame(1.0f / 60.0f);
    e.loadScene(scene);
    for (int i = 0; i < frames; ++i) e.frame(1.0f / 60.0f);
}

struct ScreenTest : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/board"};
    engine::Engine e{hp.platform()};
    size_t adsMark = 0;

    ScreenTest() { startAt(e, "Game", 3); }

    GameData& gd() { return GameData::getInstance(); }
    MainScript& main() { return e.require("GameScreen").require<MainScript>(); }
    WinPanel& winPanel() { return *main().panelWin->get<WinPanel>(); }
    TipPanel& tipPanel() {
        for (auto& r : e.activeScene()->roots())
            if (auto* t = r->findInChildren<TipPanel>(true)) return *t;
        throw engine::Missing("no hint panel");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    void wait(float s) { frames(int(s * 60 + 0.5f)); }

    // Level (difficulty, level) on the game screen, as the test hooks play it.
    void build(int difficulty, int level) {
        Flow::get().run([difficulty, level](session::Session& s, session::Progress& p, double, session::Effects& out) {
            s.jump(p, difficulty, level, out);
        });
        frames(1);
    }
    // Every pair linked: the win check of a cell finds the board complete.
    void completeBoard() {
        for (size_t c = 1; c + 1 < gd().linkedLines.size(); ++c) gd().linkedLines[c] = 1;
        gd().bgList.front()->require<TouchDots>().checkWin();
    }
    // The board won and the win's choice made at once (cLevel and the
    // difficulty as the test set them).
    void win() {
        completeBoard();
        main().gameWin();
    }
    // The open level-complete panel closed by its replay, no board built.
    void closeWinPanel() {
        wait(0.6f);
        winPanel().OnRetryEventHandler();
        gd().isWin = false;
        wait(0.5f);
    }
    bool active(const char* name) const { return e.find(name) != nullptr; }
    std::string text(const char* name) const {
        engine::Object& o = e.require(name);
        return o.findInChildren<engine::Text>()->text;
    }
    bool interactable(const char* name) const { return e.require(name).require<engine::Button>().interactable; }
    int pref(const std::string& key) const { return hp.prefs->getInt(key, -1); }

    // Ad requests and events since the last call.
    std::vector<std::string> ads() {
        std::vector<std::string> out(hp.ads.log.begin() + long(adsMark), hp.ads.log.end());
        adsMark = hp.ads.log.size();
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};
