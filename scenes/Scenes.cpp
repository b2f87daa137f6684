/*
 * Connects the game's scenes to the engine and looks after what they share. Registration binds
 * each name to its builder, sends the system's back to Flow and protects stored progress. The
 * remaining functions check whether a run may begin at a given scene, load the language tables and
 * pass late assets on to whatever is present to use them.
 */
#include "scenes/Scenes.h"

#include "board/Brellow.h"
#include "screens/MainScript.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "services/TextAsset.h"
#include "state/Flow.h"

#include <algorithm>
#include <cctype>

SceneSettings& sceneSettings(engine::Engine& e) { return e.service<SceneSettings>(); }

void registerScenes(engine::Engine& e) {
    e.registerScene(SceneNames::kSplash, buildSplashScene);
    e.registerScene(SceneNames::kMainMenu, [](engine::Engine& en) {
        // Coming from the splash the run's objects already exist, and a second set must not be
        // made. When they are made here, false keeps the sound pool from loading this same menu
        // again.
        if (!en.find("MusicManager")) buildRunObjects(en, false);
        buildMainMenuScene(en);
    });
    e.registerScene(SceneNames::kLevelMenu, buildLevelMenuScene);
    e.registerScene(SceneNames::kGame, buildGameScene);
    e.registerScene(SceneNames::kBoard, buildBoardScene);
    e.registerScene("Editor", buildEditorScene);
    // The system's back goes to the course of play: it closes what is open,
    // else goes back a screen; on the main menu at rest it is the system's.
    e.onBack = [&e] { return e.service<Flow>().systemBack(); };
    // Another game on the same storage never lowers what this one won.
    if (e.platform().prefs) e.platform().prefs->keepHighest(session::keys::isProgress);
}

std::string firstScene() { return SceneNames::kSplash; }

std::string firstSceneFault(std::string_view name) {
    auto same = [name](std::string_view other) {
        // Lengths are compared first because std::equal reads as many characters from the other
        // name as this one has.
        return name.size() == other.size() &&
               std::equal(name.begin(), name.end(), other.begin(), [](char a, char b) {
                   // tolower is undefined for negative values, which a plain char may hold, hence
                   // the casts.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const char* later : {SceneNames::kLevelMenu, SceneNames::kGame})
        if (same(later))
            return "the scene '" + std::string(name) + "' opens from the main menu; start at " + SceneNames::kSplash +
                   " or " + SceneNames::kMainMenu;
    if (same(SceneNames::kBoard))
        return "the scene '" + std::string(name) + "' is an empty board until a script puts a level on it (level D N)";
    // Names not listed above, unknown ones included, also give an empty answer.
    return {};
}

void assetsArrived(engine::Engine& e) {
    // Must come first: the calls below ask for assets again, and remembered misses would still
    // count as missing.
    e.assets().forgetMissing();
    levelMenuAssetsArrived(e);
    if (engine::Object* board = e.find(MainScript::kBoard))
        if (auto* b = board->get<Brellow>()) b->assetsArrived();
    if (GameManager::inited()) GameManager::getInstance().assetsArrived();
}

void addLanguages(engine::Engine& e, Localization& l10n) {
    // The order is the language id, so new languages go at the end.
    for (const char* name : {"english", "spanish"}) {
        std::string path = std::string("languages/") + name;
        if (auto t = TextAsset::load(e.assets(), path)) {
            l10n.languages.push_back(std::move(*t));
        } else {
            e.log("missing language file " + path);
            // The empty entry keeps later languages at their index; without it Spanish would slide
            // to 0 if English were missing.
            l10n.languages.push_back({name, ""});
        }
    }
}
