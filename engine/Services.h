#pragma once
// The platform services the engine and the game ask for. Each backend gives
// one implementation of each; tests get the recording ones of the headless
// backend.
#include "engine/Assets.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual int32_t getInt(std::string_view key, int32_t def) const = 0;
    virtual void setInt(std::string_view key, int32_t value) = 0;
    virtual std::string getString(std::string_view key, std::string_view def) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    // Every key with its value as text, sorted by key (for dumps and tools).
    virtual std::vector<std::pair<std::string, std::string>> entries() const = 0;
    // While a hold is open, sets stay in memory and reach storage together,
    // in one step, at the next flush; without one every set is stored at
    // once. Holds nest; the last release flushes. The engine holds for its
    // life and flushes at the end of every frame. Stores without storage
    // ignore all three.
    virtual void hold() {}
    virtual void release() {}
    virtual void flush() {}
    // True while changes do not reach storage (a full disk or browser
    // storage, storage that is blocked or a file kept from being replaced);
    // they stay in memory and are tried again at each flush.
    virtual bool failing() const { return false; }
    // Keys whose stored value is progress: when another game on the same
    // storage wrote one, the higher value is kept (a value written by the
    // other game is taken for every other key this one did not set).
    virtual void keepHighest(std::function<bool(std::string_view key)> isProgress) { (void)isProgress; }
};

class Random {
public:
    virtual ~Random() = default;
    // Uniform integer in [lo, hi] (both included).
    virtual int range(int lo, int hi) = 0;
    // Uniform float in [0, 1).
    virtual float value() = 0;
};

class Log {
public:
    virtual ~Log() = default;
    virtual void write(std::string_view line) = 0;
};

// Kinds of haptic feedback (0 selection, 2 warning, 4 light, 6 heavy among those used).
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void feedback(int kind) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens a web or store address; only http: and https: are opened.
    virtual void open(std::string_view url) = 0;
};

class Device {
public:
    virtual ~Device() = default;
    // Device language as a lower-case English name: "english", "spanish", ...
    virtual std::string language() const = 0;
    virtual void setTargetFrameRate(int fps) = 0;
    // True keeps the screen awake while the game runs.
    virtual void setKeepAwake(bool on) = 0;
    // Seconds since an arbitrary start, from a real clock.
    virtual double realtime() const = 0;
};

// Plays the engine's audio sources. Handles are opaque per-voice numbers.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    struct Voice {
        AudioClipPtr clip;
        bool loop = false;
        float volume = 1;
    };
    virtual uint64_t play(const Voice& v) = 0;
    virtual void stop(uint64_t handle) = 0;
    virtual void setVolume(uint64_t handle, float volume) = 0;
    virtual bool isPlaying(uint64_t handle) const = 0;
    // Advances the device clock (headless) or reclaims finished voices.
    virtual void update(double /*dt*/) {}
    // Does ahead what the clip's first play would do (the browser decodes an
    // OGG), so that it starts at once when it comes. Plays nothing.
    virtual void prepare(const AudioClipPtr& /*clip*/) {}
};

// Advertisements: a banner, interstitials and rewarded videos from one ad
// network. The game subscribes to an ad's events by setting its callbacks;
// every callback runs on the engine's main thread, inside a frame (a
// provider whose network answers on other threads hands events over
// first). A callback may drop the ad that raised it. The service outlives
// the ads it creates.
struct AdReward {
    std::string type;
    double amount = 0;
};

// Banner size in density-independent units; drawn across the screen width.
struct AdSize {
    int width = 320, height = 50;
    static constexpr AdSize standardBanner() { return {320, 50}; }
};
enum class AdPosition { Top, Bottom };

class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void load() = 0;  // a default request: no targeting, keywords or extras
    virtual void show() = 0;
    virtual void hide() = 0;
    std::function<void()> onAdOpened;  // the player opened the banner's content
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    // Shows the ad when it has loaded; otherwise nothing shows.
    virtual void show() = 0;
    std::function<void()> onAdOpened;
    std::function<void()> onAdClosed;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    std::function<void(const AdReward&)> onUserEarnedReward;
    std::function<void()> onAdClosed;
};

class AdService {
public:
    virtual ~AdService() = default;
    // `done` runs (on the main thread) once the service is ready.
    virtual void initialize(std::function<void()> done) = 0;
    virtual std::unique_ptr<BannerAd> createBanner(std::string_view unitId, AdSize size, AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> createInterstitial(std::string_view unitId) = 0;
    virtual std::unique_ptr<RewardedAd> createRewarded(std::string_view unitId) = 0;

    // For a service that draws its ads itself. The texts it draws (labels,
    // controls, its own creatives), by key, in the player's language; a key
    // it is not given keeps its built-in text. Shown ads follow at once.
    using Texts = std::map<std::string, std::string, std::less<>>;
    virtual void setTexts(Texts texts) { (void)texts; }
    // The sorting order its banner draws at among the game's own sprites.
    virtual void setBannerOrder(int sortingOrder) { (void)sortingOrder; }
};

// Analytics: progression and ad events, sent from the main thread.
enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Clicked, Show, RewardReceived };
enum class AdType { Banner, Interstitial, RewardedVideo };
std::string_view toString(ProgressionStatus s);  // "start", "complete", "fail"
std::string_view toString(AdAction a);           // "clicked", "show", "reward received"
std::string_view toString(AdType t);             // "banner", "interstitial", "rewarded video"

struct AnalyticsEvent {
    enum class Kind { Progression, Ad } kind = Kind::Progression;
    ProgressionStatus status = ProgressionStatus::Complete;
    std::vector<std::string> names;  // progression names, outermost first
    AdAction action = AdAction::Show;
    AdType adType = AdType::Banner;
    std::string network;
    std::string placement;
    // {"type": "progression", "status", "names"} or {"type": "ad", "action",
    // "adType", "network", "placement"}, as compact JSON.
    std::string toJson() const;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void start() = 0;
    // Sends one event. Never throws: a failure to deliver is the service's own.
    virtual void send(const AnalyticsEvent& event) = 0;

    void progression(ProgressionStatus status, std::string_view p1, std::string_view p2, std::string_view p3);
    void adEvent(AdAction action, AdType type, std::string_view network, std::string_view placement);
};

// Text copied out of the game (the editor's level text).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void set(std::string_view text) = 0;
    virtual std::string get() const = 0;
};

// The set of services a backend hands to the engine.
// Work away from the main thread: a job, by name, takes a text and answers a
// text, handed back on the main thread by poll (the engine's frames). A
// job's work is defined where the jobs run in this program (threads); a
// browser worker carries its own, and define does nothing there.
class BackgroundJobs {
public:
    using Work = std::function<std::string(const std::string& input)>;
    // ok is false when the work failed (threw) or the job could not run.
    using Done = std::function<void(bool ok, std::string answer)>;
    virtual ~BackgroundJobs() = default;
    virtual void define(std::string_view name, Work work) = 0;
    // Jobs run one at a time, in the order they were started.
    virtual void start(std::string_view name, std::string input, Done done) = 0;
    // Runs the done calls of the jobs that ended since the last poll.
    virtual void poll() = 0;
    // Jobs started whose done call has not run yet.
    virtual size_t pending() const = 0;
    // Whether an answer's arrival wakes the platform's loop by itself, so that
    // a resting engine need not look for answers now and then.
    virtual bool wakesTheLoop() const { return false; }
};

struct Platform {
    AssetLoader* assets = nullptr;
    PreferenceStore* prefs = nullptr;
    Random* random = nullptr;
    Log* log = nullptr;
    Haptics* haptics = nullptr;
    UrlOpener* urls = nullptr;
    Device* device = nullptr;
    AudioDevice* audio = nullptr;
    Clipboard* clipboard = nullptr;
    AdService* ads = nullptr;             // none: the game shows no ads
    Analytics* analytics = nullptr;       // none: events go nowhere
    BackgroundJobs* jobs = nullptr;       // none: work is done where it is asked for
};

}  // namespace engine
