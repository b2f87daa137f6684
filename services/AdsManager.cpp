/*
 * Requests the game's three ads, shows them on demand and turns their events into analytics
 * reports and hints. started() prepares the ad service and requests one ad of each kind; the show
 * methods then work on the ads held in the three pointers. Closing an interstitial or a rewarded
 * video requests its successor, while the banner is kept and merely shown or hidden. An earned
 * reward goes through the session by way of Flow.
 */
#include "services/AdsManager.h"

#include "engine/NumberText.h"
#include "services/Localization.h"
#include "state/Flow.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <string>

AdsManager* AdsManager::instance() {
    engine::Engine* e = engine::Engine::currentOrNull();
    if (!e) return nullptr;
    // Only looks the registration up and does not create one, so asking before a manager exists
    // gives nullptr.
    const Registration* r = e->findService<Registration>();
    return r ? r->manager.get() : nullptr;
}

void AdsManager::created() {
    engine().service<Registration>().manager = this;
    engine().keepAcrossLoads(object());
}

void AdsManager::started() {
    // The banner order and the texts are handed over before initialisation and the first requests,
    // so a service that draws its own ads already has them when the ads are created.
    service().setBannerOrder(bannerOrder);
    localize();
    if (Localization::IsInstance()) {
        // The callback holds a component reference instead of this, so a language change after the
        // manager is gone does nothing.
        engine::ComponentRef<AdsManager> self = this;
        localized_ = Localization::Instance()->subscribeOnLocalize([self] {
            if (AdsManager* m = self.get()) m->localize();
        });
    }
    service().initialize([] {});
    RequestBanner();
    RequestInterstitial();
    CreateAndLoadRewardedAd();
}

void AdsManager::destroyed() {
    // Localization's tokens start at 1, so 0 means that started() never subscribed. The instance
    // is tested too because it may be gone before this object.
    if (localized_ != 0 && Localization::IsInstance()) Localization::Instance()->unsubscribeOnLocalize(localized_);
}

void AdsManager::localize() {
    const Localization* l10n = Localization::IsInstance() ? Localization::Instance() : nullptr;
    const Localization::Table* table = l10n ? l10n->CurrentData() : nullptr;
    if (!table) return;  // the service keeps its own texts until a language is set
    // Copies the whole table, so the service's texts do not depend on the table staying current.
    if (engine::AdService* ads = engine().platform().ads) ads->setTexts({table->begin(), table->end()});
}

engine::AdService& AdsManager::service() const {
    engine::AdService* s = engine().platform().ads;
    if (!s) throw engine::Missing("no ad service");
    return *s;
}

void AdsManager::report(engine::AdAction action, engine::AdType type, std::string_view placement) const {
    if (engine::Analytics* a = engine().platform().analytics) a->adEvent(action, type, adNetworkName, placement);
}

void AdsManager::RequestBanner() {
    levelOverBanner = service().createBanner(BANNER_AD_UNIT_ID, engine::AdSize::standardBanner(),
                                             engine::AdPosition::Bottom);
    levelOverBanner->onAdOpened = [this] { HandleAdOpened(); };
    levelOverBanner->load();
    // Hidden straight after loading, which agrees with isBannerShown being false until
    // showBanner().
    levelOverBanner->hide();
}

void AdsManager::RequestInterstitial() {
    levelOverInterstitial = service().createInterstitial(INTERSTITIAL_AD_UNIT_ID);
    // Handlers are attached before load(), so an event raised while loading already finds them.
    levelOverInterstitial->onAdOpened = [this] { HandleInterstitialOpened(); };
    levelOverInterstitial->onAdClosed = [this] { HandleInterstitialClosed(); };
    levelOverInterstitial->load();
}

void AdsManager::CreateAndLoadRewardedAd() {
    rewardedAd = service().createRewarded(REWARDED_VIDEO_AD_UNIT_ID);
    rewardedAd->onUserEarnedReward = [this](const engine::AdReward& r) { HandleUserEarnedReward(r); };
    rewardedAd->onAdClosed = [this] { HandleRewardedAdClosed(); };
    rewardedAd->load();
}

void AdsManager::showBanner() {
    // cLevel counts from 0, so the first level shows no banner. This return also precedes the
    // check below, which therefore throws only when a banner is really due.
    if (isBannerShown || GameData::getInstance().cLevel <= 0) return;
    if (!levelOverBanner) throw engine::Missing("no banner requested");
    levelOverBanner->show();
    isBannerShown = true;
}

void AdsManager::hideBanner() {
    if (!levelOverBanner) throw engine::Missing("no banner requested");
    levelOverBanner->hide();
    // Clearing the flag is what lets the next showBanner() act again.
    isBannerShown = false;
}

void AdsManager::showInterstitial() {
    int32_t level = GameData::getInstance().cLevel;
    // Levels 5 and 10 pass; 0 and 7 do not. The test for less than 1 is needed because 0 % 5 is
    // also 0.
    if (level < 1 || level % 5 != 0) return;
    if (!levelOverInterstitial) throw engine::Missing("no interstitial requested");
    levelOverInterstitial->show();
}

void AdsManager::showVideoReward() {
    // Without a loaded video the call does nothing, and the caller is not told.
    if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

// An opened banner counts as a click, whereas an opened interstitial counts as a show.
void AdsManager::HandleAdOpened() { report(engine::AdAction::Clicked, engine::AdType::Banner, kBannerPlacement); }

void AdsManager::HandleInterstitialOpened() {
    report(engine::AdAction::Show, engine::AdType::Interstitial, kInterstitialPlacement);
}

void AdsManager::HandleInterstitialClosed() { RequestInterstitial(); }

void AdsManager::HandleUserEarnedReward(const engine::AdReward& reward) {
    engine().log("HandleRewardedAdRewarded event received for " + engine::shortestText(reward.amount) + " " + reward.type);
    // Three hints, whatever amount the service reports.
    Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects& out) { s.reward(p, 3, out); });
    // The label is written only after the session has handled the reward, so it shows the count as
    // it stands then. In a scene without "btnTip" just this refresh is skipped; the hints are
    // granted all the same.
    if (engine::Object* tip = engine().find("btnTip")) {
        auto* label = tip->findInChildren<engine::Text>();
        if (!label) throw engine::Missing("'btnTip' has no text label");
        label->text = std::to_string(GameData::getInstance().tipRemain);
    }
    report(engine::AdAction::RewardReceived, engine::AdType::RewardedVideo, kRewardedPlacement);
}

void AdsManager::HandleRewardedAdClosed() {
    // The show is reported on closing, with or without a reward, and the next video is requested
    // at once so that showVideoReward() can have one ready.
    report(engine::AdAction::Show, engine::AdType::RewardedVideo, kRewardedPlacement);
    CreateAndLoadRewardedAd();
}
