#pragma once
// The game's scenes, registered by name with the engine.
#include "engine/Engine.h"

#include <string>

// Registers every scene of the game.
void registerScenes(engine::Engine& e);
// The scene the game starts with; empty while the game has none.
std::string firstScene();
