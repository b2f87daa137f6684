#pragma once
// Music, sound effects, haptic feedback and the one-time loading of settings
// and progress at start-up. One instance per engine, reached through
// getInstance(); it plays through the sound pool on "MusicManager".
#include "engine/Engine.h"
#include "services/AudioSourceRef.h"
#include "services/HapticKind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class musicScript;

class GameManager {
public:
    // The current engine's instance, created and initialised on first use.
    static GameManager& getInstance();
    // Whether init has run for the current engine's instance.
    static bool inited();
    // Plays the session's sounds (state/Flow.h) from now on.
    static void openSoundDoor();

    // One-time loading of settings and progress into GameData.
    void init();
    // Start-up language: the stored choice, else the device language.
    void initLocalize();
    // The screen never sleeps; 60 frames per second.
    void setQualitySettings();
    // Starts the platform's analytics service.
    void initializeAnalytics();

    void toggleVibration();
    void makeVibrationFeedback(HapticKind selectedType);

    // Plays the music `str` looping; the same music keeps playing unless `isforce`.
    void playMusic(std::string_view str, bool isforce = false);
    // Late assets arrived: the music asked for before its file was there starts.
    void assetsArrived();
    // Plays the effect `str` once; nullptr when nothing plays.
    engine::AudioSource* playSfx(std::string_view str);
    // Loads the effect `str` and has the sound device make it ready, so that
    // its first playSfx starts at once. Plays nothing, and makes no manager.
    static void prepareSfx(std::string_view str);
    void stopBGMusic();
    void stopAllSFX();

    bool isVibrationEnabled = true;
    engine::Ref music;  // "MusicManager", looked up once at creation
    std::vector<AudioSourceRef> currentSFX;
    std::unordered_map<std::string, int> sfxdic;
    AudioSourceRef bgMusic;
    std::string musicName;

private:
    friend class engine::Context;
    GameManager() = default;
    // The pool on "MusicManager"; nullptr when that object is gone, throws
    // engine::Missing when it carries no pool.
    musicScript* pool() const;

    bool inited_ = false;
};
