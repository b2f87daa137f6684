#pragma once
// The game's scenes, registered by name with the engine.
#include "engine/Engine.h"

#include <string>

// Registers every scene of the game.
void registerScenes(engine::Engine& e);
// The scene the game starts with.
std::string firstScene();

// How scenes are brought up. A scripted run that shows the board alone turns
// off the loads that kept objects start on their own (the sound pool's load
// of the main menu, ...).
struct SceneSettings {
    bool startupLoads = true;
};
SceneSettings& sceneSettings();

// Scene builders, one per file.
void buildStartScene(engine::Engine& e);
void buildGameScene(engine::Engine& e);
// The board alone, without the game screen: a win announces itself with the
// message "brellowWin" (the test harness's scene).
void buildBoardScene(engine::Engine& e);
void buildEditorScene(engine::Engine& e);

// The board of the game screen: "GameElementsContainer" (frame sprite and
// Brellow) with its "Container", the cell, dot and link templates, the
// tutorial line and the two confetti emitters. Returns the container object.
engine::Object& buildBoard(engine::Engine& e, engine::Object* parent);
// The main camera (tagged "MainCamera"), showing one world unit per logical
// unit through every resize.
engine::Object& buildMainCamera(engine::Engine& e);
// "Background": the game's gradient over the whole window (the view), kept so
// through every resize.
engine::Object& buildBackground(engine::Engine& e);
// The two confetti emitters of the board at the lower corners of the screen, `y` high.
void placeConfetti(engine::Engine& e, float y);
