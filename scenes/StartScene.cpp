// The first scene: the objects that live for the whole run — the sound pool
// on "MusicManager" with the language tables and the ad manager beside it.
#include "scenes/Scenes.h"
#include "services/AdsManager.h"
#include "services/Localization.h"
#include "services/musicScript.h"

void buildStartScene(engine::Engine& e) {
    engine::Object& music = e.create("MusicManager");
    auto& pool = music.add<musicScript>();
    if (!sceneSettings().startupLoads)
        pool.startScene.clear();
    else if (!e.hasScene(pool.startScene))
        pool.startScene = "Game";  // no menus yet: straight to the board
    auto& l10n = music.add<Localization>();
    // Indexed by language id: 0 English, 1 Spanish.
    for (const char* name : {"english", "spanish"}) {
        std::string path = std::string("languages/") + name;
        if (auto t = TextAsset::load(e.assets(), path)) {
            l10n.languages.push_back(std::move(*t));
        } else {
            e.log("missing language file " + path);
            l10n.languages.push_back({name, ""});
        }
    }
    music.add<AdsManager>();
}
