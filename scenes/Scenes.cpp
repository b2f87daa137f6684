#include "scenes/Scenes.h"

#include "board/Brellow.h"
#include "screens/MainScript.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/Flow.h"
#include "services/TextAsset.h"

SceneSettings& sceneSettings(engine::Engine& e) { return e.service<SceneSettings>(); }

void registerScenes(engine::Engine& e) {
    e.registerScene(SceneNames::kSplash, buildSplashScene);
    e.registerScene(SceneNames::kMainMenu, buildMainMenuScene);
    e.registerScene(SceneNames::kLevelMenu, buildLevelMenuScene);
    e.registerScene(SceneNames::kGame, buildGameScene);
    e.registerScene(SceneNames::kBoard, buildBoardScene);
    e.registerScene("Editor", buildEditorScene);
    // The system's back goes to the course of play: it closes what is open,
    // else goes back a screen; on the main menu at rest it is the system's.
    e.onBack = [&e] { return e.service<Flow>().systemBack(); };
}

std::string firstScene() { return SceneNames::kSplash; }

void assetsArrived(engine::Engine& e) {
    e.assets().forgetMissing();
    levelMenuAssetsArrived(e);
    if (engine::Object* board = e.find(MainScript::kBoard))
        if (auto* b = board->get<Brellow>()) b->assetsArrived();
    if (GameManager::inited()) GameManager::getInstance().assetsArrived();
}

void addLanguages(engine::Engine& e, Localization& l10n) {
    for (const char* name : {"english", "spanish"}) {
        std::string path = std::string("languages/") + name;
        if (auto t = TextAsset::load(e.assets(), path)) {
            l10n.languages.push_back(std::move(*t));
        } else {
            e.log("missing language file " + path);
            l10n.languages.push_back({name, ""});
        }
    }
}
