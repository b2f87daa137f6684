#pragma once
// The first scene's only component: leads straight on to the main menu.
#include "engine/Engine.h"

class StartSplash : public engine::Behaviour<StartSplash> {
public:
    static constexpr const char* kMainMenuScene = "mainMenu";

    // Loads the main menu, replacing every loaded scene.
    void started() override;
};
