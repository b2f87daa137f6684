/*
 * Hands over in started(), so the component needs no per-frame work.
 */
#include "menus/StartSplash.h"

void StartSplash::started() { engine().loadScene(kMainMenuScene, engine::LoadMode::Replace); }
