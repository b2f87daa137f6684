#pragma once
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <string>

// An engine on the headless backend reading the state fixtures (level assets
// brellows/0 and brellows/1; brellows/2 is absent); its GameData is new.
struct StateTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/state"};
    engine::Engine e{hp.platform()};

    GameData& gd() { return GameData::getInstance(); }

    // Loads level `line` of difficulty `d`.
    GameData& load(int d, int line) {
        GameData::difficulty = d;
        gd().cLevel = line;
        gd().init();
        return gd();
    }

    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};
