/*
 * Gives each services test its own engine on a headless platform, steps it in frames of 1/60 s,
 * and reads back the log lines and started clips that the platform recorded. The platform is
 * declared before the engine, which is built from it and so is also destroyed first.
 */
#pragma once
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "services/musicScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An engine on the headless backend reading the services fixtures.
struct ServicesTest : ::testing::Test {
    engine::headless::HeadlessPlatform hp{BRELLOWS_TEST_DIR "/fixtures/services"};
    engine::Engine e{hp.platform()};

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> started() const {
        std::vector<std::string> names;
        for (auto& p : hp.audio.started) names.push_back(p.clip);
        return names;
    }

    // A Localization with an English and a Spanish file.
    Localization& addLocalization(engine::Object& o, std::string english, std::string spanish) {
        // The position in languages is the id SetLanguage takes: 0 English, 1 Spanish.
        auto& l = o.add<Localization>();
        l.languages = {{"english", std::move(english)}, {"spanish", std::move(spanish)}};
        return l;
    }
};
