#pragma once
// The headless backend: real services for everything but pixels and
// speakers. Each service records what was asked of it so tests and scripted
// runs can look.
#include "engine/Assets.h"
#include "engine/Prefs.h"
#include "engine/Services.h"

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine::headless {

class RecordingLog : public Log {
public:
    void write(std::string_view line) override;
    std::vector<std::string> lines;
    bool echo = false;  // also print to stderr
};

class SeededRandom : public Random {
public:
    explicit SeededRandom(uint32_t seed = 1) : gen_(seed) {}
    int range(int lo, int hi) override;
    float value() override;
    void reseed(uint32_t seed) { gen_.seed(seed); }

private:
    std::mt19937 gen_;
};

class RecordingHaptics : public Haptics {
public:
    void feedback(int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
};

class RecordingUrls : public UrlOpener {
public:
    void open(std::string_view url) override { opened.emplace_back(url); }
    std::vector<std::string> opened;
};

class HeadlessDevice : public Device {
public:
    std::string language() const override { return lang; }
    void setTargetFrameRate(int fps) override { targetFrameRate = fps; }
    void setKeepAwake(bool on) override { keepAwake = on; }
    double realtime() const override;
    std::string lang = "english";
    int targetFrameRate = 0;
    bool keepAwake = false;
};

// Plays nothing; keeps time so that one-shot voices end after their clip's length.
class HeadlessAudio : public AudioDevice {
public:
    uint64_t play(const Voice& v) override;
    void stop(uint64_t handle) override;
    void setVolume(uint64_t handle, float volume) override;
    bool isPlaying(uint64_t handle) const override;
    void update(double dt) override { clock_ += dt; }

    struct Played {
        std::string clip;
        bool loop;
        float volume;
    };
    std::vector<Played> started;  // every play, in order
    size_t playingCount() const;

private:
    struct V {
        Voice voice;
        double start;
        bool stopped = false;
    };
    std::map<uint64_t, V> voices_;
    uint64_t next_ = 1;
    double clock_ = 0;
};

class MemoryClipboard : public Clipboard {
public:
    void set(std::string_view t) override { text = std::string(t); }
    std::string get() const override { return text; }
    std::string text;
};

// Everything together. `prefsFile` empty keeps preferences in memory.
class HeadlessPlatform {
public:
    explicit HeadlessPlatform(std::string assetDir = BRELLOWS_ASSET_DIR, std::string prefsFile = {},
                              uint32_t seed = 1);
    Platform platform();

    FileAssetLoader assets;
    std::unique_ptr<MemoryPrefs> prefs;
    SeededRandom random;
    RecordingLog log;
    RecordingHaptics haptics;
    RecordingUrls urls;
    HeadlessDevice device;
    HeadlessAudio audio;
    MemoryClipboard clipboard;
};

}  // namespace engine::headless
