/*
 * Gives tests an engine without a real platform and a component that records the hooks called on
 * it. A test points a Recorder's out at the journal and runs frames; each hook then appends a
 * line, in call order. The engine's own messages go to the platform's log instead, which logged()
 * searches by substring.
 */
#pragma once
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An engine on the headless backend with a journal that test components write to.
struct EngineTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp;
    // Built from hp, so hp must stay declared before it and is destroyed after it.
    engine::Engine e{hp.platform()};
    std::vector<std::string> journal;

    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Writes "<tag>:<hook>" to a journal for every hook.
struct Recorder : engine::Behaviour<Recorder> {
    std::vector<std::string>* out = nullptr;
    std::string tag;
    bool throwIn = false;
    std::string throwHook;

    void note(const char* hook) {
        if (out) out->push_back(tag + ":" + hook);
        // The line is written before the throw, so a failing hook still shows in the journal.
        if (throwIn && throwHook == hook) throw engine::Missing(std::string("fails in ") + hook);
    }
    void created() override { note("created"); }
    void shown() override { note("shown"); }
    void hidden() override { note("hidden"); }
    void started() override { note("started"); }
    void frame() override { note("frame"); }
    void destroyed() override { note("destroyed"); }
    void pressed() override { note("pressed"); }
    void hovered() override { note("hovered"); }
    void released() override { note("released"); }
    void dragged() override { note("dragged"); }
    void entered() override { note("entered"); }
    void exited() override { note("exited"); }
    bool receive(std::string_view m) override {
        if (out) out->push_back(tag + ":" + std::string(m));
        if (m == "boom") throw engine::Missing("boom");
        // Only "unknown" is reported as not handled.
        return m != "unknown";
    }
};
