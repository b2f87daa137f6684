#pragma once
// The game's scenes, registered by name with the engine.
#include "engine/Engine.h"

#include <string>
#include <string_view>

class Localization;

// Registers every scene of the game, and hands the system's back (Engine::onBack) to the flow.
void registerScenes(engine::Engine& e);
// The scene the game starts with: "Splash".
std::string firstScene();

// Scene names several files use (matched without regard to case; the main
// menu is loaded as "mainMenu" by the splash and as "MainMenu" elsewhere).
struct SceneNames {
    static constexpr const char* kSplash = "Splash";
    static constexpr const char* kMainMenu = "MainMenu";
    static constexpr const char* kLevelMenu = "LevelMenu";
    static constexpr const char* kGame = "Game";
    static constexpr const char* kBoard = "Board";
};

// How scenes are brought up under one engine. A scripted run that shows the
// board alone turns off the loads that start on their own (the splash's and
// the sound pool's load of the main menu).
struct SceneSettings {
    bool startupLoads = true;
};
SceneSettings& sceneSettings(engine::Engine& e);

// Sorting order of the ad banner: over the screens' bars and the confetti,
// under the veils of every panel (100 and up), which dim it.
constexpr int kBannerOrder = 90;

// Why a scene cannot be the first of a run ("" when it can): the level menu
// and the game screen open from the main menu, which places them aside, and
// the board alone waits for a script's level.
std::string firstSceneFault(std::string_view name);

// The objects the splash makes for the whole run: the sound pool on
// "MusicManager" (loading the main menu when it starts, with
// `poolLoadsMenu`), the language tables and the ad manager. The main menu
// makes them when it is the first scene.
void buildRunObjects(engine::Engine& e, bool poolLoadsMenu);

// Scene builders, one per file.
void buildSplashScene(engine::Engine& e);
void buildMainMenuScene(engine::Engine& e);
void buildLevelMenuScene(engine::Engine& e);
void buildGameScene(engine::Engine& e);
// The board alone, without the game screen: a win announces itself with the
// message "brellowWin" (the test harness's scene).
void buildBoardScene(engine::Engine& e);
void buildEditorScene(engine::Engine& e);

// Layout of a menu scene's objects for the current screen size; the builders
// run it, and it can run again after the screen changes.
void layoutMainMenu(engine::Engine& e);
void layoutLevelMenu(engine::Engine& e);

// Assets that arrive after the start (the browser's later bundles) are in the
// asset folder: what was asked for and missing is looked for again, the level
// menu reads the board sizes of the level files, the board in view takes its
// decorations and the music asked for starts.
void assetsArrived(engine::Engine& e);
// The level menu's part of it: its board-size captions.
void levelMenuAssetsArrived(engine::Engine& e);

// The shop panel ("panelShop", carrying PanelBuyCoin), inactive, under
// `parent`, drawn from sorting order `order` up.
engine::Object& buildShop(engine::Engine& e, engine::Object& parent, int order);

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
// The language tables, indexed by language id (0 English, 1 Spanish); a
// missing file is logged and gives an empty table.
void addLanguages(engine::Engine& e, Localization& l10n);
// The two confetti emitters of the board at the lower corners of the screen, `y` high.
void placeConfetti(engine::Engine& e, float y);
