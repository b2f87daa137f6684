#include "services/GameManager.h"

#include "services/Localization.h"
#include "services/musicScript.h"
#include "state/GameData.h"

#include <string>

GameManager& GameManager::getInstance() {
    engine::Engine& e = engine::Engine::current();
    if (instance_ && instance_->engineSerial_ == e.serial()) return *instance_;
    instance_.reset(new GameManager());
    GameManager& m = *instance_;
    m.engineSerial_ = e.serial();
    m.music = e.find("MusicManager");

    engine::PreferenceStore& prefs = e.prefs();
    if (!prefs.hasKey("isVibrationEnabled")) {
        prefs.setInt("isVibrationEnabled", 1);
        m.isVibrationEnabled = true;
    } else {
        m.isVibrationEnabled = prefs.getInt("isVibrationEnabled", 1) == 1;
    }
    m.init();
    return m;
}

void GameManager::reset() { instance_.reset(); }

bool GameManager::inited() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return instance_ && e && instance_->engineSerial_ == e->serial() && instance_->inited_;
}

void GameManager::init() {
    if (inited_) return;
    initLocalize();
    setQualitySettings();
    // The analytics service starts here (initializeAnalytics) once it exists.

    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    GameData& gd = GameData::getInstance();
    gd.levelStates.clear();
    for (size_t d = 0; d < GameData::totalLevel.size(); ++d) {
        auto& states = gd.levelStates.emplace_back();
        std::string prefix = "brellow_" + std::to_string(d) + "_";
        for (int32_t j = 0; j < GameData::totalLevel[d]; ++j) states.push_back(prefs.getInt(prefix + std::to_string(j), 0));
    }
    gd.levelPass.clear();
    for (size_t d = 0; d < GameData::totalLevel.size(); ++d)
        gd.levelPass.push_back(prefs.getInt("levelPassed" + std::to_string(d), 0));
    gd.isSoundOn = prefs.getInt("sound", 1);
    gd.isSfxOn = prefs.getInt("sfx", 1);
    inited_ = true;
}

void GameManager::initLocalize() {
    Localization* loc = Localization::Instance();
    if (!loc) return;
    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    if (prefs.hasKey("PlayerLanguage")) {
        loc->SetLanguage(GameData::GetPlayerLanguage(prefs.getString("PlayerLanguage", "english")));
        return;
    }
    // This run shows the device language; later runs show English until the
    // player picks a language.
    loc->SetLanguage(GameData::GetSystemLanguage());
    prefs.setString("PlayerLanguage", "english");
}

void GameManager::setQualitySettings() {
    engine::Device* device = engine::Engine::current().platform().device;
    if (!device) throw engine::Missing("no device to keep awake");
    device->setKeepAwake(true);
    device->setTargetFrameRate(60);
}

void GameManager::toggleVibration() {
    isVibrationEnabled = !isVibrationEnabled;
    engine::Engine::current().prefs().setInt("isVibrationEnabled", isVibrationEnabled ? 1 : 0);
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
    if (!isforce && bgMusic && musicName == str) return;
    musicScript* p = pool();
    if (!p) return;
    engine::AudioClipPtr clip = engine::Engine::current().assets().audio("sound/" + std::string(str));
    if (GameData::getInstance().isSoundOn != 1) return;
    if (engine::AudioSource* old = bgMusic.get()) old->stop();
    engine::AudioSource* src = p->PlayAudioClip(clip, true);
    if (str.starts_with("bg")) {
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

void GameManager::stopBGMusic() {
    engine::AudioSource* src = bgMusic.get();
    if (!src) return;
    src->stop();
    musicName.clear();
}

void GameManager::stopAllSFX() {
    for (auto& ref : currentSFX)
        if (engine::AudioSource* s = ref.get()) s->stop();
    currentSFX.clear();
    sfxdic.clear();
}
