#pragma once
// Plays the levels one after another on the "Game" scene while the game has
// no menus or game screen: builds the level to continue with, and after each
// win records the progress and builds the next level.
#include "engine/Engine.h"

class FreePlay : public engine::Behaviour<FreePlay> {
public:
    void started() override;
    bool receive(std::string_view method) override;

    // Seconds from the win to the next board.
    float nextDelay = 2.5f;

private:
    void build();
};
