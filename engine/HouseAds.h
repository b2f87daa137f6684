#pragma once
// The built-in ad network: house ads drawn by the engine itself.
//
// It behaves like a remote network. A load is answered by the network
// thread and completes `loadSeconds` of engine time after the request. The
// banner is a strip across the bottom of the screen, `bannerHeight` tall;
// interstitials and rewarded videos are full-screen overlays with a
// countdown and a close control. An interstitial's close control appears
// when its countdown ends; a rewarded video can be closed at any time but
// earns its reward only when it has played to the end.
//
// Every event goes through a main-thread queue that a kept object of the
// engine ("HouseAds", made by `initialize`) runs each frame, so the game's
// callbacks always run on the main thread inside a frame.
//
// `immediate` (scripted runs): initialising and loads complete at once, and
// a shown ad opens, plays through (a rewarded video earns its reward) and
// closes by itself, its events handed over on the next frame. Nothing is
// drawn, and the kept object is made only when the first ad shows.
//
// Texts (setTexts) by key, with these built-in English ones: adLabel "Ad",
// adRewardedVideo "Rewarded video", adCloseIn "Close in {0}", adRewardIn
// "Reward in {0} s", adRewardEarned "Reward earned", adClose "Close"; and
// each creative's headlineKey and bodyKey, its own headline and body. "{0}"
// stands for the seconds left.
#include "engine/MainThreadQueue.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Services.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;

class HouseAds : public AdService {
public:
    struct Creative {
        std::string headline;
        std::string body;
        std::string url;  // opened when the banner is pressed; empty: none
        Color color = Color::hex(0x2f5d8a);
        std::string headlineKey, bodyKey;  // of the texts; empty: the fixed text
    };
    struct Config {
        std::string appId;
        bool immediate = false;
        double loadSeconds = 1.5;
        double interstitialSeconds = 5;
        double rewardedSeconds = 15;
        AdReward reward{"reward", 1};
        std::vector<Creative> creatives;  // served in turn; empty: one plain creative
        int sortingOrder = 30000;         // of the overlays
        int bannerSortingOrder = 29990;   // of the banner strip
    };

    explicit HouseAds(Config config);
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    void initialize(std::function<void()> done) override;
    std::unique_ptr<BannerAd> createBanner(std::string_view unitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> createInterstitial(std::string_view unitId) override;
    std::unique_ptr<RewardedAd> createRewarded(std::string_view unitId) override;
    void setTexts(Texts texts) override;
    void setBannerOrder(int sortingOrder) override;
    // The text of `key`, or `fallback` when none was given.
    std::string text(std::string_view key, std::string_view fallback) const;

    // Height of the banner strip on a screen `screenWidth` wide (logical units).
    static float bannerHeight(float screenWidth, AdSize size = AdSize::standardBanner());

    // Runs the events that have arrived, completes due loads and advances the
    // overlays. The kept object calls it every frame.
    void update();

    const Config& config() const { return config_; }
    // Settings may change before the first request.
    Config& config() { return config_; }
    // Events waiting for the main thread.
    size_t pendingEvents() const { return queue_.size(); }
    // The overlay or banner strip on screen; nullptr when none.
    Object* overlay() const;
    Object* bannerStrip() const;

    struct Slot;
    class Network;

private:
    friend class HouseBanner;
    template <class Ad>
    friend class HouseFullScreen;

    uint64_t add(Slot s);
    void drop(uint64_t id);
    Slot* find(uint64_t id);
    void load(uint64_t id);
    void show(uint64_t id);
    void setBannerVisible(uint64_t id, bool visible);
    bool isLoaded(uint64_t id) const;

    bool ensurePump();
    void answered(uint64_t id, size_t creative);
    void refreshBanner(uint64_t id, Slot& s);
    void openOverlay(uint64_t id, Slot& s);
    void closeOverlay(uint64_t id);
    void layout(Slot& s);
    void applyTexts(Slot& s);
    void deliver(uint64_t id, int event, AdReward reward = {});
    const Creative& creative(size_t i) const;

    Config config_;
    Texts texts_;
    MainThreadQueue queue_;
    std::unique_ptr<Network> network_;
    std::map<uint64_t, std::unique_ptr<Slot>> slots_;
    uint64_t nextId_ = 1;
    size_t servedAtOnce_ = 0;  // creatives served in immediate mode
    Engine* engine_ = nullptr;
    uint64_t engineSerial_ = 0;
    Ref pump_;
    std::vector<Ref> orphans_;  // objects of dropped ads, destroyed on the next update
};

}  // namespace engine
