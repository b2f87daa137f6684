#include "scenes/Scenes.h"

void registerScenes(engine::Engine&) {}

std::string firstScene() { return {}; }
