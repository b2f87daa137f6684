#pragma once
// The headless backend: real services for everything but pixels and
// speakers. Each service records what was asked of it so tests and scripted
// runs can look.
#include "engine/Assets.h"
#include "engine/HouseAds.h"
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
    // Room for a long run: recording allocates nothing during a stroke.
    RecordingHaptics() { kinds.reserve(4096); }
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
    void prepare(const AudioClipPtr& clip) override {
        if (clip) prepared.push_back(clip->name);
    }

    struct Played {
        std::string clip;
        bool loop;
        float volume;
    };
    std::vector<Played> started;  // every play, in order
    std::vector<std::string> prepared;  // every clip made ready, in order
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

// Records what the game asks of the ad service and the events handed to it,
// one string each: "load banner", "show banner", "hide banner", "load
// interstitial", "show interstitial", "load rewarded", "show rewarded";
// "opened banner", "opened interstitial", "closed interstitial", "reward N",
// "closed rewarded". With an inner service every request goes on to it and
// its events come back through here; without one the ads are fakes that a
// test loads and fires by hand.
class RecordingAds : public AdService {
public:
    explicit RecordingAds(AdService* inner = nullptr) : inner_(inner) {}

    class Banner : public BannerAd {
    public:
        Banner(RecordingAds& r, std::unique_ptr<BannerAd> inner);
        ~Banner() override;
        void load() override;
        void show() override;
        void hide() override;
        void fireOpened();
        bool shown = false;  // after show, until hide
        std::string unitId;
        AdSize size;
        AdPosition position = AdPosition::Bottom;

    private:
        RecordingAds& r_;
        std::unique_ptr<BannerAd> inner_;
    };
    class Interstitial : public InterstitialAd {
    public:
        Interstitial(RecordingAds& r, std::unique_ptr<InterstitialAd> inner);
        ~Interstitial() override;
        void load() override;
        bool isLoaded() const override;
        void show() override;
        void fireOpened();
        void fireClosed();
        bool loaded = false;  // without an inner service: set by the test
        std::string unitId;

    private:
        RecordingAds& r_;
        std::unique_ptr<InterstitialAd> inner_;
    };
    class Rewarded : public RewardedAd {
    public:
        Rewarded(RecordingAds& r, std::unique_ptr<RewardedAd> inner);
        ~Rewarded() override;
        void load() override;
        bool isLoaded() const override;
        void show() override;
        void fireReward(const AdReward& reward);
        void fireClosed();
        bool loaded = false;
        std::string unitId;

    private:
        RecordingAds& r_;
        std::unique_ptr<RewardedAd> inner_;
    };

    void initialize(std::function<void()> done) override;
    std::unique_ptr<BannerAd> createBanner(std::string_view unitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> createInterstitial(std::string_view unitId) override;
    std::unique_ptr<RewardedAd> createRewarded(std::string_view unitId) override;
    // Passed on to the inner service.
    void setTexts(Texts texts) override;
    void setBannerOrder(int sortingOrder) override;

    // The newest live ad of each kind; nullptr when none.
    Banner* banner() const { return banners_.empty() ? nullptr : banners_.back(); }
    Interstitial* interstitial() const { return interstitials_.empty() ? nullptr : interstitials_.back(); }
    Rewarded* rewarded() const { return rewardeds_.empty() ? nullptr : rewardeds_.back(); }
    size_t liveAds() const { return banners_.size() + interstitials_.size() + rewardeds_.size(); }

    std::vector<std::string> log;
    int initializations = 0;

private:
    AdService* inner_;
    std::vector<Banner*> banners_;
    std::vector<Interstitial*> interstitials_;
    std::vector<Rewarded*> rewardeds_;
};

// "N" for a reward amount: the shortest decimal form ("3", "2.5").
std::string formatAmount(double amount);

class RecordingAnalytics : public Analytics {
public:
    void start() override { ++starts; }
    void send(const AnalyticsEvent& e) override { events.push_back(e); }
    int starts = 0;
    std::vector<AnalyticsEvent> events;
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
    static HouseAds::Config immediateAds() {
        HouseAds::Config c;
        c.immediate = true;
        return c;
    }
    // The built-in network answering at once, behind the recorder.
    HouseAds houseAds{immediateAds()};
    RecordingAds ads{&houseAds};
    RecordingAnalytics analytics;
};

}  // namespace engine::headless
