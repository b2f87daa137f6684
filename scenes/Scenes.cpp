#include "scenes/Scenes.h"

SceneSettings& sceneSettings() {
    static SceneSettings s;
    return s;
}

void registerScenes(engine::Engine& e) {
    e.registerScene("Start", buildStartScene);
    e.registerScene("Game", buildGameScene);
    e.registerScene("Board", buildBoardScene);
    e.registerScene("Editor", buildEditorScene);
}

std::string firstScene() { return "Start"; }
