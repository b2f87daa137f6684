/*
 * Loads settings and progress into GameData once per engine, then serves music, sound effects and
 * vibration. getInstance() creates the manager and runs init(), which sets the language, the
 * device and analytics before it reads the stored progress. Playback takes clips from the assets
 * and hands them to the pool on "MusicManager"; the resulting sources are held by weak references,
 * so that they can be stopped later. The on and off switches for music and effects live in
 * GameData, the one for vibration here.
 */
#include "services/GameManager.h"

#include "services/Localization.h"
#include "services/musicScript.h"
#include "state/Flow.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <string>

GameManager& GameManager::getInstance() {
    engine::Engine& e = engine::Engine::current();
    // Code that init() triggers, such as a language subscriber, may call getInstance() again; it
    // gets the manager already made here instead of starting a second set-up.
    if (GameManager* made = e.findService<GameManager>()) return *made;
    // Made first, so that a failing init leaves a made (not inited) manager.
    GameManager& m = e.service<GameManager>();
    m.music = e.find("MusicManager");

    engine::PreferenceStore& prefs = e.prefs();
    if (!prefs.hasKey(PrefKeys::isVibrationEnabled.key)) {
        PrefKeys::isVibrationEnabled.set(prefs, 1);
        m.isVibrationEnabled = true;
    } else {
        // Only a stored 1 means on; any other value reads as off.
        m.isVibrationEnabled = PrefKeys::isVibrationEnabled.get(prefs) == 1;
    }
    m.init();
    return m;
}

bool GameManager::inited() {
    engine::Engine* e = engine::Engine::currentOrNull();
    // Looks without creating, so asking does not itself start the initialisation.
    const GameManager* m = e ? e->findService<GameManager>() : nullptr;
    return m && m->inited_;
}

void GameManager::init() {
    if (inited_) return;
    initLocalize();
    setQualitySettings();
    initializeAnalytics();

    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    GameData& gd = GameData::getInstance();
    // Both lists are emptied before filling, so running init() again after a failure does not
    // append the levels twice.
    gd.levelStates.clear();
    const auto difficulties = int32_t(GameData::totalLevel.size());
    for (int32_t d = 0; d < difficulties; ++d) {
        // One row per difficulty, indexed [difficulty][level]: totals of 2 and 3 give rows of 2
        // and 3 states.
        auto& states = gd.levelStates.emplace_back();
        for (int32_t j = 0; j < GameData::totalLevel[size_t(d)]; ++j) states.push_back(PrefKeys::levelState(prefs, d, j));
    }
    gd.levelPass.clear();
    for (int32_t d = 0; d < difficulties; ++d) gd.levelPass.push_back(PrefKeys::levelPass(prefs, d));
    gd.isSoundOn = PrefKeys::sound.get(prefs);
    gd.isSfxOn = PrefKeys::sfx.get(prefs);
    // Set last, so an exception in any step above leaves inited() false and init() can be run
    // again.
    inited_ = true;
}

void GameManager::initLocalize() {
    Localization* loc = Localization::Instance();
    if (!loc) return;
    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    if (prefs.hasKey(PrefKeys::PlayerLanguage.key)) {
        loc->SetLanguage(GameData::GetPlayerLanguage(PrefKeys::PlayerLanguage.get(prefs)));
        return;
    }
    // This run shows the device language; later runs show English until the
    // player picks a language.
    loc->SetLanguage(GameData::GetSystemLanguage());
    PrefKeys::PlayerLanguage.set(prefs, "english");
}

void GameManager::setQualitySettings() {
    engine::Device* device = engine::Engine::current().platform().device;
    // A device is required and its absence stops init(), unlike analytics, which may be missing.
    if (!device) throw engine::Missing("no device to keep awake");
    device->setKeepAwake(true);
    device->setTargetFrameRate(60);
}

void GameManager::initializeAnalytics() {
    // A platform without analytics sends nothing.
    if (engine::Analytics* a = engine::Engine::current().platform().analytics) a->start();
}

void GameManager::toggleVibration() {
    isVibrationEnabled = !isVibrationEnabled;
    PrefKeys::isVibrationEnabled.set(engine::Engine::current().prefs(), isVibrationEnabled ? 1 : 0);
}

void GameManager::makeVibrationFeedback(HapticKind selectedType) {
    if (!isVibrationEnabled) return;
    engine::Engine::current().haptics().feedback(static_cast<int>(selectedType));
}

musicScript* GameManager::pool() const {
    engine::Object* o = music.get();
    if (!o) return nullptr;
    return &o->require<musicScript>();
}

void GameManager::playMusic(std::string_view str, bool isforce) {
    // The name alone is not enough: bgMusic must still refer to a live source, otherwise the same
    // music is started anew.
    if (!isforce && bgMusic && musicName == str) return;
    musicScript* p = pool();
    if (!p) return;
    engine::AudioClipPtr clip = engine::Engine::current().assets().audio("sound/" + std::string(str));
    // The clip is requested before this test, so the asset is asked for even while music is off.
    // The running music is stopped only after it, so a call with music off changes nothing that
    // plays.
    if (GameData::getInstance().isSoundOn != 1) return;
    if (engine::AudioSource* old = bgMusic.get()) old->stop();
    engine::AudioSource* src = p->PlayAudioClip(clip, true);
    // Only names that begin with "bg" become the current music, with its name, source and lower
    // volume; another name loops without being remembered.
    if (str.starts_with("bg")) {
        // Recorded even when no source came back: a name without a live source is what
        // assetsArrived() looks for. The text is copied before the assignment, which matters
        // because assetsArrived() passes musicName itself as str.
        musicName = std::string(str);
        bgMusic = src;
        if (src) src->setVolume(0.25f);
    }
}

engine::AudioSource* GameManager::playSfx(std::string_view str) {
    musicScript* p = pool();
    if (!p) return nullptr;
    engine::AudioClipPtr clip = engine::Engine::current().assets().audio("sound/" + std::string(str));
    if (GameData::getInstance().isSfxOn != 1) return nullptr;
    engine::AudioSource* src = p->PlayAudioClip(clip, false);
    if (!src) return nullptr;
    auto [it, added] = sfxdic.try_emplace(std::string(str), 1);
    if (added || it->second != 1) {
        currentSFX.push_back(src);
        it->second = 1;
    }
    return src;
}

void GameManager::prepareSfx(std::string_view str) {
    if (GameData::getInstance().isSfxOn != 1) return;
    engine::Engine& e = engine::Engine::current();
    engine::AudioDevice* dev = e.platform().audio;
    if (!dev) return;
    // Uses the same "sound/" path as playSfx(), so the clip made ready is the one played later.
    if (engine::AudioClipPtr clip = e.assets().audio("sound/" + std::string(str))) dev->prepare(clip);
}

void GameManager::assetsArrived() {
    if (!musicName.empty() && !bgMusic) playMusic(musicName, true);
}

void GameManager::stopBGMusic() {
    engine::AudioSource* src = bgMusic.get();
    if (!src) return;
    src->stop();
    // With the name cleared, the next playMusic() of the same music is not taken for a repeat, and
    // assetsArrived() does not bring the stopped music back.
    musicName.clear();
}

void GameManager::stopAllSFX() {
    for (auto& ref : currentSFX)
        if (engine::AudioSource* s = ref.get()) s->stop();
    // The list and the map are cleared together: playSfx() lists a source only when its name is
    // new to the map, so a name left there would not be listed again.
    currentSFX.clear();
    sfxdic.clear();
}

void GameManager::openSoundDoor() {
    Flow& flow = Flow::get();
    // The door is opened once; repeated calls leave the existing handler in place.
    if (flow.isOpen(session::Door::Sound)) return;
    flow.open(session::Door::Sound, [](const session::Effect& e) {
        // getInstance() is called for each effect rather than captured, so the sound goes to the
        // manager of the engine current at that moment. Effects of other kinds are ignored.
        if (e.kind == session::Effect::Sound) getInstance().playSfx(e.text);
    });
}
