#pragma once
// The banner, the interstitial after some wins and the rewarded video that
// grants hints: requests them from the platform's ad service, decides when
// each shows and reports every ad event to analytics. A component on an
// object of the first scene, kept across scene loads; other code reaches it
// through instance() and calls it only when that is not null. A service
// that draws its own ads gets the texts of the current language (every key
// of the language file), again after every language change, and the
// banner's sorting order.
#include "engine/Engine.h"
#include "services/AdsConfig.h"

#include <cstdint>
#include <memory>
#include <string_view>

class AdsManager : public engine::Behaviour<AdsManager> {
public:
    AdsManager() = default;
    // Copies the settings only; a copy requests its own ads.
    AdsManager(const AdsManager& o) : engine::Behaviour<AdsManager>(o), bannerOrder(o.bannerOrder) {}

    // Set in the scene.
    int bannerOrder = 29990;

    // The manager that registered itself last under the current engine;
    // nullptr when there is none (or it is gone).
    static AdsManager* instance();

    static constexpr std::string_view APP_UNIT_ID = AdsConfig::appUnitId;
    static constexpr std::string_view BANNER_AD_UNIT_ID = AdsConfig::bannerAdUnitId;
    static constexpr std::string_view INTERSTITIAL_AD_UNIT_ID = AdsConfig::interstitialAdUnitId;
    static constexpr std::string_view REWARDED_VIDEO_AD_UNIT_ID = AdsConfig::rewardedVideoAdUnitId;
    static constexpr std::string_view adNetworkName = AdsConfig::adNetworkName;

    // Placements of the analytics ad events.
    static constexpr std::string_view kBannerPlacement = "IN_GAME_BANNER";
    static constexpr std::string_view kInterstitialPlacement = "LEVEL_WIN_INTERSTITIAL";
    static constexpr std::string_view kRewardedPlacement = "HINTS_x3_REWARDED_VIDEO";

    // Registers instance and keeps the object across scene loads.
    void created() override;
    // Initialises the ad service and requests the three ads.
    void started() override;
    void destroyed() override;
    // Hands the current language's texts to the service.
    void localize();

    void RequestBanner();
    void RequestInterstitial();
    void CreateAndLoadRewardedAd();

    // From the second level of a difficulty on (cLevel > 0), once until hidden.
    void showBanner();
    void hideBanner();
    // On every fifth level (cLevel 5, 10, 15, ...), loaded or not.
    void showInterstitial();
    // Only when the rewarded video has loaded.
    void showVideoReward();

    // Ad service events (on the main thread).
    void HandleAdOpened();
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleUserEarnedReward(const engine::AdReward& reward);
    void HandleRewardedAdClosed();

    std::unique_ptr<engine::BannerAd> levelOverBanner;
    std::unique_ptr<engine::InterstitialAd> levelOverInterstitial;
    std::unique_ptr<engine::RewardedAd> rewardedAd;
    bool isBannerShown = false;

private:
    engine::AdService& service() const;
    void report(engine::AdAction action, engine::AdType type, std::string_view placement) const;

    uint64_t localized_ = 0;  // the language-change subscription

    // The registration behind instance(): the run's manager.
    struct Registration {
        engine::ComponentRef<AdsManager> manager;
    };
};
