// The first scene: the game's name over the background while the main menu
// loads, and the objects that live for the whole run — the sound pool on
// "MusicManager" with the language tables and the ad manager beside it.
#include "menus/StartSplash.h"
#include "scenes/Scenes.h"
#include "scenes/Widgets.h"
#include "services/AdsManager.h"
#include "services/Localization.h"
#include "services/musicScript.h"

void buildSplashScene(engine::Engine& e) {
    const bool loads = sceneSettings(e).startupLoads;
    // The splash starts first: its load of the main menu is the one that
    // runs, and the sound pool's load of the same scene is dropped.
    widgets::backdrop(e);
    // The name where the main menu has it (its "Title"), at the same size, so
    // that it stays in place when the menu comes in; the web page's loading
    // screen draws it there too.
    engine::Object& splash = e.create("Splash");
    splash.localPosition = {0, e.screenHeight() / 2 - e.screenHeight() / 6, 0};
    widgets::label(splash, "Name", "Brellows", widgets::kTitle + 24, widgets::kText, 10, true);
    if (loads) splash.add<StartSplash>();

    buildRunObjects(e, loads);
}

void buildRunObjects(engine::Engine& e, bool poolLoadsMenu) {
    engine::Object& music = e.create("MusicManager");
    auto& pool = music.add<musicScript>();
    if (!poolLoadsMenu) pool.startScene.clear();
    auto& l10n = music.add<Localization>();
    addLanguages(e, l10n);
    music.add<AdsManager>().bannerOrder = kBannerOrder;
}
