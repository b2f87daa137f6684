#include "scenes/Scenes.h"

SceneSettings& sceneSettings(engine::Engine& e) { return e.service<SceneSettings>(); }

void registerScenes(engine::Engine& e) {
    e.registerScene(SceneNames::kSplash, buildSplashScene);
    e.registerScene(SceneNames::kMainMenu, buildMainMenuScene);
    e.registerScene(SceneNames::kLevelMenu, buildLevelMenuScene);
    e.registerScene(SceneNames::kGame, buildGameScene);
    e.registerScene(SceneNames::kBoard, buildBoardScene);
    e.registerScene("Editor", buildEditorScene);
}

std::string firstScene() { return SceneNames::kSplash; }
