#pragma once
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "menus/LevelMenu.h"
#include "menus/LevelPager.h"
#include "menus/PanelMain.h"
#include "scenes/Scenes.h"
#include "services/GameManager.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The whole game from its first scene on the headless backend, reading the
// board fixtures (easy levels 1..6 and hard levels 1..6), brought up until
// the three screens stand side by side and the menu buttons have popped in.
struct MenuTest : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;
    engine::headless::HeadlessPlatform hp;
    engine::Engine e;
    size_t soundMark = 0;

    explicit MenuTest(const std::vector<std::pair<std::string, int>>& prefs = {})
        : hp(BRELLOWS_TEST_DIR "/fixtures/board"), e(hp.platform()) {
        for (auto& [k, v] : prefs) hp.prefs->setInt(k, v);
        registerScenes(e);
        e.loadScene(firstScene());
        wait(1.5f);
        mark();
    }

    GameData& gd() { return GameData::getInstance(); }
    PanelMain& panel() { return e.require("panelMain").require<PanelMain>(); }
    LevelMenu& menu() { return e.require("LevelScreen").require<LevelMenu>(); }
    LevelPager& pager() { return e.require("levelButtons").require<LevelPager>(); }
    engine::Object& obj(const std::string& name) { return e.require(name); }
    bool active(const std::string& name) const { return e.find(name) != nullptr; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt);
    }
    void wait(float s) { frames(int(s * 60 + 0.5f)); }

    engine::Vec2 screenOf(engine::Object& o) {
        engine::Vec3 c = o.position();
        if (auto* s = o.get<engine::SpriteRenderer>()) {
            auto b = s->bounds();
            c = {(b[0].x + b[1].x) / 2, (b[0].y + b[1].y) / 2, 0};
        }
        engine::Vec3 p = e.mainCamera()->worldToScreen(c);
        return {p.x, p.y};
    }
    void tap(const std::string& name) {
        engine::Vec2 p = screenOf(obj(name));
        e.pointerDown(p);
        frames(1);
        e.pointerUp(p);
        frames(1);
    }
    // A horizontal drag of `dx` screen units from the centre of `name`.
    void swipe(const std::string& name, float dx) {
        engine::Vec2 p = screenOf(obj(name));
        e.pointerDown(p);
        frames(1);
        for (int k = 1; k <= 6; ++k) {
            e.pointerMove({p.x + dx * float(k) / 6, p.y});
            frames(1);
        }
        e.pointerUp({p.x + dx, p.y});
        frames(1);
    }
    // Play, then a difficulty: the grid is up.
    void openGrid(const char* difficulty) {
        tap("btnStart");
        wait(1.2f);
        tap(difficulty);
        wait(1.6f);
    }

    void mark() { soundMark = hp.audio.started.size(); }
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (size_t i = soundMark; i < hp.audio.started.size(); ++i) out.push_back(hp.audio.started[i].clip);
        mark();
        return out;
    }
    // The active level buttons in the grid, in order.
    std::vector<std::string> gridNames() {
        std::vector<std::string> out;
        engine::Object& grid = obj("levelButtons");
        for (size_t i = 0; i < grid.childCount(); ++i)
            if (grid.childAt(i)->activeSelf()) out.push_back(grid.childAt(i)->name());
        return out;
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};
